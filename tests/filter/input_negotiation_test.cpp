// The input pin's connection side: proposed types, acceptance, what a type sets, the
// reconnection of a connected pin, and the allocator it offers.
#include <iterator>
#include <string>
#include <vector>

#include "allocator/dynamic_allocator.h"
#include "formats/video_subtypes.h"
#include "tests/filter/filter_fixture.h"

namespace {

using InputNegotiationTest = FilterFixture;

// Collects what a client would see through the pin's enumerator, rather than by asking
// GetMediaType position by position. The difference matters for gaps: the list ends at the first
// position without a type. An enumerator that cannot be had gives an empty list.
std::vector<GUID> EnumeratedSubtypes(IPin* pin) {
  std::vector<GUID> subtypes;
  IEnumMediaTypes* types = nullptr;
  if (pin->EnumMediaTypes(&types) != S_OK) return subtypes;
  AM_MEDIA_TYPE* mt = nullptr;
  ULONG fetched = 0;
  while (types->Next(1, &mt, &fetched) == S_OK && fetched == 1) {
    subtypes.push_back(mt->subtype);
    // Next hands over a type allocated for the caller, so each one is deleted once its subtype is
    // copied.
    DeleteMediaType(mt);
  }
  types->Release();
  return subtypes;
}

TEST_F(InputNegotiationTest, EnumerationFollowsTheP010AndY210Switches) {
  const std::vector<GUID> all = {MEDIASUBTYPE_RGB32, MEDIASUBTYPE_YUY2, MEDIASUBTYPE_P010,
                                 MEDIASUBTYPE_Y210,  MEDIASUBTYPE_NV12, MEDIASUBTYPE_YV12,
                                 MEDIASUBTYPE_IYUV,  MEDIASUBTYPE_I420, MEDIASUBTYPE_UYVY};
  const auto without = [&](std::vector<GUID> subtypes) {
    std::vector<GUID> left;
    for (const GUID& subtype : all) {
      bool bLeftOut = false;
      for (const GUID& out : subtypes) bLeftOut = bLeftOut || subtype == out;
      if (!bLeftOut) left.push_back(subtype);
    }
    return left;
  };
  struct Case {
    const char* name;
    BOOL p010, y210;
    std::vector<GUID> expected;
    BOOL decoder = 0;
  } cases[] = {
      {"BothOff", 0, 0, {MEDIASUBTYPE_RGB32, MEDIASUBTYPE_YUY2}},
      {"P010On", 1, 0, {MEDIASUBTYPE_RGB32, MEDIASUBTYPE_YUY2, MEDIASUBTYPE_P010}},
      {"BothOn",
       7,
       1,
       {MEDIASUBTYPE_RGB32, MEDIASUBTYPE_YUY2, MEDIASUBTYPE_P010, MEDIASUBTYPE_Y210}},
      // The enumerator stops at the first gap although position 3 has a type.
      {"Y210OnAlone", 0, 1, {MEDIASUBTYPE_RGB32, MEDIASUBTYPE_YUY2}},
      // The decoder formats come after the switched-on ones of P010 and Y210, without a gap.
      {"EverythingOn", 1, 1, all, 1},
      {"DecoderFormatsAlone", 0, 0, without({MEDIASUBTYPE_P010, MEDIASUBTYPE_Y210}), 1},
      {"DecoderFormatsAndP010", 1, 0, without({MEDIASUBTYPE_Y210}), 1},
      {"DecoderFormatsAndY210", 0, 1, without({MEDIASUBTYPE_P010}), 1},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(filter_->SetAcceptP010(c.p010), S_OK);
    ASSERT_EQ(filter_->SetAcceptY210(c.y210), S_OK);
    ASSERT_EQ(filter_->SetAcceptDecoderFormats(c.decoder), S_OK);
    EXPECT_EQ(EnumeratedSubtypes(&Input()), c.expected) << c.name;
  }
}

TEST_F(InputNegotiationTest, EachPositionGivesAPartialVideoTypeOrNoMoreItems) {
  ASSERT_EQ(filter_->SetAcceptY210(1), S_OK);
  struct Case {
    BOOL decoder;
    int position;
    HRESULT expected;
    const GUID* subtype;
  } cases[] = {
      // Y210 alone keeps its own position, after the gap that P010 leaves.
      {0, 0, S_OK, &MEDIASUBTYPE_RGB32},
      {0, 1, S_OK, &MEDIASUBTYPE_YUY2},
      {0, 2, VFW_S_NO_MORE_ITEMS, nullptr},
      {0, 3, S_OK, &MEDIASUBTYPE_Y210},
      {0, 4, VFW_S_NO_MORE_ITEMS, nullptr},
      {0, -1, E_INVALIDARG, nullptr},
      // With the decoder formats on, the list closes up.
      {1, 1, S_OK, &MEDIASUBTYPE_YUY2},
      {1, 2, S_OK, &MEDIASUBTYPE_Y210},
      {1, 3, S_OK, &MEDIASUBTYPE_NV12},
      {1, 4, S_OK, &MEDIASUBTYPE_YV12},
      {1, 5, S_OK, &MEDIASUBTYPE_IYUV},
      {1, 6, S_OK, &MEDIASUBTYPE_I420},
      {1, 7, S_OK, &MEDIASUBTYPE_UYVY},
      {1, 8, VFW_S_NO_MORE_ITEMS, nullptr},
      {1, -1, E_INVALIDARG, nullptr},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(filter_->SetAcceptDecoderFormats(c.decoder), S_OK);
    CMediaType mt;
    mt.SetSubtype(&MEDIASUBTYPE_RGB24);
    EXPECT_EQ(Input().GetMediaType(c.position, &mt), c.expected)
        << c.position << ", decoder formats " << c.decoder;
    if (c.subtype == nullptr) {
      EXPECT_EQ(mt.subtype, MEDIASUBTYPE_RGB24) << "left untouched at " << c.position;
      continue;
    }
    EXPECT_EQ(mt.majortype, MEDIATYPE_Video);
    EXPECT_EQ(mt.subtype, *c.subtype);
    EXPECT_EQ(mt.formattype, GUID_NULL);
    EXPECT_EQ(mt.cbFormat, 0u);
    EXPECT_EQ(mt.pbFormat, nullptr);
    EXPECT_TRUE(mt.bFixedSizeSamples);
    EXPECT_FALSE(mt.bTemporalCompression);
    EXPECT_EQ(mt.lSampleSize, 1u);
    // A proposed type has no picture header, so it is not acceptable as it stands.
    EXPECT_EQ(Input().CheckMediaType(&mt), VFW_E_TYPE_NOT_ACCEPTED);
  }
  EXPECT_EQ(Input().GetMediaType(0, nullptr), E_POINTER);
  EXPECT_EQ(Input().CheckMediaType(nullptr), E_POINTER);
}

TEST_F(InputNegotiationTest, AcceptsSwitchedTypesOnlyWhileSwitchedOn) {
  TestMediaType p010 = VideoType(MEDIASUBTYPE_P010, 1920, 1080, 24);
  TestMediaType y210 = VideoType(MEDIASUBTYPE_Y210, 1920, 1081, 32);
  auto* p010Type = static_cast<CMediaType*>(p010.get());
  auto* y210Type = static_cast<CMediaType*>(y210.get());
  EXPECT_EQ(Input().CheckMediaType(p010Type), VFW_E_TYPE_NOT_ACCEPTED);
  EXPECT_EQ(Input().CheckMediaType(y210Type), VFW_E_TYPE_NOT_ACCEPTED);
  ASSERT_EQ(filter_->SetAcceptP010(1), S_OK);
  ASSERT_EQ(filter_->SetAcceptY210(1), S_OK);
  EXPECT_EQ(Input().CheckMediaType(p010Type), S_OK);
  EXPECT_EQ(Input().CheckMediaType(y210Type), S_OK);

  // The decoder formats, in both format blocks, on their own switch; the output pin agrees.
  for (const GUID* subtype : {&MEDIASUBTYPE_NV12, &MEDIASUBTYPE_YV12, &MEDIASUBTYPE_IYUV,
                              &MEDIASUBTYPE_I420, &MEDIASUBTYPE_UYVY}) {
    for (const GUID* block : {&FORMAT_VideoInfo, &FORMAT_VideoInfo2}) {
      TestMediaType mt(*subtype, *block, TestMediaType::FullSize(*block));
      mt.Picture(720, 480, IsEqualGUID(*subtype, MEDIASUBTYPE_UYVY) ? 16 : 12);
      auto* type = static_cast<CMediaType*>(mt.get());
      ASSERT_EQ(filter_->SetAcceptDecoderFormats(0), S_OK);
      EXPECT_EQ(Input().CheckMediaType(type), VFW_E_TYPE_NOT_ACCEPTED);
      EXPECT_EQ(Output().CheckMediaType(type), VFW_E_TYPE_NOT_ACCEPTED);
      ASSERT_EQ(filter_->SetAcceptDecoderFormats(1), S_OK);
      EXPECT_EQ(Input().CheckMediaType(type), S_OK);
      EXPECT_EQ(Output().CheckMediaType(type), S_OK);
    }
  }
}

// The first connection records the frame time and the geometry of the type.
TEST_F(InputNegotiationTest, AConnectionSetsTheFrameTimeAndTheGeometry) {
  TestMediaType yuy2 = VideoType(MEDIASUBTYPE_YUY2, 720, 480, 16, FORMAT_VideoInfo2);
  yuy2.FrameTime(333667).InterlaceFlags(5);
  ASSERT_EQ(ConnectInput(yuy2), S_OK);
  EXPECT_EQ(Inspect().InputFrameTime(), 333667);
  EXPECT_EQ(Inspect().InputFps(), 10000000.0f / 333667.0f);
  EXPECT_EQ(Inspect().DefaultFieldOrder(), 0);
  const FrameGeometry g = Input().Geometry();
  EXPECT_EQ(g.width, 720);
  EXPECT_EQ(g.height, 480);
  EXPECT_EQ(g.stride, 1440);
  EXPECT_EQ(g.bottomUp, 0);  // YUY2 is top-down whatever the sign of biHeight
  AM_MEDIA_TYPE connected{};
  ASSERT_EQ(Input().ConnectionMediaType(&connected), S_OK);
  EXPECT_EQ(connected.subtype, MEDIASUBTYPE_YUY2);
  FreeMediaType(connected);
}

// Every connection and reconnection takes the field order of its own type: field 1 is the top
// field except at the NTSC frame times; a type without interlace flags is top first. The
// output type names the same order at the output frame duration.
TEST_F(InputNegotiationTest, EveryTypeSetsTheFieldOrderOfTheWeave) {
  struct Step {
    const char* what;
    GUID formattype;
    REFERENCE_TIME frameTime;
    uint32_t flags;
    float outputFps;
    int topFirst;
    uint32_t outputFlags;  // of the proposed output type (VIDEOINFOHEADER2 only)
  };
  const GUID vih = FORMAT_VideoInfo, vih2 = FORMAT_VideoInfo2;
  const Step steps[] = {
      {"NTSC field 1 first", vih2, 333667, 5, 59.94f, 0, 5},
      {"then PAL field 1 first", vih2, 400000, 5, 50.0f, 1, 5},
      {"PAL field 2 first (bottom first, as PAL DV)", vih2, 400000, 1, 50.0f, 0, 1},
      {"... woven to NTSC fields", vih2, 400000, 1, 59.94f, 0, 5},
      {"NTSC field 2 first", vih2, 333667, 1, 29.97f, 1, 1},
      {"NTSC field 1 first to 25", vih2, 333667, 5, 25.0f, 0, 1},
      {"progressive", vih2, 400000, 0, 50.0f, 1, 0},
      {"NTSC field 1 first again", vih2, 333667, 5, 59.94f, 0, 5},
      {"no interlace information", vih, 333667, 0, 59.94f, 1, 0},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& c = steps[i];
    SCOPED_TRACE(c.what);
    TestMediaType mt = VideoType(MEDIASUBTYPE_YUY2, 720, 576, 16, c.formattype);
    mt.FrameTime(c.frameTime);
    if (IsEqualGUID(c.formattype, vih2)) mt.InterlaceFlags(c.flags);
    ASSERT_EQ(filter_->SetOutputFramerate(c.outputFps), S_OK);
    ASSERT_EQ(i == 0 ? ConnectInput(mt) : InputPin()->ReceiveConnection(&upstream_, mt.get()),
              S_OK);
    EXPECT_EQ(Inspect().DefaultFieldOrder(), c.topFirst);
    CMediaType proposed;
    ASSERT_EQ(Output().GetMediaType(0, &proposed), S_OK);
    if (IsEqualGUID(c.formattype, vih2)) {
      EXPECT_EQ(reinterpret_cast<const VIDEOINFOHEADER2*>(proposed.pbFormat)->dwInterlaceFlags,
                c.outputFlags);
    }
  }
}

// The subtype is RGB32 and only the bit count of 24 disagrees with it, so the refusal comes from
// the picture header. The pin must be left unconnected afterwards.
TEST_F(InputNegotiationTest, RefusesAFirstConnectionWithAnUnacceptedType) {
  TestMediaType rgb24 = VideoType(MEDIASUBTYPE_RGB32, 640, 480, 24);
  EXPECT_EQ(ConnectInput(rgb24), VFW_E_TYPE_NOT_ACCEPTED);
  EXPECT_FALSE(Input().IsConnected());
}

// The first call creates the allocator and later calls return the same one, each with a reference
// of its own for the caller to release.
TEST_F(InputNegotiationTest, GetAllocatorMakesOneGrowingAllocatorAndKeepsIt) {
  IMemAllocator* first = nullptr;
  IMemAllocator* second = nullptr;
  ASSERT_EQ(Input().GetAllocator(&first), S_OK);
  ASSERT_EQ(Input().GetAllocator(&second), S_OK);
  EXPECT_EQ(first, second);
  EXPECT_NE(dynamic_cast<CDynamicAllocator*>(first), nullptr);
  ALLOCATOR_PROPERTIES request{1, 1000, 1, 0}, granted{};
  EXPECT_EQ(first->SetProperties(&request, &granted), S_OK);
  // One buffer was asked for and three are granted. The filter keeps the previous frame while the
  // next one arrives, so a single buffer would not do.
  EXPECT_EQ(granted.cBuffers, 3);
  first->Release();
  second->Release();
  EXPECT_EQ(Input().GetAllocator(nullptr), E_POINTER);
  ALLOCATOR_PROPERTIES props{};
  EXPECT_EQ(Input().GetAllocatorRequirements(&props), E_NOTIMPL);
}

// Once upstream has announced an allocator, the pin answers with that one and makes none of its
// own.
TEST_F(InputNegotiationTest, GetAllocatorGivesTheOneTheUpstreamFilterAnnounced) {
  FakeAllocator announced;
  ASSERT_EQ(Input().NotifyAllocator(&announced, FALSE), S_OK);
  IMemAllocator* given = nullptr;
  ASSERT_EQ(Input().GetAllocator(&given), S_OK);
  EXPECT_EQ(given, static_cast<IMemAllocator*>(&announced));
  // The pin lets go of the announced allocator when the filter goes: before it does.
  filter_->NonDelegatingRelease();
  // Cleared so that TearDown does not release the filter a second time.
  filter_ = nullptr;
}

// ---- Reconnection of a connected input pin ----

struct ReconnectCase {
  // Also becomes the last part of the test's name, so it must be unique in the table and made of
  // letters and digits, as GoogleTest requires.
  const char* name;
  GUID fromSubtype;
  int32_t fromWidth, fromHeight;
  uint16_t fromBits;
  GUID toSubtype;
  int32_t toWidth, toHeight;
  uint16_t toBits;
  // Set before the first connection and left alone, so it holds for both types of the row.
  BOOL acceptP010;
  // When false, the downstream answer must play no part: those rows set S_FALSE and still expect
  // S_OK.
  bool outputConnected;
  HRESULT downstreamAnswer;  // QueryAccept of the downstream pin
  HRESULT expected;
  LONG expectedBuffer;        // input allocator's buffer size afterwards
  bool retyped;               // both pins carry the new type afterwards
  size_t downstreamReceived;  // ReceiveConnection calls of the downstream pin in the reconnection
};

// GoogleTest finds this overload by the type and prints the row's name instead of the raw bytes of
// the struct.
void PrintTo(const ReconnectCase& c, std::ostream* os) { *os << c.name; }

class InputReconnectionTest : public FilterFixture,
                              public ::testing::WithParamInterface<ReconnectCase> {};

TEST_P(InputReconnectionTest, FollowsTheTable) {
  const ReconnectCase& c = GetParam();
  ASSERT_EQ(filter_->SetAcceptP010(c.acceptP010), S_OK);
  TestMediaType from = VideoType(c.fromSubtype, c.fromWidth, c.fromHeight, c.fromBits);
  ASSERT_EQ(ConnectInput(from), S_OK);
  if (c.outputConnected) {
    ASSERT_EQ(ConnectOutput(from), S_OK);
  }
  const size_t receivedBefore = downstream_.received.size();

  // The upstream filter takes the pin's allocator, sized for the first type.
  IMemAllocator* alloc = nullptr;
  ASSERT_EQ(Input().GetAllocator(&alloc), S_OK);
  ALLOCATOR_PROPERTIES request{1, static_cast<LONG>(GetBitmapSize(GetBitmapHeader(from.get()))), 1,
                               0};
  ALLOCATOR_PROPERTIES granted{};
  ASSERT_EQ(alloc->SetProperties(&request, &granted), S_OK);
  ASSERT_EQ(Input().NotifyAllocator(alloc, FALSE), S_OK);
  ASSERT_EQ(alloc->Commit(), S_OK);

  downstream_.queryAcceptResult = c.downstreamAnswer;
  LONG bufferWhenDownstreamAsked = 0;
  downstream_.onReceiveConnection = [&] {
    ALLOCATOR_PROPERTIES props{};
    alloc->GetProperties(&props);
    bufferWhenDownstreamAsked = props.cbBuffer;
  };
  TestMediaType to = VideoType(c.toSubtype, c.toWidth, c.toHeight, c.toBits);
  to.FrameTime(400000);
  EXPECT_EQ(Input().ReceiveConnection(&upstream_, to.get()), c.expected);

  ALLOCATOR_PROPERTIES now{};
  alloc->GetProperties(&now);
  EXPECT_EQ(now.cbBuffer, c.expectedBuffer);
  IMediaSample* sample = nullptr;
  EXPECT_EQ(alloc->GetBuffer(&sample, nullptr, nullptr, 0), S_OK) << "committed again";
  if (sample != nullptr) sample->Release();

  const GUID& inputSubtype = c.retyped ? c.toSubtype : c.fromSubtype;
  const int32_t inputWidth = c.retyped ? c.toWidth : c.fromWidth;
  AM_MEDIA_TYPE mt{};
  ASSERT_EQ(Input().ConnectionMediaType(&mt), S_OK);
  EXPECT_EQ(mt.subtype, inputSubtype);
  FreeMediaType(mt);
  EXPECT_EQ(Input().Geometry().width, inputWidth);
  EXPECT_EQ(Inspect().InputFrameTime(), c.retyped ? 400000 : 0);
  if (c.outputConnected) {
    ASSERT_EQ(Output().ConnectionMediaType(&mt), S_OK);
    EXPECT_EQ(mt.subtype, inputSubtype);
    FreeMediaType(mt);
  }
  // The output pin takes the new type whether or not it is connected.
  EXPECT_EQ(Output().Geometry().width, (c.outputConnected || c.retyped) ? inputWidth : 0);
  EXPECT_EQ(downstream_.received.size() - receivedBefore, c.downstreamReceived);
  if (c.downstreamReceived > 0) {
    EXPECT_EQ(downstream_.received.back()->subtype, c.toSubtype);
    // The downstream pin takes the type first: then a renderer lets go of its picture, and
    // the buffers can be re-sized.
    EXPECT_EQ(bufferWhenDownstreamAsked, request.cbBuffer) << "re-sized before the downstream pin";
  }
  // Only a switched-on P010 is put to the downstream pin first.
  const bool asked = c.outputConnected && c.acceptP010 && c.toSubtype == MEDIASUBTYPE_P010;
  ASSERT_EQ(downstream_.queried.size(), asked ? 1u : 0u);
  if (asked) {
    EXPECT_EQ(downstream_.queried[0]->subtype, MEDIASUBTYPE_P010);
  }
  alloc->Decommit();
  alloc->Release();
}

// The rows copy these GUIDs by value; the short names keep each row readable.
const GUID kRGB32 = MEDIASUBTYPE_RGB32;
const GUID kYUY2 = MEDIASUBTYPE_YUY2;
const GUID kP010 = MEDIASUBTYPE_P010;

INSTANTIATE_TEST_SUITE_P(
    Table, InputReconnectionTest,
    ::testing::Values(ReconnectCase{"SmallerSameBits", kYUY2, 640, 480, 16, kYUY2, 320, 240, 16, 0,
                                    true, S_OK, S_OK, 614400, true, 1},
                      ReconnectCase{"Grown", kYUY2, 640, 480, 16, kYUY2, 1280, 720, 16, 0, true,
                                    S_OK, S_OK, 1843200, true, 1},
                      ReconnectCase{"TopDownToBottomUpCountsAsGrown", kRGB32, 640, -480, 32, kRGB32,
                                    640, 480, 32, 0, true, S_OK, S_OK, 1228800, true, 1},
                      ReconnectCase{"BitCountChanged", kYUY2, 64, 48, 16, kYUY2, 64, 48, 24, 0,
                                    true, S_OK, S_OK, 9216, true, 1},
                      // A reconnection takes only what a first connection would.
                      ReconnectCase{"RGB32Of24Bits", kRGB32, 64, 48, 32, kRGB32, 64, 48, 24, 0,
                                    true, S_OK, VFW_E_TYPE_NOT_ACCEPTED, 12288, false, 0},
                      ReconnectCase{"OddWidthYUY2", kYUY2, 640, 480, 16, kYUY2, 641, 480, 16, 0,
                                    true, S_OK, VFW_E_TYPE_NOT_ACCEPTED, 614400, false, 0},
                      ReconnectCase{"SubtypeChanged", kRGB32, 640, 480, 32, kYUY2, 640, 480, 16, 0,
                                    true, S_OK, VFW_E_TYPE_NOT_ACCEPTED, 1228800, false, 0},
                      ReconnectCase{"P010WhileOff", kRGB32, 640, 480, 32, kP010, 640, 480, 24, 0,
                                    true, S_OK, VFW_E_TYPE_NOT_ACCEPTED, 1228800, false, 0},
                      ReconnectCase{"P010WhileOn", kRGB32, 640, 480, 32, kP010, 1280, 720, 24, 1,
                                    true, S_OK, S_OK, 2764800, true, 1},
                      ReconnectCase{"P010DownstreamError", kRGB32, 640, 480, 32, kP010, 1280, 720,
                                    24, 1, true, E_UNEXPECTED, E_UNEXPECTED, 1228800, false, 0},
                      // A declined type ends the call before the buffers change or the downstream
                      // pin is given the type, re-size or not.
                      ReconnectCase{"P010DeclinedGrown", kRGB32, 640, 480, 32, kP010, 1280, 720, 24,
                                    1, true, S_FALSE, S_FALSE, 1228800, false, 0},
                      ReconnectCase{"P010DeclinedSameSize", kRGB32, 640, 480, 32, kP010, 640, 480,
                                    32, 1, true, S_FALSE, S_FALSE, 1228800, false, 0},
                      // No buffer can hold the picture: the old buffers serve on.
                      // (the downstream pin, given the new type first, gets its old one back).
                      ReconnectCase{"LargerThanAnyBuffer", kYUY2, 640, 480, 16, kYUY2, 40000, 30000,
                                    16, 0, true, S_OK, VFW_E_SIZENOTSET, 614400, false, 2},
                      ReconnectCase{"UnconnectedOutputGrown", kYUY2, 640, 480, 16, kYUY2, 1280, 720,
                                    16, 0, false, S_FALSE, S_OK, 1843200, true, 0},
                      ReconnectCase{"UnconnectedOutputP010", kRGB32, 640, 480, 32, kP010, 640, 480,
                                    24, 1, false, S_FALSE, S_OK, 921600, true, 0}),
    [](const ::testing::TestParamInfo<ReconnectCase>& info) { return info.param.name; });

// Only the pin the input is connected to may reconnect it: another pin is told the input is
// taken, and neither pin's type changes.
TEST_F(InputNegotiationTest, ReconnectionFromAnotherPinFindsThePinConnected) {
  TestMediaType from = VideoType(MEDIASUBTYPE_YUY2, 640, 480, 16);
  ASSERT_EQ(ConnectInput(from), S_OK);
  ASSERT_EQ(Output().Connect(&downstream_, from.get()), S_OK);
  FakeUpstreamPin other;
  TestMediaType to = VideoType(MEDIASUBTYPE_YUY2, 320, 240, 16);
  EXPECT_EQ(Input().ReceiveConnection(&other, to.get()), VFW_E_ALREADY_CONNECTED);
  // A null pin is treated as just another pin that is not the connected one, unlike a null type,
  // which gives E_POINTER.
  EXPECT_EQ(Input().ReceiveConnection(nullptr, to.get()), VFW_E_ALREADY_CONNECTED);
  EXPECT_EQ(Input().Geometry().width, 640);
  EXPECT_EQ(Output().Geometry().width, 640);
  // The one call counted is the output's own first connection.
  EXPECT_TRUE(downstream_.received.size() == 1) << "the downstream pin was reconnected";
}

TEST_F(InputNegotiationTest, ReconnectionRefusesOtherMajorTypesAndMissingHeaders) {
  TestMediaType from = VideoType(MEDIASUBTYPE_YUY2, 640, 480, 16);
  ASSERT_EQ(ConnectInput(from), S_OK);
  TestMediaType audio = VideoType(MEDIASUBTYPE_YUY2, 640, 480, 16);
  // All else in this type is valid, so the major type alone causes the refusal.
  audio.get()->majortype = MEDIATYPE_Audio;
  EXPECT_EQ(Input().ReceiveConnection(&upstream_, audio.get()), VFW_E_TYPE_NOT_ACCEPTED);
  // Without a picture header the type check refuses it, as for a first connection.
  TestMediaType shortBlock(MEDIASUBTYPE_YUY2, FORMAT_VideoInfo, 87);
  // The block of 87 bytes is one short of a VIDEOINFOHEADER, which takes 88.
  EXPECT_EQ(Input().ReceiveConnection(&upstream_, shortBlock.get()), VFW_E_TYPE_NOT_ACCEPTED);
  EXPECT_EQ(Input().ReceiveConnection(&upstream_, nullptr), E_POINTER);
  // One check after all three attempts is enough: had any of them been taken in part, the width
  // would no longer be 640.
  EXPECT_EQ(Input().Geometry().width, 640);
}

// Grown frames cannot be re-sized while the filter holds a sample of the allocator; the
// old buffers stay committed.
TEST_F(InputNegotiationTest, ReconnectionWithAnOutstandingSampleFailsWhenFramesGrew) {
  TestMediaType from = VideoType(MEDIASUBTYPE_YUY2, 640, 480, 16);
  ASSERT_EQ(ConnectInput(from), S_OK);
  IMemAllocator* alloc = nullptr;
  ASSERT_EQ(Input().GetAllocator(&alloc), S_OK);
  // Exactly one frame of the first type, 640 * 480 * 2 bytes. NotifyAllocator is not called in
  // this test: the pin already knows the allocator because its GetAllocator made it.
  ALLOCATOR_PROPERTIES request{1, 614400, 1, 0}, granted{};
  ASSERT_EQ(alloc->SetProperties(&request, &granted), S_OK);
  ASSERT_EQ(alloc->Commit(), S_OK);
  IMediaSample* held = nullptr;
  ASSERT_EQ(alloc->GetBuffer(&held, nullptr, nullptr, 0), S_OK);

  TestMediaType grown = VideoType(MEDIASUBTYPE_YUY2, 1280, 720, 16);
  // The new frames need 1280 * 720 * 2 = 1843200 bytes. Buffers can be re-sized only when every
  // sample is back, and the one in held is not, so the call fails before either the type or the
  // geometry changes.
  EXPECT_EQ(Input().ReceiveConnection(&upstream_, grown.get()), VFW_E_BUFFERS_OUTSTANDING);
  EXPECT_EQ(Input().Geometry().width, 640);
  // The upstream filter goes on drawing buffers of the old size.
  IMediaSample* next = nullptr;
  // Without waiting, so that a pool left unusable fails the test at once instead of hanging it.
  ASSERT_EQ(alloc->GetBuffer(&next, nullptr, nullptr, AM_GBF_NOWAIT), S_OK);
  EXPECT_EQ(next->GetSize(), 614400);
  next->Release();
  TestMediaType smaller = VideoType(MEDIASUBTYPE_YUY2, 320, 240, 16);
  // These frames need 153600 bytes and fit the present buffers. No re-size is tried, so the sample
  // still held is no obstacle.
  EXPECT_EQ(Input().ReceiveConnection(&upstream_, smaller.get()), S_OK);
  EXPECT_EQ(Input().Geometry().width, 320);
  // The sample goes back before the decommit, so that the allocator has all its buffers when it
  // frees them.
  held->Release();
  alloc->Decommit();
  alloc->Release();
}

// Connected but no allocator settled yet: nothing to re-size, the type is still taken.
TEST_F(InputNegotiationTest, ReconnectionBeforeAnyAllocatorTakesGrownFrames) {
  TestMediaType from = VideoType(MEDIASUBTYPE_YUY2, 640, 480, 16);
  ASSERT_EQ(ConnectInput(from), S_OK);
  TestMediaType grown = VideoType(MEDIASUBTYPE_YUY2, 1280, 720, 16);
  // The same growth failed in the test above, where a sample was out. GetAllocator and
  // NotifyAllocator have not been called here, so the pin has no buffers to consider.
  EXPECT_EQ(Input().ReceiveConnection(&upstream_, grown.get()), S_OK);
  EXPECT_EQ(Input().Geometry().width, 1280);
  EXPECT_EQ(Input().Geometry().height, 720);
}

// The downstream pin has the last word: its error is returned to upstream unchanged, and the input
// must not be left with a type that the output could not pass on.
TEST_F(InputNegotiationTest, ADownstreamRefusalKeepsBothTypes) {
  TestMediaType from = VideoType(MEDIASUBTYPE_YUY2, 640, 480, 16);
  ASSERT_EQ(ConnectInput(from), S_OK);
  ASSERT_EQ(ConnectOutput(from), S_OK);
  // Set only after the output is connected, since the fake would otherwise refuse that first
  // connection as well.
  downstream_.receiveResult = VFW_E_TYPE_NOT_ACCEPTED;
  TestMediaType smaller = VideoType(MEDIASUBTYPE_YUY2, 320, 240, 16);
  EXPECT_EQ(Input().ReceiveConnection(&upstream_, smaller.get()), VFW_E_TYPE_NOT_ACCEPTED);
  // Both pins are checked, because a type taken by just one of them would leave input and output
  // describing different pictures.
  EXPECT_EQ(Input().Geometry().width, 640);
  EXPECT_EQ(Output().Geometry().width, 640);
}

}  // namespace
