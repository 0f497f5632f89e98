// The output pin's connection side: its proposed type, acceptance, QueryAccept's stride
// and row-order change, buffer sizing, and the geometry record that copies read.
#include <cstring>
#include <vector>

#include "tests/filter/filter_fixture.h"

namespace {

using OutputNegotiationTest = FilterFixture;

// Reads the frame duration, in 100 ns units, from byte 40 of the format block. AvgTimePerFrame
// sits at that offset in both VIDEOINFOHEADER and VIDEOINFOHEADER2 (two RECTs of 16 bytes, then
// two DWORDs), so one helper serves both format types. The caller must pass a type whose block
// holds at least 48 bytes; nothing is checked here.
REFERENCE_TIME FrameTimeOf(const AM_MEDIA_TYPE& mt) {
  REFERENCE_TIME t = 0;
  std::memcpy(&t, mt.pbFormat + 40, sizeof t);
  return t;
}

// With no input there is nothing to derive a type from. VFW_S_NO_MORE_ITEMS is a success code, so
// the exact value is compared, not just success. A negative index and a null pointer still get
// their own errors in this state.
TEST_F(OutputNegotiationTest, ProposesNothingBeforeTheInputIsConnected) {
  CMediaType mt;
  EXPECT_EQ(Output().GetMediaType(0, &mt), VFW_S_NO_MORE_ITEMS);
  EXPECT_EQ(Output().GetMediaType(1, &mt), VFW_S_NO_MORE_ITEMS);
  EXPECT_EQ(Output().GetMediaType(-1, &mt), E_INVALIDARG);
  EXPECT_EQ(Output().GetMediaType(0, nullptr), E_POINTER);
  TestMediaType yuy2 = VideoType(MEDIASUBTYPE_YUY2, 720, 480, 16);
  EXPECT_EQ(Output().SetMediaType(static_cast<CMediaType*>(yuy2.get())), VFW_E_NOT_CONNECTED);
  // The refused SetMediaType must leave the geometry empty, although the type it was given is 720
  // wide.
  EXPECT_EQ(Output().Geometry().width, 0);
}

// One row of the proposal test: the format type of the input, the rate set on the filter, and the
// frame duration expected in the proposed type, in 100 ns units.
struct ProposalCase {
  const char* name;
  GUID formattype;
  float outputFps;
  REFERENCE_TIME expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of ProposalCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const ProposalCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one FilterFixture already has.
class OutputProposalTest : public FilterFixture,
                           public ::testing::WithParamInterface<ProposalCase> {};

// The input type with the output frame duration, and nothing else changed.
TEST_P(OutputProposalTest, IsTheInputTypeAtTheOutputFrameDuration) {
  const ProposalCase& c = GetParam();
  TestMediaType input = VideoType(MEDIASUBTYPE_YUY2, 720, 480, 16, c.formattype);
  // The input gets a duration and a bit rate of its own, so that a proposal that rebuilt the
  // header instead of copying it would show up in the byte comparison below.
  input.FrameTime(333667).Put<uint32_t>(32, 12345678);  // dwBitRate
  ASSERT_EQ(ConnectInput(input), S_OK);
  // The rate is set after the input is connected, so a proposal fixed at connection time would
  // keep 333667 and fail every row but the 29.97 one, where both durations are the same.
  ASSERT_EQ(filter_->SetOutputFramerate(c.outputFps), S_OK);
  CMediaType proposed;
  ASSERT_EQ(Output().GetMediaType(0, &proposed), S_OK);
  EXPECT_EQ(FrameTimeOf(proposed), c.expected);
  // An ASSERT, because this size is the length of both the copy and the comparison that follow; a
  // larger proposed block would make them read past the end of the input's.
  ASSERT_EQ(proposed.cbFormat, input.get()->cbFormat);
  // The expected block is the input's, byte for byte, with just the eight bytes of the duration
  // overwritten. Comparing the whole block catches a change to any other field, the bit rate at
  // offset 32 included.
  std::vector<BYTE> expected(input.get()->pbFormat, input.get()->pbFormat + proposed.cbFormat);
  std::memcpy(expected.data() + 40, &c.expected, sizeof c.expected);
  EXPECT_EQ(std::memcmp(proposed.pbFormat, expected.data(), proposed.cbFormat), 0);
  EXPECT_EQ(proposed.subtype, MEDIASUBTYPE_YUY2);
  EXPECT_EQ(proposed.formattype, c.formattype);
  // The input's type is the single proposal, so index 1 ends the enumeration.
  EXPECT_EQ(Output().GetMediaType(1, &proposed), VFW_S_NO_MORE_ITEMS);
}

// The durations are 10,000,000 divided by the rate, cut off and not rounded: 15 fps gives
// 666666.67 and so 666666, and 59.94 gives 166833.5 and so 166833. Rounding would make these
// 666667 and 166834. The rows alternate between the two format types.
INSTANTIATE_TEST_SUITE_P(
    Rates, OutputProposalTest,
    ::testing::Values(ProposalCase{"VideoInfo15", FORMAT_VideoInfo, 15.0f, 666666},
                      ProposalCase{"VideoInfo2_2997", FORMAT_VideoInfo2, 29.97f, 333667},
                      ProposalCase{"VideoInfo2397", FORMAT_VideoInfo, 23.97f, 417188},
                      ProposalCase{"VideoInfo2_5994", FORMAT_VideoInfo2, 59.94f, 166833}),
    [](const ::testing::TestParamInfo<ProposalCase>& info) { return info.param.name; });

// The frames are copied, never converted: only pictures that hold the input's frames.
TEST_F(OutputNegotiationTest, AcceptsOnlyPicturesThatHoldTheInputs) {
  // One candidate output type, with the answers of both entry points. They differ where the type
  // is supported but cannot hold the input's frames: CheckMediaType fails with
  // VFW_E_TYPE_NOT_ACCEPTED, while QueryAccept returns S_FALSE.
  struct Case {
    const char* what;
    GUID subtype;
    int32_t width, height;
    uint16_t bitCount;
    HRESULT expected;  // CheckMediaType
    HRESULT query;     // QueryAccept: a supported type that does not fit is S_FALSE
  };
  const HRESULT kRefused = VFW_E_TYPE_NOT_ACCEPTED;
  // Each row is measured against a YUY2 input of 720 x 480. Larger widths and heights pass because
  // the extra space is only padding; a smaller value in either direction is refused. The last row
  // pairs RGB32 with 24 bits, which is not a supported type at all, so QueryAccept returns the
  // error and not S_FALSE.
  const Case cases[] = {
      {"the input's type", MEDIASUBTYPE_YUY2, 720, 480, 16, S_OK, S_OK},
      {"a padded line", MEDIASUBTYPE_YUY2, 768, 480, 16, S_OK, S_OK},
      {"a taller surface", MEDIASUBTYPE_YUY2, 720, 496, 16, S_OK, S_OK},
      {"RGB32 on a YUY2 input", MEDIASUBTYPE_RGB32, 720, 480, 32, kRefused, S_FALSE},
      {"RGB32 64 x 64", MEDIASUBTYPE_RGB32, 64, 64, 32, kRefused, S_FALSE},
      {"narrower", MEDIASUBTYPE_YUY2, 640, 480, 16, kRefused, S_FALSE},
      {"fewer lines", MEDIASUBTYPE_YUY2, 720, 240, 16, kRefused, S_FALSE},
      {"not supported", MEDIASUBTYPE_RGB32, 720, 480, 24, kRefused, kRefused},
  };
  TestMediaType yuy2 = VideoType(MEDIASUBTYPE_YUY2, 720, 480, 16);
  // Before the input connects only the supported types are told apart.
  TestMediaType rgb = VideoType(MEDIASUBTYPE_RGB32, 64, 64, 32);
  // The same RGB32 64 x 64 type is accepted here and refused in the table above once the YUY2
  // input is connected, so the order of this check and ConnectInput matters.
  EXPECT_EQ(Output().CheckMediaType(static_cast<CMediaType*>(rgb.get())), S_OK);
  ASSERT_EQ(ConnectInput(yuy2), S_OK);
  // The output pin stays unconnected throughout: both answers depend on the input's type alone.
  for (const Case& c : cases) {
    TestMediaType mt = VideoType(c.subtype, c.width, c.height, c.bitCount);
    EXPECT_EQ(Output().CheckMediaType(static_cast<CMediaType*>(mt.get())), c.expected) << c.what;
    EXPECT_EQ(Output().QueryAccept(mt.get()), c.query) << c.what;
  }
  EXPECT_EQ(Output().CheckMediaType(nullptr), E_POINTER);
}

// On an I420 input the output takes I420 only: YV12's V plane is where I420 keeps U.
TEST_F(OutputNegotiationTest, PlanarSubtypesAreNotInterchanged) {
  // Every test here that connects a planar input turns this option on before ConnectInput.
  ASSERT_EQ(filter_->SetAcceptDecoderFormats(1), S_OK);
  TestMediaType i420 = VideoType(MEDIASUBTYPE_I420, 16, 8, 12);
  ASSERT_EQ(ConnectInput(i420), S_OK);
  // Both types take 16 x 8 x 12 / 8 = 192 bytes, so neither size nor bit count can tell them
  // apart; the refusal has to come from the subtype.
  TestMediaType yv12 = VideoType(MEDIASUBTYPE_YV12, 16, 8, 12);
  EXPECT_EQ(Output().QueryAccept(yv12.get()), S_FALSE);
  EXPECT_EQ(Output().QueryAccept(i420.get()), S_OK);
}

// For RGB32 the stride is 640 x 4 = 2560 bytes. A positive height in an RGB header means the
// bottom row is stored first, hence bottomUp is 1.
TEST_F(OutputNegotiationTest, AConnectionSetsTheOutputGeometry) {
  TestMediaType rgb = VideoType(MEDIASUBTYPE_RGB32, 640, 480, 32);
  ASSERT_EQ(ConnectInput(rgb), S_OK);
  ASSERT_EQ(ConnectOutput(rgb), S_OK);
  const FrameGeometry g = Output().Geometry();
  EXPECT_EQ(g.width, 640);
  EXPECT_EQ(g.height, 480);
  EXPECT_EQ(g.stride, 2560);
  EXPECT_EQ(g.bottomUp, 1);
}

// QueryAccept answers: a probe, or a type the renderer then does not use, changes nothing.
TEST_F(OutputNegotiationTest, QueryAcceptOnlyAnswers) {
  // The negative height marks a top-down picture, the opposite of the type queried below, so that
  // a change of row order could be noticed.
  TestMediaType topDown = VideoType(MEDIASUBTYPE_RGB32, 1920, -1080, 32);
  ASSERT_EQ(ConnectInput(topDown), S_OK);
  ASSERT_EQ(ConnectOutput(topDown), S_OK);
  const FrameGeometry before = Output().Geometry();
  // Guards the premise of the test: were the connection already bottom-up, the later comparison of
  // bottomUp would prove nothing.
  ASSERT_EQ(before.bottomUp, 0);

  // Differs from the connection in both stride and row order: 2048 x 4 = 8192 bytes against 7680,
  // and bottom-up against top-down. It is accepted, yet neither value may reach the geometry.
  TestMediaType wide = VideoType(MEDIASUBTYPE_RGB32, 2048, 1080, 32);
  EXPECT_EQ(Output().QueryAccept(wide.get()), S_OK);
  const FrameGeometry after = Output().Geometry();
  EXPECT_EQ(after.stride, before.stride);
  EXPECT_EQ(after.bottomUp, before.bottomUp);
  EXPECT_EQ(after.width, 1920);
  AM_MEDIA_TYPE mt{};
  // The connection's own type must be unchanged too, not just the geometry. ConnectionMediaType
  // hands out a copy whose format block belongs to the caller, hence the FreeMediaType after the
  // check.
  ASSERT_EQ(Output().ConnectionMediaType(&mt), S_OK);
  EXPECT_EQ(ReadBitmapFields(GetBitmapHeader(&mt)).width, 1920);
  FreeMediaType(mt);

  // RGB32 at 24 bits is unsupported, so the answer is an error and not the S_FALSE given to a
  // supported type that does not fit.
  TestMediaType rgb24 = VideoType(MEDIASUBTYPE_RGB32, 1280, 1080, 24);
  EXPECT_EQ(Output().QueryAccept(rgb24.get()), VFW_E_TYPE_NOT_ACCEPTED);
  EXPECT_EQ(Output().QueryAccept(nullptr), E_POINTER);
}

// The type a renderer attaches to a buffer of its allocator: taken when its pictures hold the
// input's and fit the buffer, the geometry (all of it, lines included, so the planes of a
// taller surface start further on) kept for the frames after it; refused otherwise, with the
// geometry as it was.
TEST_F(OutputNegotiationTest, ATypeAttachedToABufferIsTakenWhenItFits) {
  // One attached type, the size of the buffer that carries it, the result, and the geometry
  // expected afterwards. A bitCount of 0 means that nothing is attached.
  struct Case {
    const char* what;
    GUID subtype;
    int32_t width, height;
    uint16_t bitCount;
    LONG bufferBytes;
    HRESULT expected;
    FrameGeometry geometry;  // afterwards
  };
  // The geometry of the 8 x 4 connection. The stride of 12 counts the bytes of all planes per
  // picture line (8 x 12 / 8), so 12 x 4 gives the 48-byte picture; the last field, 8, is the line
  // of the first plane alone.
  const FrameGeometry nv12{8, 4, 12, 0, PixelLayout::kNV12, 8};
  // The accepted pictures fill their buffers exactly: 12 x 8 and 24 x 4 are both 96 bytes. The 16
  // x 8 picture needs 192 and overflows. The YV12 row has the right size but the wrong subtype,
  // and the 4 x 4 one would fit its buffer but cannot hold the input's frames. Refused rows expect
  // the connection's geometry again.
  const Case cases[] = {
      {"none attached", GUID_NULL, 0, 0, 0, 48, S_OK, nv12},
      {"a taller surface",
       MEDIASUBTYPE_NV12,
       8,
       8,
       12,
       96,
       S_OK,
       {8, 8, 12, 0, PixelLayout::kNV12, 8}},
      {"a padded line",
       MEDIASUBTYPE_NV12,
       16,
       4,
       12,
       96,
       S_OK,
       {16, 4, 24, 0, PixelLayout::kNV12, 16}},
      {"larger than the buffer", MEDIASUBTYPE_NV12, 16, 8, 12, 96, VFW_E_BUFFER_OVERFLOW, nv12},
      {"another subtype", MEDIASUBTYPE_YV12, 8, 4, 12, 48, VFW_E_TYPE_NOT_ACCEPTED, nv12},
      {"smaller", MEDIASUBTYPE_NV12, 4, 4, 12, 48, VFW_E_TYPE_NOT_ACCEPTED, nv12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An accepted type stays in the geometry, so each row starts from a fresh fixture. Tearing
    // down first keeps the calls paired with the SetUp that GoogleTest runs before the body and
    // the TearDown it runs after it.
    TearDown();
    SetUp();
    ASSERT_EQ(filter_->SetAcceptDecoderFormats(1), S_OK);
    TestMediaType type = VideoType(MEDIASUBTYPE_NV12, 8, 4, 12);
    ASSERT_EQ(ConnectInput(type), S_OK);
    ASSERT_EQ(ConnectOutput(type), S_OK);
    HRESULT hr = S_OK;
    CMemAllocator* pAllocator = new CMemAllocator(nullptr, nullptr, &hr);
    // A new CMemAllocator starts with a reference count of zero; this takes the reference that the
    // last Release of the loop gives back.
    pAllocator->AddRef();
    // An alignment of 1 and no prefix keep the buffer at exactly bufferBytes, which the overflow
    // row depends on. The properties have to be set before Commit, and GetBuffer needs a committed
    // allocator.
    ALLOCATOR_PROPERTIES props{1, c.bufferBytes, 1, 0}, granted{};
    ASSERT_EQ(pAllocator->SetProperties(&props, &granted), S_OK);
    ASSERT_EQ(pAllocator->Commit(), S_OK);
    IMediaSample* pSample = nullptr;
    ASSERT_EQ(pAllocator->GetBuffer(&pSample, nullptr, nullptr, 0), S_OK);
    TestMediaType attached = VideoType(c.subtype, c.width, c.height, c.bitCount);
    if (c.bitCount != 0) pSample->SetMediaType(attached.get());
    EXPECT_EQ(Output().TakeAttachedType(pSample), c.expected);
    const FrameGeometry g = Output().Geometry();
    EXPECT_EQ(g.width, c.geometry.width);
    EXPECT_EQ(g.height, c.geometry.height);
    EXPECT_EQ(g.stride, c.geometry.stride);
    EXPECT_EQ(g.lineWidth, c.geometry.lineWidth);
    // The second plane of NV12 starts after all lines of the first, so its offset shows whether
    // the height was taken as well: 8 x 8 = 64 for the taller surface, against 8 x 4 = 32 for the
    // connection.
    EXPECT_EQ(PlanesOf(g, g.height).planes[1].offset,
              PlanesOf(c.geometry, g.height).planes[1].offset);
    // The sample goes back first, so that Decommit has no outstanding buffer to wait for; the
    // allocator's own reference is dropped last.
    pSample->Release();
    pAllocator->Decommit();
    pAllocator->Release();
  }
}

// One row of the buffer sizing test. Request is what the caller passes in, asked is what must
// reach the allocator, and the deltas shape its grant. An S_OK in refuseWith means that the
// allocator does not refuse.
struct BufferCase {
  const char* name;
  GUID subtype;
  int32_t width, height;
  uint16_t bitCount;
  ALLOCATOR_PROPERTIES request;
  LONG sizeDelta, countDelta;  // what the allocator grants beyond the request
  HRESULT refuseWith;
  HRESULT expected;
  ALLOCATOR_PROPERTIES asked;  // what the allocator is asked for
};

// Prints a failing row by its name, as the overload for ProposalCase does.
void PrintTo(const BufferCase& c, std::ostream* os) { *os << c.name; }

class DecideBufferSizeTest : public FilterFixture,
                             public ::testing::WithParamInterface<BufferCase> {};

TEST_P(DecideBufferSizeTest, AsksForOnePictureOfTheConnectionType) {
  const BufferCase& c = GetParam();
  // Both options are on for every row, since the table mixes P010, NV12 and YV12 with the packed
  // types.
  ASSERT_EQ(filter_->SetAcceptP010(1), S_OK);
  ASSERT_EQ(filter_->SetAcceptDecoderFormats(1), S_OK);
  TestMediaType mt = VideoType(c.subtype, c.width, c.height, c.bitCount);
  ASSERT_EQ(ConnectInput(mt), S_OK);
  ASSERT_EQ(ConnectOutput(mt), S_OK);
  FakeAllocator alloc;
  alloc.sizeDelta = c.sizeDelta;
  alloc.countDelta = c.countDelta;
  alloc.refuseWith = c.refuseWith;
  ALLOCATOR_PROPERTIES props = c.request;
  EXPECT_EQ(Output().DecideBufferSize(&alloc, &props), c.expected);
  // Exactly one request, even when the allocator refuses or grants too little: there is no second
  // attempt with other numbers.
  EXPECT_EQ(alloc.calls, 1);
  EXPECT_EQ(alloc.requested.cBuffers, c.asked.cBuffers);
  EXPECT_EQ(alloc.requested.cbBuffer, c.asked.cbBuffer);
  EXPECT_EQ(alloc.requested.cbAlign, c.asked.cbAlign);
  EXPECT_EQ(alloc.requested.cbPrefix, c.asked.cbPrefix);
  // In the OneByteShort row this is 8294400, not the 8294399 granted, and in LargerAndFewer it is
  // not the 8294464 granted.
  EXPECT_EQ(props.cbBuffer, c.asked.cbBuffer);  // the caller's structure holds the request
}

// The size asked for replaces the caller's: 100 becomes 1920 x 1080 x 4 = 8294400. A count or
// alignment of 0 is raised to 1, while other values and the prefix pass through. A grant one byte
// short fails, but one buffer instead of four is accepted. The planar rows take 1.5 samples per
// pixel: 3110400 bytes for NV12, twice that for P010 with its two-byte samples, and 622080 for
// YV12, where 8 bits per pixel would give just 414720.
INSTANTIATE_TEST_SUITE_P(Cases, DecideBufferSizeTest,
                         ::testing::Values(BufferCase{"Rgb32_1080p",
                                                      MEDIASUBTYPE_RGB32,
                                                      1920,
                                                      1080,
                                                      32,
                                                      {2, 100, 16, 0},
                                                      0,
                                                      0,
                                                      S_OK,
                                                      S_OK,
                                                      {2, 8294400, 16, 0}},
                                           BufferCase{"Yuy2_576",
                                                      MEDIASUBTYPE_YUY2,
                                                      720,
                                                      576,
                                                      16,
                                                      {1, 0, 1, 0},
                                                      0,
                                                      0,
                                                      S_OK,
                                                      S_OK,
                                                      {1, 829440, 1, 0}},
                                           BufferCase{"ZeroCountAndAlignment",
                                                      MEDIASUBTYPE_YUY2,
                                                      720,
                                                      576,
                                                      16,
                                                      {0, 0, 0, 32},
                                                      0,
                                                      0,
                                                      S_OK,
                                                      S_OK,
                                                      {1, 829440, 1, 32}},
                                           BufferCase{"OneByteShort",
                                                      MEDIASUBTYPE_RGB32,
                                                      1920,
                                                      1080,
                                                      32,
                                                      {1, 0, 1, 0},
                                                      -1,
                                                      0,
                                                      S_OK,
                                                      E_FAIL,
                                                      {1, 8294400, 1, 0}},
                                           BufferCase{"LargerAndFewer",
                                                      MEDIASUBTYPE_RGB32,
                                                      1920,
                                                      1080,
                                                      32,
                                                      {4, 0, 1, 0},
                                                      64,
                                                      -3,
                                                      S_OK,
                                                      S_OK,
                                                      {4, 8294400, 1, 0}},
                                           BufferCase{"Refused",
                                                      MEDIASUBTYPE_YUY2,
                                                      720,
                                                      576,
                                                      16,
                                                      {1, 0, 1, 0},
                                                      0,
                                                      0,
                                                      VFW_E_ALREADY_COMMITTED,
                                                      VFW_E_ALREADY_COMMITTED,
                                                      {1, 829440, 1, 0}},
                                           // All the planes of a planar picture, whatever the
                                           // header's bit count says, and a bit count of 0
                                           // counted as the subtype's.
                                           BufferCase{"Nv12_1080p",
                                                      MEDIASUBTYPE_NV12,
                                                      1920,
                                                      1080,
                                                      12,
                                                      {1, 0, 1, 0},
                                                      0,
                                                      0,
                                                      S_OK,
                                                      S_OK,
                                                      {1, 3110400, 1, 0}},
                                           BufferCase{"P010CountedAt16Bits",
                                                      MEDIASUBTYPE_P010,
                                                      1920,
                                                      1080,
                                                      16,
                                                      {1, 0, 1, 0},
                                                      0,
                                                      0,
                                                      S_OK,
                                                      S_OK,
                                                      {1, 6220800, 1, 0}},
                                           BufferCase{"Yv12CountedAt8Bits",
                                                      MEDIASUBTYPE_YV12,
                                                      720,
                                                      576,
                                                      8,
                                                      {1, 0, 1, 0},
                                                      0,
                                                      0,
                                                      S_OK,
                                                      S_OK,
                                                      {1, 622080, 1, 0}},
                                           BufferCase{"Yuy2BitCount0",
                                                      MEDIASUBTYPE_YUY2,
                                                      720,
                                                      576,
                                                      0,
                                                      {1, 0, 1, 0},
                                                      0,
                                                      0,
                                                      S_OK,
                                                      S_OK,
                                                      {1, 829440, 1, 0}}),
                         [](const ::testing::TestParamInfo<BufferCase>& info) {
                           // GoogleTest appends this to the test's name, so each row's name must
                           // be unique and made of letters, digits and underscores.
                           return info.param.name;
                         });

// Without a connection there is no picture to size, so the call fails before the allocator is
// asked for anything.
TEST_F(OutputNegotiationTest, DecideBufferSizeNeedsAConnectionType) {
  FakeAllocator alloc;
  ALLOCATOR_PROPERTIES props{1, 0, 1, 0};
  EXPECT_EQ(Output().DecideBufferSize(&alloc, &props), VFW_E_NOT_CONNECTED);
  EXPECT_EQ(alloc.calls, 0);
}

}  // namespace
