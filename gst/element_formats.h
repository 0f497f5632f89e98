// The raw video formats the element takes, how the engine names each, and the sizes it
// accepts.
#pragma once

#include <gst/video/video.h>

#include <string>

#include "engine/interpolation/interpolation_picture.h"
#include "formats/pixel_format.h"

// The caps formats, in the order the element prefers them.
#define ZM_GST_FORMATS "{ BGRx, BGRA, YUY2, UYVY, NV12, YV12, I420, P010_10LE, Y210 }"

// A caps format and the pixel format of the same bytes (formats/pixel_format.h has its planes
// and subsampling).
struct ElementFormat {
  GstVideoFormat format;
  PixelFormat picture;
};

// The entry of `format`, or null for a format the element does not take.
const ElementFormat* FindElementFormat(GstVideoFormat format);

// Why the element cannot convert video of `info` (a sentence for the error message), or an
// empty string when it can: a format it does not take, a width or height that the format's
// chroma does not divide, fields in separate buffers, or a picture larger than the engine's
// buffers describe.
std::string RefusalOf(const GstVideoInfo& info);

// The engine's layout of a mapped frame: its format, size and each plane's pitch.
PictureLayout LayoutOfFrame(const ElementFormat& format, const GstVideoFrame& frame);
