/*
 * Ties GStreamer's raw video formats to the engine's pixel formats through one constant table.
 * Looking a format up there decides whether it is taken at all; the refusal check starts from that
 * lookup and goes on to size, interlacing and byte count. Once a frame is mapped, its real strides
 * are turned into the layout the engine works with.
 */
#include "gst/element_formats.h"

#include "formats/frame_geometry.h"

namespace {

// BGRx and BGRA share one pixel format, so the table can be searched by caps format but not
// uniquely by picture.
constexpr ElementFormat kFormats[] = {
    {GST_VIDEO_FORMAT_BGRx, PixelFormat::kRgb32}, {GST_VIDEO_FORMAT_BGRA, PixelFormat::kRgb32},
    {GST_VIDEO_FORMAT_YUY2, PixelFormat::kYuy2},  {GST_VIDEO_FORMAT_UYVY, PixelFormat::kUyvy},
    {GST_VIDEO_FORMAT_NV12, PixelFormat::kNv12},  {GST_VIDEO_FORMAT_YV12, PixelFormat::kYv12},
    {GST_VIDEO_FORMAT_I420, PixelFormat::kI420},  {GST_VIDEO_FORMAT_P010_10LE, PixelFormat::kP010},
    {GST_VIDEO_FORMAT_Y210, PixelFormat::kY210},
};

}  // namespace

const ElementFormat* FindElementFormat(GstVideoFormat format) {
  for (const ElementFormat& entry : kFormats) {
    if (entry.format == format) return &entry;
  }
  return nullptr;
}

std::string RefusalOf(const GstVideoInfo& info) {
  const ElementFormat* format = FindElementFormat(GST_VIDEO_INFO_FORMAT(&info));
  const std::string name = gst_video_format_to_string(GST_VIDEO_INFO_FORMAT(&info));
  // Has to come before the chroma checks, which read the entry.
  if (format == nullptr) return "the format " + name + " is not one the converter takes";
  const int width = GST_VIDEO_INFO_WIDTH(&info);
  const int height = GST_VIDEO_INFO_HEIGHT(&info);
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  // Chroma shared by pairs of pixels or of lines needs whole pairs.
  const PixelFormatInfo& pixels = InfoOf(format->picture);
  // For example, I420 at 641x480 is refused here, and at 640x481 by the height check below.
  if (pixels.chromaShiftX > 0 && width % 2 != 0) {
    return name + " needs an even width, not " + size;
  }
  if (pixels.chromaShiftY > 0 && height % 2 != 0) {
    return name + " needs an even height, not " + size;
  }
  if (GST_VIDEO_INFO_INTERLACE_MODE(&info) == GST_VIDEO_INTERLACE_MODE_ALTERNATE ||
      GST_VIDEO_INFO_INTERLACE_MODE(&info) == GST_VIDEO_INTERLACE_MODE_FIELDS) {
    return "fields in separate buffers are not taken: weave them into frames first";
  }
  if (GST_VIDEO_INFO_SIZE(&info) > static_cast<gsize>(kMaxBufferBytes)) {
    return "a picture of " + size + " is larger than the converter's buffers";
  }
  return std::string();
}

PictureLayout LayoutOfFrame(const ElementFormat& format, const GstVideoFrame& frame) {
  PictureLayout layout;
  layout.format = format.picture;
  layout.width = GST_VIDEO_FRAME_WIDTH(&frame);
  layout.height = GST_VIDEO_FRAME_HEIGHT(&frame);
  // Strides come from the mapped frame because a buffer may carry its own, different from those
  // its caps imply.
  for (int p = 0; p < PlaneCount(format.picture) && p < kMaxPlanes; ++p) {
    layout.pitch[p] = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, p);
  }
  return layout;
}
