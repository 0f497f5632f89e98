// The one acceptance test that both pins apply to a proposed media type.
#pragma once

#include "platform/win32.h"

// True for video of subtype RGB32 (32 bits, BI_RGB), YUY2 (even width), P010 (even width and
// height, only with acceptP010) or Y210 (even width, only with acceptY210) whose picture
// header GetBitmapHeader finds; false otherwise.
bool IsAcceptedVideoType(const AM_MEDIA_TYPE& mt, bool acceptP010, bool acceptY210);
