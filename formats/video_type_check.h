// The one acceptance test that both pins apply to a proposed media type.
#pragma once

#include "formats/video_subtypes.h"
#include "platform/win32.h"

// True when info's format is let in by the settings: always, or by the one that switches it
// on (acceptP010, acceptY210, acceptDecoderFormats).
bool IsSwitchedOn(const PixelFormatInfo& info, bool acceptP010, bool acceptY210,
                  bool acceptDecoderFormats);

// True for video of a subtype of the pixel format table that is switched on (IsSwitchedOn:
// RGB32 and YUY2 always, P010 only with acceptP010, Y210 only with acceptY210, NV12, YV12,
// IYUV, I420 and UYVY only with acceptDecoderFormats), whose picture header GetBitmapHeader
// finds, with a width (4:2:2 and 4:2:0) and height (4:2:0) that keep its chroma whole; false
// otherwise. Bit count and compression are tested for RGB32 only (32 bits, BI_RGB); a YUV
// picture is top-down whatever the sign of biHeight (the geometry rule).
bool IsAcceptedVideoType(const AM_MEDIA_TYPE& mt, bool acceptP010, bool acceptY210,
                         bool acceptDecoderFormats = false);
