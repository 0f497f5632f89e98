// The one acceptance test that both pins apply to a proposed media type.
#pragma once

#include "platform/win32.h"

// True for video of subtype RGB32 (32 bits, BI_RGB), YUY2 (even width), P010 (even width and
// height, only with acceptP010), Y210 (even width, only with acceptY210), and, only with
// acceptDecoderFormats, the 8-bit 4:2:0 subtypes NV12, YV12, IYUV and I420 (even width and
// height) and UYVY (even width), whose picture header GetBitmapHeader finds; false
// otherwise. Bit counts are tested for RGB32 only; a YUV picture is top-down whatever the
// sign of biHeight (the geometry rule).
bool IsAcceptedVideoType(const AM_MEDIA_TYPE& mt, bool acceptP010, bool acceptY210,
                         bool acceptDecoderFormats = false);
