// How pictures and field orders move between FFmpeg's terms and the converter's.
#include <gtest/gtest.h>

#include <cstring>

extern "C" {
#include <libavutil/frame.h>
}

#include "tools/zmfrc/media/libav/picture_layouts.h"
#include "tools/zmfrc/media/media_error.h"

namespace {

using namespace interlace;

// FFmpeg's top and bottom field first in DirectShow's numbering, both ways.
TEST(LibavFieldOrder, Field1IsTheTopFieldAtPalRatesAndTheBottomFieldAtNtscRates) {
  struct Case {
    Rate rate;
    FieldOrder order;
    bool field1First;
  };
  const Case cases[] = {
      {{25, 1}, FieldOrder::kTopFirst, true},         {{25, 1}, FieldOrder::kBottomFirst, false},
      {{50, 1}, FieldOrder::kTopFirst, true},         {{30, 1}, FieldOrder::kTopFirst, true},
      {{30000, 1001}, FieldOrder::kTopFirst, false},  {{30000, 1001}, FieldOrder::kBottomFirst, true},
      {{60000, 1001}, FieldOrder::kBottomFirst, true}, {{2997, 100}, FieldOrder::kBottomFirst, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FormatRate(c.rate) + (c.order == FieldOrder::kTopFirst ? " top first" : " bottom first"));
    const uint32_t flags = InterlaceFlagsFor(c.order, c.rate);
    EXPECT_EQ((flags & kField1First) != 0, c.field1First);
    EXPECT_EQ(flags & ~kField1First, kIsInterlaced | kFieldPatBothRegular | kDisplayModeBobOrWeave);
    EXPECT_EQ(FieldOrderOf(flags, c.rate), c.order);
  }
  EXPECT_EQ(InterlaceFlagsFor(FieldOrder::kProgressive, Rate{25, 1}), 0u);
  EXPECT_EQ(FieldOrderOf(0, Rate{25, 1}), FieldOrder::kProgressive);
}

struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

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
  const int chromaRows = f.format == AV_PIX_FMT_YUV420P10LE ? f.height / 2 : f.height;
  for (int p = 0; p < 3; ++p) {
    for (int y = 0; y < (p == 0 ? f.height : chromaRows); ++y) {
      auto* line = reinterpret_cast<uint16_t*>(f.data[p] + f.linesize[p] * y);
      for (int x = 0; x < f.linesize[p] / 2; ++x) line[x] = static_cast<uint16_t>((p * 300 + y * 37 + x * 5) & 0x3FF);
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
        const int bytes = (p == 0 ? 8 : 4) * 2;
        EXPECT_EQ(std::memcmp(in->data[p] + in->linesize[p] * y, out->data[p] + out->linesize[p] * y, bytes), 0)
            << "plane " << p << " line " << y;
      }
    }
  }
}

TEST(LibavPictures, Rgb32BuffersAreBottomUp) {
  const VideoFormat format{PixelFormat::kRgb32, 4, 3, Rate{25, 1}, 0, 0, 0};
  FramePtr in = Picture(AV_PIX_FMT_BGRA, 4, 3);
  for (int y = 0; y < 3; ++y) std::memset(in->data[0] + in->linesize[0] * y, 10 * (y + 1), 16);
  std::vector<uint8_t> frame(48);
  PictureImporter(format).Import(*in, frame.data());
  EXPECT_EQ(frame[0], 30);   // the bottom line first
  EXPECT_EQ(frame[32], 10);  // the top line last
  FramePtr out = Picture(AV_PIX_FMT_BGRA, 4, 3);
  PictureExporter(format, AV_PIX_FMT_BGRA).Export(frame.data(), *out);
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(std::memcmp(in->data[0] + in->linesize[0] * y, out->data[0] + out->linesize[0] * y, 16), 0) << y;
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
  bad->format = AV_PIX_FMT_VAAPI;
  for (int attempt = 0; attempt < 2; ++attempt) EXPECT_THROW(importer.Import(*bad, frame.data()), MediaError);
  importer.Import(*good, frame.data());
}

TEST(LibavPictures, LayoutsOfDecodedFormats) {
  struct Case {
    AVPixelFormat decoded;
    PixelFormat format;
    bool exact;
  };
  const Case cases[] = {
      {AV_PIX_FMT_YUV422P, PixelFormat::kYuy2, true},      {AV_PIX_FMT_YUYV422, PixelFormat::kYuy2, true},
      {AV_PIX_FMT_UYVY422, PixelFormat::kUyvy, true},      {AV_PIX_FMT_BGR0, PixelFormat::kRgb32, true},
      {AV_PIX_FMT_P010LE, PixelFormat::kP010, true},       {AV_PIX_FMT_YUV420P, PixelFormat::kI420, true},
      {AV_PIX_FMT_YUVJ420P, PixelFormat::kI420, true},     {AV_PIX_FMT_NV12, PixelFormat::kNv12, true},
      {AV_PIX_FMT_NV21, PixelFormat::kI420, false},        {AV_PIX_FMT_YUV444P, PixelFormat::kYuy2, false},
      {AV_PIX_FMT_GBRP, PixelFormat::kRgb32, false},       {AV_PIX_FMT_YUV420P12LE, PixelFormat::kP010, false},
      {AV_PIX_FMT_YUV444P10LE, PixelFormat::kY210, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AvPixelFormatName(c.decoded));
    EXPECT_EQ(LayoutForDecoded(c.decoded).format, c.format);
    EXPECT_EQ(LayoutForDecoded(c.decoded).exact, c.exact);
  }
}

}  // namespace
