#include "tools/zmfrc/media/libav/picture_layouts.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "tools/zmfrc/media/media_error.h"
#include "tools/zmfrc/media/row_order.h"

namespace {

constexpr int kScaleFlags = SWS_BICUBIC | SWS_ACCURATE_RND;

// 10-bit samples sit in the low bits of 16 in FFmpeg's planar formats and in the high bits in
// P010 and Y210.
constexpr int kTenBitShift = 6;

uint16_t* Line16(uint8_t* base, ptrdiff_t stride, int y) {
  return reinterpret_cast<uint16_t*>(base + stride * y);
}
const uint16_t* Line16(const uint8_t* base, ptrdiff_t stride, int y) {
  return reinterpret_cast<const uint16_t*>(base + stride * y);
}

// Planar 10-bit 4:2:2 (yuv422p10le) ↔ Y210.
void PlanarToY210(const uint8_t* const planes[], const int strides[], int w, int h, uint8_t* out) {
  for (int y = 0; y < h; ++y) {
    const uint16_t* luma = Line16(planes[0], strides[0], y);
    const uint16_t* u = Line16(planes[1], strides[1], y);
    const uint16_t* v = Line16(planes[2], strides[2], y);
    uint16_t* o = Line16(out, ptrdiff_t{4} * w, y);
    for (int x = 0; x < w / 2; ++x) {
      o[4 * x] = static_cast<uint16_t>(luma[2 * x] << kTenBitShift);
      o[4 * x + 1] = static_cast<uint16_t>(u[x] << kTenBitShift);
      o[4 * x + 2] = static_cast<uint16_t>(luma[2 * x + 1] << kTenBitShift);
      o[4 * x + 3] = static_cast<uint16_t>(v[x] << kTenBitShift);
    }
  }
}
void Y210ToPlanar(const uint8_t* in, int w, int h, uint8_t* const planes[], const int strides[]) {
  for (int y = 0; y < h; ++y) {
    const uint16_t* i = Line16(in, ptrdiff_t{4} * w, y);
    uint16_t* luma = Line16(planes[0], strides[0], y);
    uint16_t* u = Line16(planes[1], strides[1], y);
    uint16_t* v = Line16(planes[2], strides[2], y);
    for (int x = 0; x < w / 2; ++x) {
      luma[2 * x] = i[4 * x] >> kTenBitShift;
      u[x] = i[4 * x + 1] >> kTenBitShift;
      luma[2 * x + 1] = i[4 * x + 2] >> kTenBitShift;
      v[x] = i[4 * x + 3] >> kTenBitShift;
    }
  }
}

// Planar 10-bit 4:2:0 (yuv420p10le) ↔ P010.
void PlanarToP010(const uint8_t* const planes[], const int strides[], int w, int h, uint8_t* out) {
  const ptrdiff_t line = ptrdiff_t{2} * w;
  uint8_t* chroma = out + line * h;
  for (int y = 0; y < h; ++y) {
    const uint16_t* luma = Line16(planes[0], strides[0], y);
    uint16_t* o = Line16(out, line, y);
    for (int x = 0; x < w; ++x) o[x] = static_cast<uint16_t>(luma[x] << kTenBitShift);
  }
  for (int y = 0; y < h / 2; ++y) {
    const uint16_t* u = Line16(planes[1], strides[1], y);
    const uint16_t* v = Line16(planes[2], strides[2], y);
    uint16_t* o = Line16(chroma, line, y);
    for (int x = 0; x < w / 2; ++x) {
      o[2 * x] = static_cast<uint16_t>(u[x] << kTenBitShift);
      o[2 * x + 1] = static_cast<uint16_t>(v[x] << kTenBitShift);
    }
  }
}
void P010ToPlanar(const uint8_t* in, int w, int h, uint8_t* const planes[], const int strides[]) {
  const ptrdiff_t line = ptrdiff_t{2} * w;
  const uint8_t* chroma = in + line * h;
  for (int y = 0; y < h; ++y) {
    const uint16_t* i = Line16(in, line, y);
    uint16_t* luma = Line16(planes[0], strides[0], y);
    for (int x = 0; x < w; ++x) luma[x] = i[x] >> kTenBitShift;
  }
  for (int y = 0; y < h / 2; ++y) {
    const uint16_t* i = Line16(chroma, line, y);
    uint16_t* u = Line16(planes[1], strides[1], y);
    uint16_t* v = Line16(planes[2], strides[2], y);
    for (int x = 0; x < w / 2; ++x) {
      u[x] = i[2 * x] >> kTenBitShift;
      v[x] = i[2 * x + 1] >> kTenBitShift;
    }
  }
}

// The planes of a frame buffer in FFmpeg's terms, top line first (RGB32 buffers are bottom-up).
// The buffer's planes lie back to back at their line bytes (PlaneOffset); FFmpeg numbers
// them in the order its components (Y, U, V) first appear, so YV12's V plane is its data[2].
struct BufferPlanes {
  uint8_t* data[4] = {};
  int stride[4] = {};
};
BufferPlanes PlanesOf(const VideoFormat& f, const uint8_t* buffer) {
  const PixelFormatInfo& info = InfoOf(f.pixelFormat);
  BufferPlanes p;
  auto* base = const_cast<uint8_t*>(buffer);
  int planes = 0;
  bool placed[kMaxFormatPlanes] = {};
  for (int c = 0; c < info.componentCount; ++c) {
    const int plane = info.component[c].plane;
    if (placed[plane]) continue;
    placed[plane] = true;
    p.data[planes] = base + PlaneOffset(info, plane, f.width, f.height);
    p.stride[planes] = static_cast<int>(PlaneLineBytes(info, plane, f.width));
    ++planes;
  }
  if (info.everBottomUp) {
    p.data[0] += static_cast<ptrdiff_t>(p.stride[0]) * (f.height - 1);
    p.stride[0] = -p.stride[0];
  }
  return p;
}

// Makes sws convert as asked, keeping it when it already does. libswscale frees the context it
// is given when it cannot make one for the new conversion, so sws is null after a failure.
void Rescaler(SwsContext*& sws, int srcW, int srcH, AVPixelFormat src, int dstW, int dstH,
              AVPixelFormat dst) {
  sws = sws_getCachedContext(sws, srcW, srcH, src, dstW, dstH, dst, kScaleFlags, nullptr, nullptr,
                             nullptr);
  if (sws == nullptr) {
    throw MediaError("libswscale cannot convert " + std::to_string(srcW) + "x" +
                     std::to_string(srcH) + " " + AvPixelFormatName(src) + " to " +
                     std::to_string(dstW) + "x" + std::to_string(dstH) + " " +
                     AvPixelFormatName(dst));
  }
}

ConverterLayout LayoutOfFormat(AVPixelFormat decoded) {
  const AVPixelFormat twin = WithoutRangeAlias(decoded);
  // One of the converter's own layouts (yuv420p: I420, the table's first row of that name).
  for (const PixelFormatInfo& info : kPixelFormatTable) {
    if (twin == av_get_pix_fmt(info.ffmpegName)) return {info.format, true};
  }
  // The same samples in another arrangement.
  switch (twin) {
    case AV_PIX_FMT_YUV422P:
      return {PixelFormat::kYuy2, true};
    case AV_PIX_FMT_BGR0:
    case AV_PIX_FMT_RGBA:
    case AV_PIX_FMT_RGB0:
    case AV_PIX_FMT_RGB24:
    case AV_PIX_FMT_BGR24:
      return {PixelFormat::kRgb32, true};
    case AV_PIX_FMT_YUV420P10LE:
      return {PixelFormat::kP010, true};
    case AV_PIX_FMT_YUV422P10LE:
      return {PixelFormat::kY210, true};
    default:
      break;
  }
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(decoded);
  if (d == nullptr) return {PixelFormat::kYuy2, false};
  if (d->flags & AV_PIX_FMT_FLAG_RGB) return {PixelFormat::kRgb32, false};
  const bool chroma420 = d->log2_chroma_w == 1 && d->log2_chroma_h == 1;
  if (d->nb_components > 0 && d->comp[0].depth > 8)
    return {chroma420 ? PixelFormat::kP010 : PixelFormat::kY210, false};
  return {chroma420 ? PixelFormat::kI420 : PixelFormat::kYuy2, false};
}

}  // namespace

AVPixelFormat WithoutRangeAlias(AVPixelFormat format) {
  switch (format) {
    case AV_PIX_FMT_YUVJ420P:
      return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
      return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
      return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
      return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
      return AV_PIX_FMT_YUV411P;
    default:
      return format;
  }
}

ConverterLayout LayoutForDecoded(AVPixelFormat decoded, int height) {
  const ConverterLayout layout = LayoutOfFormat(decoded);
  if (height % 2 != 0 && Is420(layout.format)) {
    return {IsTenBit(layout.format) ? PixelFormat::kY210 : PixelFormat::kYuy2, false};
  }
  return layout;
}

AVPixelFormat AvPixelFormatOf(PixelFormat format) {
  return av_get_pix_fmt(InfoOf(format).ffmpegName);  // YV12's planes are swapped in PlanesOf
}

std::string AvPixelFormatName(AVPixelFormat format) {
  const char* name = av_get_pix_fmt_name(format);
  return name ? name : "none";
}

PictureImporter::~PictureImporter() {
  sws_freeContext(sws_);
  av_frame_free(&staging_);
}

void PictureImporter::Import(const AVFrame& picture, uint8_t* frame) {
  const int w = target_.width;
  const int h = target_.height;
  // A full-range alias is read as its twin, so that libswscale keeps the values as they are.
  const AVPixelFormat decoded = WithoutRangeAlias(static_cast<AVPixelFormat>(picture.format));
  const bool sameSize = picture.width == w && picture.height == h;
  const PixelFormat target = target_.pixelFormat;
  if (sameSize && decoded == AvPixelFormatOf(target)) {
    // The same layout: a plain copy (libswscale 6 loses NV12's chroma plane in its own copy).
    BufferPlanes dst = PlanesOf(target_, frame);
    av_image_copy(dst.data, dst.stride, const_cast<const uint8_t**>(picture.data), picture.linesize,
                  decoded, w, h);
    return;
  }
  if (sameSize && target == PixelFormat::kP010 && decoded == AV_PIX_FMT_YUV420P10LE) {
    PlanarToP010(picture.data, picture.linesize, w, h, frame);
    return;
  }
  if (target == PixelFormat::kY210) {
    // libswscale writes no Y210: planar 10-bit 4:2:2 first, then repacked.
    const AVFrame* planar = &picture;
    if (!sameSize || decoded != AV_PIX_FMT_YUV422P10LE) {
      if (staging_ == nullptr) {
        staging_ = av_frame_alloc();
        if (staging_ == nullptr) throw MediaError("out of memory for a picture");
        staging_->format = AV_PIX_FMT_YUV422P10LE;
        staging_->width = w;
        staging_->height = h;
        if (av_frame_get_buffer(staging_, 0) < 0) throw MediaError("out of memory for a picture");
      }
      Rescaler(sws_, picture.width, picture.height, decoded, w, h, AV_PIX_FMT_YUV422P10LE);
      sws_scale(sws_, picture.data, picture.linesize, 0, picture.height, staging_->data,
                staging_->linesize);
      planar = staging_;
    }
    PlanarToY210(planar->data, planar->linesize, w, h, frame);
    return;
  }
  // An RGB32 buffer is scaled into top line first, then turned bottom-up.
  const bool flip = InfoOf(target).everBottomUp;
  BufferPlanes dst = PlanesOf(target_, frame);
  if (flip) {
    dst.data[0] = frame;
    dst.stride[0] = -dst.stride[0];
  }
  Rescaler(sws_, picture.width, picture.height, decoded, w, h, AvPixelFormatOf(target));
  sws_scale(sws_, picture.data, picture.linesize, 0, picture.height, dst.data, dst.stride);
  if (flip) FlipRows(frame, static_cast<size_t>(h), static_cast<size_t>(dst.stride[0]));
}

PictureExporter::PictureExporter(const VideoFormat& source, AVPixelFormat encoderFormat)
    : source_(source), encoderFormat_(encoderFormat) {}

PictureExporter::~PictureExporter() { sws_freeContext(sws_); }

void PictureExporter::Export(const uint8_t* frame, AVFrame& picture) {
  const int w = source_.width;
  const int h = source_.height;
  const bool sameSize = picture.width == w && picture.height == h;
  if (sameSize && source_.pixelFormat == PixelFormat::kY210 &&
      encoderFormat_ == AV_PIX_FMT_YUV422P10LE) {
    Y210ToPlanar(frame, w, h, picture.data, picture.linesize);
    return;
  }
  if (sameSize && source_.pixelFormat == PixelFormat::kP010 &&
      encoderFormat_ == AV_PIX_FMT_YUV420P10LE) {
    P010ToPlanar(frame, w, h, picture.data, picture.linesize);
    return;
  }
  const BufferPlanes src = PlanesOf(source_, frame);
  if (sameSize && AvPixelFormatOf(source_.pixelFormat) == encoderFormat_) {
    av_image_copy(picture.data, picture.linesize, const_cast<const uint8_t**>(src.data), src.stride,
                  encoderFormat_, w, h);
    return;
  }
  Rescaler(sws_, w, h, AvPixelFormatOf(source_.pixelFormat), picture.width, picture.height,
           encoderFormat_);
  sws_scale(sws_, src.data, src.stride, 0, h, picture.data, picture.linesize);
}
