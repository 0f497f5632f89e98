/*
 * Checks how a picture header becomes a frame's size, stride, orientation and plane layout, and
 * what is then derived from that geometry. The first tests build media types with TestMediaType
 * and run them through the geometry rule, including headers cut short and a bit count of 0.
 * Another asks whether an output type can take the input's frames. The last ones start from a
 * FrameGeometry directly and check its validity, its byte size and the place of each plane.
 */
#include "formats/geometry_rule.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/formats/media_type_builder.h"

namespace {

struct GeometryCase {
  const char* what;
  GUID subtype;
  GUID formattype;
  int32_t width, height;
  uint16_t bitCount;
  FrameGeometry expected;
};

// A negative lineWidth stands for the picture width. An explicit 0 is passed on as it is, which
// the row for a planar frame without a line width relies on.
FrameGeometry Geometry(int32_t w, int32_t h, int32_t stride, int32_t bottomUp,
                       PixelLayout layout = PixelLayout::kPacked, int32_t lineWidth = -1) {
  return FrameGeometry{w, h, stride, bottomUp, layout, lineWidth < 0 ? w : lineWidth};
}

// Compares field by field, so that a failure names the value that differs as well as the row.
void ExpectGeometry(const FrameGeometry& got, const FrameGeometry& want, const char* what) {
  EXPECT_EQ(got.width, want.width) << what;
  EXPECT_EQ(got.height, want.height) << what;
  EXPECT_EQ(got.stride, want.stride) << what;
  EXPECT_EQ(got.bottomUp, want.bottomUp) << what;
  EXPECT_EQ(got.layout, want.layout) << what;
  EXPECT_EQ(got.lineWidth, want.lineWidth) << what;
}

TEST(GeometryRule, FromThePictureHeader) {
  const GUID vih = FORMAT_VideoInfo, vih2 = FORMAT_VideoInfo2;
  const GUID rgb = MEDIASUBTYPE_RGB32, yuy2 = MEDIASUBTYPE_YUY2;
  // The stride is the line's bits rounded up to whole 32-bit words: ((width * bits + 31) >> 5) *
  // 4. For 1918 at 24 bits that is 46032 + 31 = 46063, 1439 words, 5756 bytes. The arithmetic is
  // 32-bit and wraps: 0x10000000 * 24 becomes -2147483648, hence the stride of -268435456. Only
  // RGB32 with a positive height is bottom-up; a negative height loses its sign, except INT32_MIN,
  // which has no positive counterpart.
  const GeometryCase cases[] = {
      {"RGB32 640 x 480", rgb, vih, 640, 480, 32, Geometry(640, 480, 2560, 1)},
      {"RGB32 top-down", rgb, vih2, 640, -480, 32, Geometry(640, 480, 2560, 0)},
      {"YUY2 is never bottom-up", yuy2, vih, 720, 480, 16, Geometry(720, 480, 1440, 0)},
      {"width 1", rgb, vih, 1, 1, 32, Geometry(1, 1, 4, 1)},
      {"24 bits, width 1918", rgb, vih, 1918, 2, 24, Geometry(1918, 2, 5756, 1)},
      {"odd YUY2 width", yuy2, vih, 641, 3, 16, Geometry(641, 3, 1284, 0)},
      {"P010 planar layout", MEDIASUBTYPE_P010, vih2, 1920, 1080, 24,
       Geometry(1920, 1080, 5760, 0, PixelLayout::kP010)},
      {"Y210", MEDIASUBTYPE_Y210, vih2, 1920, 1081, 32, Geometry(1920, 1081, 7680, 0)},
      {"height INT_MIN stays INT_MIN", rgb, vih, 4, INT32_MIN, 32, Geometry(4, INT32_MIN, 16, 0)},
      {"height 0", rgb, vih, 4, 0, 32, Geometry(4, 0, 16, 0)},
      {"product wraps to 0", rgb, vih, 0x40000000, 2, 32, Geometry(0x40000000, 2, 0, 1)},
      {"product wraps negative", rgb, vih, 0x10000000, 2, 24,
       Geometry(0x10000000, 2, -268435456, 1)},
      {"negative width", rgb, vih, -2, 2, 32, Geometry(-2, 2, -8, 1)},
      {"largest width: -32 + 31 shifts to -1", rgb, vih, INT32_MAX, 2, 32,
       Geometry(INT32_MAX, 2, -4, 1)},
      {"NV12, positive height is top-down", MEDIASUBTYPE_NV12, vih, 1920, 1080, 12,
       Geometry(1920, 1080, 2880, 0, PixelLayout::kNV12)},
      {"YV12", MEDIASUBTYPE_YV12, vih2, 720, -576, 12,
       Geometry(720, 576, 1080, 0, PixelLayout::kYV12)},
      {"IYUV", MEDIASUBTYPE_IYUV, vih, 640, 480, 12,
       Geometry(640, 480, 960, 0, PixelLayout::kI420)},
      {"I420", MEDIASUBTYPE_I420, vih2, 640, 480, 12,
       Geometry(640, 480, 960, 0, PixelLayout::kI420)},
      {"UYVY is packed and top-down", MEDIASUBTYPE_UYVY, vih, 720, 480, 16,
       Geometry(720, 480, 1440, 0)},
  };
  for (const GeometryCase& c : cases) {
    TestMediaType mt(c.subtype, c.formattype, TestMediaType::FullSize(c.formattype));
    mt.Picture(c.width, c.height, c.bitCount);
    // Starting from an empty geometry makes sure that the expected values come from the header
    // alone.
    ExpectGeometry(ApplyGeometryRule(mt.get(), FrameGeometry{}), c.expected, c.what);
  }
}

TEST(GeometryRule, WithoutAHeaderTheValuesStayButYuvIsTopDown) {
  // Values that no header here would give, so a field that was wrongly recomputed stands out.
  const FrameGeometry current = Geometry(5, 6, 7, 1);
  // The 40-byte picture header starts at byte 48 or, in VIDEOINFOHEADER2, at 72. Blocks of 87 and
  // 111 bytes therefore miss its last byte, and the whole header counts as absent.
  TestMediaType rgb(MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, 87);
  ExpectGeometry(ApplyGeometryRule(rgb.get(), current), current, "RGB32, short block");
  for (const GUID& subtype : {MEDIASUBTYPE_YUY2, MEDIASUBTYPE_Y210}) {
    TestMediaType yuv(subtype, FORMAT_VideoInfo2, 111);
    ExpectGeometry(ApplyGeometryRule(yuv.get(), current), Geometry(5, 6, 7, 0), "YUV, short block");
  }
  // Layout and orientation follow from the subtype, so they are set even when there is no format
  // block to read a size from.
  TestMediaType p010(MEDIASUBTYPE_P010, FORMAT_None, 0);
  ExpectGeometry(ApplyGeometryRule(p010.get(), current), Geometry(5, 6, 7, 0, PixelLayout::kP010),
                 "P010, no block");
  ExpectGeometry(ApplyGeometryRule(nullptr, current), current, "no type");
}

// The output side takes only pictures that the input's frames fit in, copied as they are.
TEST(GeometryRule, OutputPicturesHoldTheInputs) {
  struct Case {
    const char* what;
    GUID subtype;
    int32_t width, height;
    uint16_t bitCount;
    bool holds;
  };
  struct InputCase {
    GUID subtype;
    int32_t width, height;
    uint16_t bitCount;
    std::vector<Case> outputs;
  };
  // An output holds the input when the subtype is the same and neither its width nor its height
  // without the sign is smaller. Orientation and padding do not matter. YV12 is refused for I420
  // although both have the same plane sizes, because the frames are copied as they are and U and V
  // would change places.
  const InputCase inputs[] = {
      {MEDIASUBTYPE_RGB32,
       1920,
       1080,
       32,
       {{"the same", MEDIASUBTYPE_RGB32, 1920, 1080, 32, true},
        {"top-down", MEDIASUBTYPE_RGB32, 1920, -1080, 32, true},
        {"padded stride", MEDIASUBTYPE_RGB32, 2048, 1080, 32, true},
        {"taller surface", MEDIASUBTYPE_RGB32, 1920, 1088, 32, true},
        {"narrower", MEDIASUBTYPE_RGB32, 1280, 1080, 32, false},
        {"fewer lines", MEDIASUBTYPE_RGB32, 1920, 720, 32, false},
        {"another subtype", MEDIASUBTYPE_YUY2, 1920, 1080, 16, false}}},
      {MEDIASUBTYPE_I420,
       720,
       576,
       12,
       {{"the same", MEDIASUBTYPE_I420, 720, 576, 12, true},
        {"U and V swapped", MEDIASUBTYPE_YV12, 720, 576, 12, false},
        {"1088-line surface", MEDIASUBTYPE_I420, 768, 1088, 12, true},
        {"no picture", MEDIASUBTYPE_I420, 720, 0, 12, false}}},
      {MEDIASUBTYPE_YUY2,
       8,
       4,
       16,
       {{"a bit count of 0 is the subtype's", MEDIASUBTYPE_YUY2, 8, 4, 0, true},
        {"RGB32 64 x 64", MEDIASUBTYPE_RGB32, 64, 64, 32, false}}},
  };
  for (const InputCase& in : inputs) {
    TestMediaType input(in.subtype, FORMAT_VideoInfo, 88);
    input.Picture(in.width, in.height, in.bitCount);
    for (const Case& c : in.outputs) {
      TestMediaType output(c.subtype, FORMAT_VideoInfo2, 112);
      output.Picture(c.width, c.height, c.bitCount);
      // The output comes first and the input second; swapped, the rows with larger surfaces would
      // fail. The two also use different format types, which must not affect the answer.
      EXPECT_EQ(HoldsInputPictures(*output.get(), *input.get()), c.holds) << c.what;
    }
  }
  // One byte short of a header: without a readable size the answer is no, whichever side lacks it.
  TestMediaType noHeader(MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, 87);
  TestMediaType rgb(MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, 88);
  rgb.Picture(8, 4, 32);
  EXPECT_FALSE(HoldsInputPictures(*noHeader.get(), *rgb.get()));
  EXPECT_FALSE(HoldsInputPictures(*rgb.get(), *noHeader.get()));
}

// A header without a bit count: the frames are sized as the subtype's, not as empty lines.
TEST(GeometryRule, ABitCountOfZeroIsTheSubtypes) {
  struct Case {
    GUID subtype;
    int32_t stride;
    uint32_t bufferBytes;
  };
  const Case cases[] = {
      {MEDIASUBTYPE_YUY2, 16, 64}, {MEDIASUBTYPE_UYVY, 16, 64}, {MEDIASUBTYPE_Y210, 32, 128},
      {MEDIASUBTYPE_P010, 24, 96}, {MEDIASUBTYPE_NV12, 12, 48}, {MEDIASUBTYPE_YV12, 12, 48},
      {MEDIASUBTYPE_I420, 12, 48},
  };
  for (const Case& c : cases) {
    TestMediaType mt(c.subtype, FORMAT_VideoInfo, 88);
    mt.Picture(8, 4, 0);
    EXPECT_EQ(ApplyGeometryRule(mt.get(), FrameGeometry{}).stride, c.stride) << c.stride;
    EXPECT_EQ(PictureBufferBytes(mt.get(), 0), c.bufferBytes) << c.stride;
  }
}

TEST(FrameGeometry, DescribesPictureOnlyForRealFrames) {
  struct Case {
    FrameGeometry g;
    bool picture;
    int64_t bytes;
  };
  // Packed frames take stride * height bytes. Planar ones are counted from lineWidth, since their
  // stride spans all planes and may be rounded up: I420 at 6 x 4 has a stride of 12, yet takes 24
  // + 6 + 6 = 36 bytes, not 48. The 65536 row keeps its 64-bit byte count although it is no
  // picture; in 32 bits the product would wrap to 0.
  const Case cases[] = {
      {Geometry(640, 480, 2560, 1), true, 2560 * 480},
      {Geometry(640, 0, 2560, 1), false, 0},
      {Geometry(640, 480, 0, 1), false, 0},
      {Geometry(640, 480, -2560, 1), false, 0},
      {Geometry(4, INT32_MIN, 16, 0), false, 0},
      {Geometry(65536, 65536, 65536, 0), false, int64_t{65536} * 65536},  // beyond 32-bit sizes
      {Geometry(1920, 1080, 5760, 0, PixelLayout::kP010), true, 3840 * 1620},
      {Geometry(0, 1080, 5760, 0, PixelLayout::kP010), false, 0},
      // 8-bit 4:2:0 at the minimum pitch: 1.5 × width × height.
      {Geometry(1920, 1080, 2880, 0, PixelLayout::kNV12), true, 3110400},
      {Geometry(1920, 1080, 2880, 0, PixelLayout::kYV12), true, 3110400},
      {Geometry(6, 4, 12, 0, PixelLayout::kI420), true, 36},
      // A padded line: the planes follow lineWidth, not the picture width.
      {Geometry(1920, 1080, 3072, 0, PixelLayout::kNV12, 2048), true, 2048 * 1620},
      {Geometry(1920, 1080, 2880, 0, PixelLayout::kI420, 0), false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DescribesPicture(c.g), c.picture) << c.g.width << " " << c.g.height;
    EXPECT_EQ(FrameBytes(c.g), c.bytes) << c.g.width << " " << c.g.height;
  }
}

}  // namespace

namespace {

TEST(FrameGeometry, PlanesOfEachLayout) {
  struct Case {
    const char* what;
    FrameGeometry g;
    int64_t lines;
    std::vector<PlaneSpan> planes;
  };
  // Offsets come from the geometry's own height, line counts from the second argument. In the last
  // row the height is 4 and the argument 6: U still starts at 8 * 4 = 32 and V at 32 + 4 * 2 = 40,
  // but the planes report 6, 3 and 3 lines.
  const Case cases[] = {
      {"packed", Geometry(720, 480, 1440, 0), 480, {{0, 1440, 480}}},
      {"P010", Geometry(8, 6, 24, 0, PixelLayout::kP010), 6, {{0, 16, 6}, {96, 16, 3}}},
      {"NV12 padded", Geometry(8, 4, 20, 0, PixelLayout::kNV12, 12), 4, {{0, 12, 4}, {48, 12, 2}}},
      {"YV12", Geometry(8, 4, 12, 0, PixelLayout::kYV12), 4, {{0, 8, 4}, {32, 4, 2}, {40, 4, 2}}},
      {"I420, other side's lines",
       Geometry(8, 4, 12, 0, PixelLayout::kI420),
       6,
       {{0, 8, 6}, {32, 4, 3}, {40, 4, 3}}},
  };
  for (const Case& c : cases) {
    const FramePlanes got = PlanesOf(c.g, c.lines);
    // Must stop the test on a mismatch, because the loop indexes the expected planes by the
    // returned count.
    ASSERT_EQ(got.count, static_cast<int>(c.planes.size())) << c.what;
    for (int p = 0; p < got.count; ++p) {
      EXPECT_EQ(got.planes[p].offset, c.planes[p].offset) << c.what << " plane " << p;
      EXPECT_EQ(got.planes[p].pitch, c.planes[p].pitch) << c.what << " plane " << p;
      EXPECT_EQ(got.planes[p].lines, c.planes[p].lines) << c.what << " plane " << p;
    }
  }
}

}  // namespace
