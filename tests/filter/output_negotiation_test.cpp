// The output pin's connection side: its proposed type, acceptance, QueryAccept's stride
// and row-order change, buffer sizing, and the geometry record that copies read.
#include <cstring>
#include <vector>

#include "tests/filter/filter_fixture.h"

namespace {

using OutputNegotiationTest = FilterFixture;

REFERENCE_TIME FrameTimeOf(const AM_MEDIA_TYPE& mt) {
  REFERENCE_TIME t = 0;
  std::memcpy(&t, mt.pbFormat + 40, sizeof t);
  return t;
}

TEST_F(OutputNegotiationTest, ProposesNothingBeforeTheInputIsConnected) {
  CMediaType mt;
  EXPECT_EQ(Output().GetMediaType(0, &mt), VFW_S_NO_MORE_ITEMS);
  EXPECT_EQ(Output().GetMediaType(1, &mt), VFW_S_NO_MORE_ITEMS);
  EXPECT_EQ(Output().GetMediaType(-1, &mt), E_INVALIDARG);
  EXPECT_EQ(Output().GetMediaType(0, nullptr), E_POINTER);
  TestMediaType yuy2 = VideoType(MEDIASUBTYPE_YUY2, 720, 480, 16);
  EXPECT_EQ(Output().SetMediaType(static_cast<CMediaType*>(yuy2.get())), VFW_E_NOT_CONNECTED);
  EXPECT_EQ(Output().Geometry().width, 0);
}

struct ProposalCase {
  const char* name;
  GUID formattype;
  float outputFps;
  REFERENCE_TIME expected;
};

void PrintTo(const ProposalCase& c, std::ostream* os) { *os << c.name; }

class OutputProposalTest : public FilterFixture,
                           public ::testing::WithParamInterface<ProposalCase> {};

// The input type with the output frame duration, and nothing else changed.
TEST_P(OutputProposalTest, IsTheInputTypeAtTheOutputFrameDuration) {
  const ProposalCase& c = GetParam();
  TestMediaType input = VideoType(MEDIASUBTYPE_YUY2, 720, 480, 16, c.formattype);
  input.FrameTime(333667).Put<uint32_t>(32, 12345678);  // dwBitRate
  ASSERT_EQ(ConnectInput(input), S_OK);
  ASSERT_EQ(filter_->SetOutputFramerate(c.outputFps), S_OK);
  CMediaType proposed;
  ASSERT_EQ(Output().GetMediaType(0, &proposed), S_OK);
  EXPECT_EQ(FrameTimeOf(proposed), c.expected);
  ASSERT_EQ(proposed.cbFormat, input.get()->cbFormat);
  std::vector<BYTE> expected(input.get()->pbFormat, input.get()->pbFormat + proposed.cbFormat);
  std::memcpy(expected.data() + 40, &c.expected, sizeof c.expected);
  EXPECT_EQ(std::memcmp(proposed.pbFormat, expected.data(), proposed.cbFormat), 0);
  EXPECT_EQ(proposed.subtype, MEDIASUBTYPE_YUY2);
  EXPECT_EQ(proposed.formattype, c.formattype);
  EXPECT_EQ(Output().GetMediaType(1, &proposed), VFW_S_NO_MORE_ITEMS);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, OutputProposalTest,
    ::testing::Values(ProposalCase{"VideoInfo15", FORMAT_VideoInfo, 15.0f, 666666},
                      ProposalCase{"VideoInfo2_2997", FORMAT_VideoInfo2, 29.97f, 333667},
                      ProposalCase{"VideoInfo2397", FORMAT_VideoInfo, 23.97f, 417188},
                      ProposalCase{"VideoInfo2_5994", FORMAT_VideoInfo2, 59.94f, 166833}),
    [](const ::testing::TestParamInfo<ProposalCase>& info) { return info.param.name; });

TEST_F(OutputNegotiationTest, AcceptsAnySupportedTypeNotOnlyTheInputs) {
  TestMediaType yuy2 = VideoType(MEDIASUBTYPE_YUY2, 720, 480, 16);
  ASSERT_EQ(ConnectInput(yuy2), S_OK);
  TestMediaType rgb = VideoType(MEDIASUBTYPE_RGB32, 320, 240, 32);
  EXPECT_EQ(Output().CheckMediaType(static_cast<CMediaType*>(rgb.get())), S_OK);
  TestMediaType rgb24 = VideoType(MEDIASUBTYPE_RGB32, 320, 240, 24);
  EXPECT_EQ(Output().CheckMediaType(static_cast<CMediaType*>(rgb24.get())),
            VFW_E_TYPE_NOT_ACCEPTED);
  EXPECT_EQ(Output().CheckMediaType(nullptr), E_POINTER);
}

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

TEST_F(OutputNegotiationTest, QueryAcceptTakesStrideAndRowOrderOnly) {
  TestMediaType topDown = VideoType(MEDIASUBTYPE_RGB32, 1920, -1080, 32);
  ASSERT_EQ(ConnectInput(topDown), S_OK);
  ASSERT_EQ(ConnectOutput(topDown), S_OK);
  ASSERT_EQ(Output().Geometry().bottomUp, 0);

  TestMediaType wide = VideoType(MEDIASUBTYPE_RGB32, 2048, 1080, 32);
  EXPECT_EQ(Output().QueryAccept(wide.get()), S_OK);
  FrameGeometry g = Output().Geometry();
  EXPECT_EQ(g.stride, 8192);
  EXPECT_EQ(g.bottomUp, 1);
  EXPECT_EQ(g.width, 1920);
  EXPECT_EQ(g.height, 1080);
  AM_MEDIA_TYPE mt{};
  ASSERT_EQ(Output().ConnectionMediaType(&mt), S_OK);
  EXPECT_EQ(ReadBitmapFields(GetBitmapHeader(&mt)).width, 1920);
  FreeMediaType(mt);

  TestMediaType rgb24 = VideoType(MEDIASUBTYPE_RGB32, 1280, 1080, 24);
  EXPECT_EQ(Output().QueryAccept(rgb24.get()), VFW_E_TYPE_NOT_ACCEPTED);
  EXPECT_EQ(Output().QueryAccept(nullptr), E_POINTER);
  EXPECT_EQ(Output().Geometry().stride, 8192);

  // YUY2 frames are top-down whatever the sign of the height.
  TestMediaType yuy2 = VideoType(MEDIASUBTYPE_YUY2, 1920, 1080, 16);
  EXPECT_EQ(Output().QueryAccept(yuy2.get()), S_OK);
  g = Output().Geometry();
  EXPECT_EQ(g.stride, 3840);
  EXPECT_EQ(g.bottomUp, 0);
}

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

void PrintTo(const BufferCase& c, std::ostream* os) { *os << c.name; }

class DecideBufferSizeTest : public FilterFixture,
                             public ::testing::WithParamInterface<BufferCase> {};

TEST_P(DecideBufferSizeTest, AsksForOnePictureOfTheConnectionType) {
  const BufferCase& c = GetParam();
  TestMediaType mt = VideoType(c.subtype, c.width, c.height, c.bitCount);
  ASSERT_EQ(ConnectInput(mt), S_OK);
  ASSERT_EQ(ConnectOutput(mt), S_OK);
  FakeAllocator alloc;
  alloc.sizeDelta = c.sizeDelta;
  alloc.countDelta = c.countDelta;
  alloc.refuseWith = c.refuseWith;
  ALLOCATOR_PROPERTIES props = c.request;
  EXPECT_EQ(Output().DecideBufferSize(&alloc, &props), c.expected);
  EXPECT_EQ(alloc.calls, 1);
  EXPECT_EQ(alloc.requested.cBuffers, c.asked.cBuffers);
  EXPECT_EQ(alloc.requested.cbBuffer, c.asked.cbBuffer);
  EXPECT_EQ(alloc.requested.cbAlign, c.asked.cbAlign);
  EXPECT_EQ(alloc.requested.cbPrefix, c.asked.cbPrefix);
  EXPECT_EQ(props.cbBuffer, c.asked.cbBuffer);  // the caller's structure holds the request
}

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
                                                      {1, 829440, 1, 0}}),
                         [](const ::testing::TestParamInfo<BufferCase>& info) {
                           return info.param.name;
                         });

TEST_F(OutputNegotiationTest, DecideBufferSizeNeedsAConnectionType) {
  FakeAllocator alloc;
  ALLOCATOR_PROPERTIES props{1, 0, 1, 0};
  EXPECT_EQ(Output().DecideBufferSize(&alloc, &props), VFW_E_NOT_CONNECTED);
  EXPECT_EQ(alloc.calls, 0);
}

}  // namespace
