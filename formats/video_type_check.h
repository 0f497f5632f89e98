// The one acceptance test that both pins apply to a proposed media type.
#pragma once

#include "formats/video_subtypes.h"
#include "platform/win32.h"

// True for video of subtype RGB32 (32 bits, BI_RGB), YUY2 (even width), P010 (even width and
// height, only with acceptP010), Y210 (even width, only with acceptY210), and, only with
// acceptDecoderFormats, the 8-bit 4:2:0 subtypes NV12, YV12, IYUV and I420 (even width and
// height) and UYVY (even width), whose picture header GetBitmapHeader finds; false
// otherwise. Bit counts are tested for RGB32 only; a YUV picture is top-down whatever the
// sign of biHeight (the geometry rule).
// The subtypes that acceptDecoderFormats switches on, in the order the input pin proposes
// them.
inline const GUID* const kDecoderSubtypes[] = {&MEDIASUBTYPE_NV12, &MEDIASUBTYPE_YV12,
                                               &MEDIASUBTYPE_IYUV, &MEDIASUBTYPE_I420,
                                               &MEDIASUBTYPE_UYVY};
bool IsDecoderSubtype(const GUID& subtype);

bool IsAcceptedVideoType(const AM_MEDIA_TYPE& mt, bool acceptP010, bool acceptY210,
                         bool acceptDecoderFormats = false);
