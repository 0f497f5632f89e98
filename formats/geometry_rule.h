// Frame geometry taken from a media type.
#pragma once

#include "formats/frame_geometry.h"
#include "platform/win32.h"

// The geometry of mt's frames, starting from `current`. With a picture header: width and
// lineWidth = biWidth, height = |biHeight| (INT_MIN gives INT_MIN, the wrapped 32-bit value),
// stride =
// ((biWidth × biBitCount + 31) >> 3) & ~3 in wrapping signed 32-bit arithmetic, bottomUp =
// biHeight > 0. Without one, `current` is kept. Then the YUV subtypes (YUY2, P010, Y210, NV12,
// YV12, IYUV, I420, UYVY) clear bottomUp and layout follows the subtype (kP010, kNV12, kYV12,
// kI420 for IYUV and I420, else kPacked), header or not. Null mt: `current`.
FrameGeometry ApplyGeometryRule(const AM_MEDIA_TYPE* mt, const FrameGeometry& current);

// Bytes a buffer needs for one picture of mt, given bitmapBytes (the platform's GetBitmapSize
// of its picture header): bitmapBytes, raised to the planes' FrameBytes when mt is a planar
// picture whose header's bit count understates them.
uint32_t PictureBufferBytes(const AM_MEDIA_TYPE* mt, uint32_t bitmapBytes);

// The stride and row-order half of ApplyGeometryRule (the output pin's QueryAccept): stride,
// bottomUp, layout and lineWidth (so the plane pitches follow a padded stride) as above;
// width and height stay those of `current`.
FrameGeometry ApplyStrideRule(const AM_MEDIA_TYPE* mt, const FrameGeometry& current);
