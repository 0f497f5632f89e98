#include "tools/zmfrc/media/libav/picture_layouts.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "tools/zmfrc/media/component_planes.h"
#include "tools/zmfrc/media/media_error.h"
#include "tools/zmfrc/media/row_order.h"

namespace {

// Import and Export share these flags, so both directions resample and round alike.
constexpr int kScaleFlags = SWS_BICUBIC | SWS_ACCURATE_RND;

// FFmpeg's planar pictures as component planes (Y, U, V): how its planar 10-bit formats reach
// P010 and Y210, which libswscale does not write (10-bit samples sit in the low bits of 16 in
// FFmpeg's planar formats and in the high bits in P010 and Y210).
// FFmpeg's planar format of the same sampling and depth as a 10-bit format (yuv420p10le for
// P010, yuv422p10le for Y210); AV_PIX_FMT_NONE for the 8-bit ones.
AVPixelFormat WidePlanarTwin(PixelFormat format) {
  const PixelFormatInfo& info = InfoOf(format);
  if (info.sampleBytes != 2 || info.everBottomUp) return AV_PIX_FMT_NONE;
  const char* sampling = info.chromaShiftY == 1 ? "420" : info.chromaShiftX == 1 ? "422" : "444";
  return av_get_pix_fmt(
      ("yuv" + std::string(sampling) + "p" + std::to_string(info.depth) + "le").c_str());
}

ComponentPlanes PlanesOfPicture(const AVFrame& picture) {
  ComponentPlanes planes;
  for (int c = 0; c < 3; ++c) {
    planes.data[c] = picture.data[c];
    planes.stride[c] = picture.linesize[c];
  }
  return planes;
}

// The planes of a frame buffer in FFmpeg's terms, top line first (RGB32 buffers are bottom-up).
// The buffer's planes lie back to back at their line bytes (PlaneOffset); FFmpeg numbers
// them in the order its components (Y, U, V) first appear, so YV12's V plane is its data[2].
struct BufferPlanes {
  // Planes a layout does not use stay null with a stride of 0.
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

ConverterLayout LayoutForDecoded(AVPixelFormat decoded) { return LayoutOfFormat(decoded); }

ChromaSiting SitingOf(AVChromaLocation location) {
  switch (location) {
    case AVCHROMA_LOC_LEFT:
      return ChromaSiting::kLeft;
    case AVCHROMA_LOC_TOPLEFT:
      return ChromaSiting::kTopLeft;
    default:
      return ChromaSiting::kCentre;
  }
}

AVChromaLocation ChromaLocationOf(ChromaSiting siting) {
  switch (siting) {
    case ChromaSiting::kLeft:
      return AVCHROMA_LOC_LEFT;
    case ChromaSiting::kTopLeft:
      return AVCHROMA_LOC_TOPLEFT;
    case ChromaSiting::kCentre:
      break;
  }
  return AVCHROMA_LOC_CENTER;
}

ColourRange RangeOf(AVColorRange range, AVPixelFormat format) {
  if (range == AVCOL_RANGE_JPEG || WithoutRangeAlias(format) != format) return ColourRange::kFull;
  return range == AVCOL_RANGE_MPEG ? ColourRange::kLimited : ColourRange::kUnknown;
}

AVColorRange ColorRangeOf(ColourRange range) {
  switch (range) {
    case ColourRange::kFull:
      return AVCOL_RANGE_JPEG;
    case ColourRange::kLimited:
      return AVCOL_RANGE_MPEG;
    case ColourRange::kUnknown:
      break;
  }
  return AVCOL_RANGE_UNSPECIFIED;
}

AVPixelFormat AvPixelFormatOf(PixelFormat format) {
  return av_get_pix_fmt(InfoOf(format).ffmpegName);  // YV12's planes are swapped in PlanesOf
}

std::string AvPixelFormatName(AVPixelFormat format) {
  const char* name = av_get_pix_fmt_name(format);
  // FFmpeg returns null for a format it does not know, and a std::string must not be built from
  // null.
  return name ? name : "none";
}

PictureImporter::~PictureImporter() {
  // Both calls accept null, so an importer that never scaled or staged anything is destroyed the
  // same way.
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
  // A 10-bit format comes from its planar twin by repacking; libswscale goes to the twin first
  // when it does not write the format itself (Y210).
  const AVPixelFormat twin = WidePlanarTwin(target);
  const bool fromTwin = twin != AV_PIX_FMT_NONE && sameSize && decoded == twin;
  if (fromTwin ||
      (twin != AV_PIX_FMT_NONE && sws_isSupportedOutput(AvPixelFormatOf(target)) == 0)) {
    const AVFrame* planar = &picture;
    if (!fromTwin) {
      if (staging_ == nullptr) {
        staging_ = av_frame_alloc();
        if (staging_ == nullptr) throw MediaError("out of memory for a picture");
        staging_->format = twin;
        staging_->width = w;
        staging_->height = h;
        if (av_frame_get_buffer(staging_, 0) < 0) throw MediaError("out of memory for a picture");
      }
      Rescaler(sws_, picture.width, picture.height, decoded, w, h, twin);
      sws_scale(sws_, picture.data, picture.linesize, 0, picture.height, staging_->data,
                staging_->linesize);
      planar = staging_;
    }
    ComponentPlanesToFrame(target, w, h, PlanesOfPicture(*planar), frame);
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
  if (sameSize && encoderFormat_ == WidePlanarTwin(source_.pixelFormat)) {
    FrameToComponentPlanes(source_.pixelFormat, w, h, frame, PlanesOfPicture(picture));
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
