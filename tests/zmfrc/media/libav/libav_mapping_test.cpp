// How pictures and field orders move between FFmpeg's terms and the converter's.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#include "tools/zmfrc/media/libav/picture_layouts.h"
#include "tools/zmfrc/media/media_error.h"

namespace {

using namespace interlace;

// FFmpeg's top and bottom field first in DirectShow's numbering, both ways.
TEST(LibavFieldOrder, Field1IsTheTopFieldAtPalRatesAndTheBottomFieldAtNtscRates) {
  // `field1First` is the state the kField1First bit must have for this order at this rate.
  struct Case {
    Rate rate;
    FieldOrder order;
    bool field1First;
  };
  // The same order gives opposite bits in the two rate groups. Top first sets the bit at 25, 50
  // and exactly 30 frames/s, where field 1 is the top field, but clears it at 30000/1001, where
  // field 1 is the bottom one. 2997/100 is not the exact NTSC fraction and still has to count as
  // an NTSC rate.
  const Case cases[] = {
      {{25, 1}, FieldOrder::kTopFirst, true},
      {{25, 1}, FieldOrder::kBottomFirst, false},
      {{50, 1}, FieldOrder::kTopFirst, true},
      {{30, 1}, FieldOrder::kTopFirst, true},
      {{30000, 1001}, FieldOrder::kTopFirst, false},
      {{30000, 1001}, FieldOrder::kBottomFirst, true},
      {{60000, 1001}, FieldOrder::kBottomFirst, true},
      {{2997, 100}, FieldOrder::kBottomFirst, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FormatRate(c.rate) +
                 (c.order == FieldOrder::kTopFirst ? " top first" : " bottom first"));
    const uint32_t flags = InterlaceFlagsFor(c.order, c.rate);
    EXPECT_EQ((flags & kField1First) != 0, c.field1First);
    // With the field bit masked out, both orders must give the same remaining flags at each rate.
    EXPECT_EQ(flags & ~kField1First, kIsInterlaced | kFieldPatBothRegular | kDisplayModeBobOrWeave);
    // The way back needs the same rate: a clear field bit means bottom first at 25 frames/s but
    // top first at 30000/1001.
    EXPECT_EQ(FieldOrderOf(flags, c.rate), c.order);
  }
  EXPECT_EQ(InterlaceFlagsFor(FieldOrder::kProgressive, Rate{25, 1}), 0u);
  EXPECT_EQ(FieldOrderOf(0, Rate{25, 1}), FieldOrder::kProgressive);
}

struct FrameDeleter {
  // av_frame_free takes the address of a pointer and nulls it. Here that is the by-value
  // parameter, which is enough because unique_ptr has already given up its own copy.
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// Format and size must be set before av_frame_get_buffer, which works out the planes from them.
// Alignment 0 lets FFmpeg choose, so a line can be longer than its visible bytes. The check is an
// EXPECT because an ASSERT cannot be used in a function that returns a value.
FramePtr Picture(AVPixelFormat format, int w, int h) {
  FramePtr f(av_frame_alloc());
  f->format = format;
  f->width = w;
  f->height = h;
  EXPECT_EQ(av_frame_get_buffer(f.get(), 0), 0);
  return f;
}

// Every 10-bit sample of every plane of a planar picture a value of its own.
void FillTenBit(AVFrame& f) {
  // 4:2:0 has half as many chroma lines as luma lines; the other format used here, 4:2:2, has
  // chroma on every line.
  const int chromaRows = f.format == AV_PIX_FMT_YUV420P10LE ? f.height / 2 : f.height;
  for (int p = 0; p < 3; ++p) {
    for (int y = 0; y < (p == 0 ? f.height : chromaRows); ++y) {
      // linesize counts bytes, so the offset is added to the byte pointer before the cast to
      // 16-bit samples.
      auto* line = reinterpret_cast<uint16_t*>(f.data[p] + f.linesize[p] * y);
      for (int x = 0; x < f.linesize[p] / 2; ++x)
        line[x] = static_cast<uint16_t>((p * 300 + y * 37 + x * 5) & 0x3FF);
    }
  }
}

TEST(LibavPictures, TenBitPlanesRepackExactlyBothWays) {
  const std::pair<AVPixelFormat, PixelFormat> cases[] = {
      {AV_PIX_FMT_YUV422P10LE, PixelFormat::kY210},
      {AV_PIX_FMT_YUV420P10LE, PixelFormat::kP010},
  };
  for (const auto& [planar, converter] : cases) {
    SCOPED_TRACE(AvPixelFormatName(planar));
    ASSERT_EQ(LayoutForDecoded(planar).format, converter);
    EXPECT_TRUE(LayoutForDecoded(planar).exact);
    const VideoFormat format{converter, 8, 4, Rate{25, 1}, 0, 0, 0};
    FramePtr in = Picture(planar, 8, 4);
    FillTenBit(*in);
    std::vector<uint8_t> frame(static_cast<size_t>(FrameBytes(format)));
    PictureImporter(format).Import(*in, frame.data());
    // The first luma sample sits in the high bits of 16.
    uint16_t first = 0;
    std::memcpy(&first, frame.data(), 2);
    EXPECT_EQ(first, reinterpret_cast<const uint16_t*>(in->data[0])[0] << 6);
    FramePtr out = Picture(planar, 8, 4);
    PictureExporter(format, planar).Export(frame.data(), *out);
    const int chromaRows = planar == AV_PIX_FMT_YUV420P10LE ? 2 : 4;
    for (int p = 0; p < 3; ++p) {
      for (int y = 0; y < (p == 0 ? 4 : chromaRows); ++y) {
        // Eight luma or four chroma samples of two bytes each, so 16 or 8 bytes; the padding after
        // them need not agree between the two pictures.
        const int bytes = (p == 0 ? 8 : 4) * 2;
        EXPECT_EQ(std::memcmp(in->data[p] + in->linesize[p] * y,
                              out->data[p] + out->linesize[p] * y, bytes),
                  0)
            << "plane " << p << " line " << y;
      }
    }
  }
}

// 8-bit pictures whose layout the converter has: each plane's visible bytes land in the frame
// buffer in the layout's own plane order (YV12 keeps V before U), none of the decoder's line
// padding with them, and come back unchanged into a padded picture.
TEST(LibavPictures, EightBitPlanesCopyExactlyBothWays) {
  // The visible part of one plane: its index in the AVFrame, the bytes in a line without padding,
  // and the number of lines.
  struct Rows {
    int plane;
    int bytes;
    int count;
  };
  struct Case {
    AVPixelFormat picture;
    PixelFormat converter;
    std::vector<Rows> buffer;  // in the frame buffer's order
  };
  constexpr int kW = 6, kH = 4;
  // NV12 has a single chroma plane of U and V pairs, so its lines are as long in bytes as the luma
  // lines. The packed 4:2:2 formats take two bytes a pixel, 12 for a line of 6.
  const Case cases[] = {
      {AV_PIX_FMT_YUV420P,
       PixelFormat::kI420,
       {{0, kW, kH}, {1, kW / 2, kH / 2}, {2, kW / 2, kH / 2}}},
      {AV_PIX_FMT_YUVJ420P,
       PixelFormat::kI420,
       {{0, kW, kH}, {1, kW / 2, kH / 2}, {2, kW / 2, kH / 2}}},
      {AV_PIX_FMT_YUV420P,
       PixelFormat::kYv12,
       {{0, kW, kH}, {2, kW / 2, kH / 2}, {1, kW / 2, kH / 2}}},
      {AV_PIX_FMT_NV12, PixelFormat::kNv12, {{0, kW, kH}, {1, kW, kH / 2}}},
      {AV_PIX_FMT_UYVY422, PixelFormat::kUyvy, {{0, 2 * kW, kH}}},
      {AV_PIX_FMT_YUYV422, PixelFormat::kYuy2, {{0, 2 * kW, kH}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AvPixelFormatName(c.picture) + " as " + PixelFormatName(c.converter));
    const VideoFormat format{c.converter, kW, kH, Rate{25, 1}, 0, 0, 0};
    FramePtr in = Picture(c.picture, kW, kH);
    std::vector<uint8_t> expected;
    for (const Rows& rows : c.buffer) {
      // Without padding in the source, the comparison below could not show that the importer
      // leaves it out.
      ASSERT_GT(in->linesize[rows.plane], rows.bytes);  // the picture's lines are padded
      for (int y = 0; y < rows.count; ++y) {
        uint8_t* line = in->data[rows.plane] + in->linesize[rows.plane] * y;
        for (int x = 0; x < in->linesize[rows.plane]; ++x)
          line[x] = static_cast<uint8_t>(rows.plane * 71 + y * 13 + x * 3 + 1);
        expected.insert(expected.end(), line, line + rows.bytes);
      }
    }
    // `frame` is sized from `expected`, so this must hold before the importer writes a whole frame
    // into it.
    ASSERT_EQ(expected.size(), static_cast<size_t>(FrameBytes(format)));
    std::vector<uint8_t> frame(expected.size());
    PictureImporter(format).Import(*in, frame.data());
    EXPECT_EQ(frame, expected);
    FramePtr out = Picture(c.picture, kW, kH);
    // YUVJ420P is FFmpeg's full-range variant of YUV420P with the same planes, so `out` can keep
    // the original format while the exporter is given the one without the alias.
    PictureExporter(format, WithoutRangeAlias(c.picture)).Export(frame.data(), *out);
    for (const Rows& rows : c.buffer) {
      for (int y = 0; y < rows.count; ++y) {
        EXPECT_EQ(std::memcmp(in->data[rows.plane] + in->linesize[rows.plane] * y,
                              out->data[rows.plane] + out->linesize[rows.plane] * y, rows.bytes),
                  0)
            << "plane " << rows.plane << " line " << y;
      }
    }
  }
}

TEST(LibavPictures, Rgb32BuffersAreBottomUp) {
  const VideoFormat format{PixelFormat::kRgb32, 4, 3, Rate{25, 1}, 0, 0, 0};
  FramePtr in = Picture(AV_PIX_FMT_BGRA, 4, 3);
  // Each line is 4 pixels of 4 bytes, filled with its own value: 10, 20 and 30 from top to bottom.
  for (int y = 0; y < 3; ++y) std::memset(in->data[0] + in->linesize[0] * y, 10 * (y + 1), 16);
  std::vector<uint8_t> frame(48);
  PictureImporter(format).Import(*in, frame.data());
  EXPECT_EQ(frame[0], 30);   // the bottom line first
  EXPECT_EQ(frame[32], 10);  // the top line last
  FramePtr out = Picture(AV_PIX_FMT_BGRA, 4, 3);
  PictureExporter(format, AV_PIX_FMT_BGRA).Export(frame.data(), *out);
  // The exporter has to turn the lines over again, so each one is compared at its original
  // position.
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(
        std::memcmp(in->data[0] + in->linesize[0] * y, out->data[0] + out->linesize[0] * y, 16), 0)
        << y;
  }
}

// A picture libswscale cannot convert (here a hardware frame's format) after one it could: an
// error, and the importer is still sound to use and to destroy (libswscale frees its context).
TEST(LibavPictures, APictureThatCannotBeConvertedIsAnError) {
  const VideoFormat format{PixelFormat::kYuy2, 8, 4, Rate{25, 1}, 0, 0, 0};
  PictureImporter importer(format);
  std::vector<uint8_t> frame(static_cast<size_t>(FrameBytes(format)));
  FramePtr good = Picture(AV_PIX_FMT_YUV420P, 8, 4);
  importer.Import(*good, frame.data());
  FramePtr bad = Picture(AV_PIX_FMT_YUV420P, 8, 4);
  // Only the format field changes; the buffers stay those of the YUV420P picture, so no hardware
  // is needed and the frame is freed as usual.
  bad->format = AV_PIX_FMT_VAAPI;
  // The second attempt starts from whatever state the first failure left in the importer.
  for (int attempt = 0; attempt < 2; ++attempt)
    EXPECT_THROW(importer.Import(*bad, frame.data()), MediaError);
  // An exception here would fail the test, so the importer has to recover for a format it handled
  // before.
  importer.Import(*good, frame.data());
}

// The layout for each decoded format, and whether the move is exact; 4:2:0 pictures of an odd
// height keep their layout (their chroma rounded up).
TEST(LibavPictures, LayoutsOfDecodedFormats) {
  struct Case {
    AVPixelFormat decoded;
    int height;
    PixelFormat format;
    bool exact;
  };
  // A move is exact when the samples are only rearranged or shifted, as from planar 4:2:2 to YUY2.
  // The last five rows are not: 4:4:4 has more chroma than a 4:2:2 layout holds, 12-bit samples
  // have more bits than P010 keeps, and GBRP becomes packed RGB.
  const Case cases[] = {
      {AV_PIX_FMT_YUV422P, 48, PixelFormat::kYuy2, true},
      {AV_PIX_FMT_YUYV422, 48, PixelFormat::kYuy2, true},
      {AV_PIX_FMT_UYVY422, 48, PixelFormat::kUyvy, true},
      {AV_PIX_FMT_BGR0, 48, PixelFormat::kRgb32, true},
      {AV_PIX_FMT_P010LE, 48, PixelFormat::kP010, true},
      {AV_PIX_FMT_YUV420P, 48, PixelFormat::kI420, true},
      {AV_PIX_FMT_YUVJ420P, 48, PixelFormat::kI420, true},
      {AV_PIX_FMT_NV12, 48, PixelFormat::kNv12, true},
      {AV_PIX_FMT_YUV420P, 49, PixelFormat::kI420, true},
      {AV_PIX_FMT_NV12, 49, PixelFormat::kNv12, true},
      {AV_PIX_FMT_YUV420P10LE, 49, PixelFormat::kP010, true},
      {AV_PIX_FMT_UYVY422, 49, PixelFormat::kUyvy, true},
      {AV_PIX_FMT_NV21, 48, PixelFormat::kI420, false},
      {AV_PIX_FMT_YUV444P, 48, PixelFormat::kYuy2, false},
      {AV_PIX_FMT_GBRP, 48, PixelFormat::kRgb32, false},
      {AV_PIX_FMT_YUV420P12LE, 48, PixelFormat::kP010, false},
      {AV_PIX_FMT_YUV444P10LE, 48, PixelFormat::kY210, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AvPixelFormatName(c.decoded) + " of " + std::to_string(c.height) + " lines");
    // The lookup takes the pixel format alone, so rows of 48 and 49 lines with the same format
    // expect the same answer.
    EXPECT_EQ(LayoutForDecoded(c.decoded).format, c.format);
    EXPECT_EQ(LayoutForDecoded(c.decoded).exact, c.exact);
  }
}

}  // namespace
