// Frame geometry taken from a media type.
#pragma once

#include "formats/frame_geometry.h"
#include "platform/win32.h"

// The geometry of mt's frames, starting from `current`. With a picture header: width and
// lineWidth = biWidth, height = |biHeight| (INT_MIN gives INT_MIN, the wrapped 32-bit value),
// stride =
// ((biWidth × biBitCount + 31) >> 3) & ~3 in wrapping signed 32-bit arithmetic (a biBitCount
// of 0 counts as the subtype's own: 32 for RGB32 and Y210, 24 for P010, 16 for YUY2 and UYVY,
// 12 for the 8-bit 4:2:0 subtypes), bottomUp =
// biHeight > 0. Without one, `current` is kept. Then the YUV subtypes (YUY2, P010, Y210, NV12,
// YV12, IYUV, I420, UYVY) clear bottomUp and layout follows the subtype (kP010, kNV12, kYV12,
// kI420 for IYUV and I420, else kPacked), header or not. Null mt: `current`.
FrameGeometry ApplyGeometryRule(const AM_MEDIA_TYPE* mt, const FrameGeometry& current);

// Bytes a buffer needs for one picture of mt, given bitmapBytes (the platform's GetBitmapSize
// of its picture header): bitmapBytes, raised to the geometry's FrameBytes when mt describes
// a picture whose header's bit count understates it (a planar picture counted at fewer bits,
// a bit count of 0).
uint32_t PictureBufferBytes(const AM_MEDIA_TYPE* mt, uint32_t bitmapBytes);

// True when pictures of `output` can hold the frames of `input` as the copies write them:
// the same subtype (so the same layout), both with a picture header describing a picture,
// and a line at least as long (lineWidth and stride: a padded stride is fine) and at least as
// many lines (a taller surface is fine) as the input's. The row order may differ.
bool HoldsInputPictures(const AM_MEDIA_TYPE& output, const AM_MEDIA_TYPE& input);
