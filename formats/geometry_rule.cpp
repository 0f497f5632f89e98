#include "formats/geometry_rule.h"

#include "formats/bitmap_header.h"
#include "formats/video_subtypes.h"
#include "formats/video_type_check.h"
#include "formats/wrapping_int.h"

namespace {

// ((width × bitCount + 31) >> 3) & ~3 in wrapping signed 32-bit arithmetic with an arithmetic
// shift: the product and the sum wrap as unsigned, the shift works on the sign-extended value.
int32_t WrappedStride(int32_t width, uint16_t bitCount) {
  const int32_t sum = WrapToInt32(static_cast<uint32_t>(width) * bitCount + 31u);
  const int32_t shifted = sum >= 0 ? sum / 8 : -1 - (-1 - sum) / 8;  // floor(sum / 8)
  return WrapToInt32(static_cast<uint32_t>(shifted) & ~3u);
}

// |height|, with INT_MIN staying INT_MIN (the 32-bit two's-complement result).
int32_t WrappedAbs(int32_t height) {
  return height >= 0 ? height : WrapToInt32(0u - static_cast<uint32_t>(height));
}

// The subtypes whose frames are always top-down, whatever the sign of biHeight.
bool IsYuvSubtype(const GUID& subtype) {
  return IsEqualGUID(subtype, MEDIASUBTYPE_YUY2) || IsEqualGUID(subtype, MEDIASUBTYPE_P010) ||
         IsEqualGUID(subtype, MEDIASUBTYPE_Y210) || IsDecoderSubtype(subtype);
}

PixelLayout LayoutOf(const GUID& subtype) {
  if (IsEqualGUID(subtype, MEDIASUBTYPE_P010)) return PixelLayout::kP010;
  if (IsEqualGUID(subtype, MEDIASUBTYPE_NV12)) return PixelLayout::kNV12;
  if (IsEqualGUID(subtype, MEDIASUBTYPE_YV12)) return PixelLayout::kYV12;
  if (IsEqualGUID(subtype, MEDIASUBTYPE_IYUV) || IsEqualGUID(subtype, MEDIASUBTYPE_I420)) {
    return PixelLayout::kI420;
  }
  return PixelLayout::kPacked;
}

// The subtype half of the rule, applied whether or not a header was found.
void ApplySubtype(const AM_MEDIA_TYPE& mt, FrameGeometry& g) {
  if (IsYuvSubtype(mt.subtype)) g.bottomUp = 0;
  g.layout = LayoutOf(mt.subtype);
}

}  // namespace

FrameGeometry ApplyGeometryRule(const AM_MEDIA_TYPE* mt, const FrameGeometry& current) {
  if (mt == nullptr) return current;
  FrameGeometry g = current;
  if (const BITMAPINFOHEADER* header = GetBitmapHeader(mt)) {
    const BitmapFields bmi = ReadBitmapFields(header);
    g.width = bmi.width;
    g.lineWidth = bmi.width;
    g.height = WrappedAbs(bmi.height);
    g.stride = WrappedStride(bmi.width, bmi.bitCount);
    g.bottomUp = bmi.height > 0 ? 1 : 0;
  }
  ApplySubtype(*mt, g);
  return g;
}

uint32_t PictureBufferBytes(const AM_MEDIA_TYPE* mt, uint32_t bitmapBytes) {
  const FrameGeometry g = ApplyGeometryRule(mt, FrameGeometry{});
  if (!IsPlanar(g.layout) || !DescribesPicture(g)) return bitmapBytes;
  const int64_t planes = FrameBytes(g);
  return planes > int64_t{bitmapBytes} ? static_cast<uint32_t>(planes) : bitmapBytes;
}

FrameGeometry ApplyStrideRule(const AM_MEDIA_TYPE* mt, const FrameGeometry& current) {
  const FrameGeometry full = ApplyGeometryRule(mt, current);
  FrameGeometry g = current;
  g.stride = full.stride;
  g.bottomUp = full.bottomUp;
  g.layout = full.layout;
  g.lineWidth = full.lineWidth;
  return g;
}
