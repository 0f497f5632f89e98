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

// Bits per pixel of each accepted subtype's frames, all planes counted (the bit count a
// picture header gives them). 0 for subtypes not accepted.
uint16_t SubtypeBitCount(const GUID& subtype) {
  if (IsEqualGUID(subtype, MEDIASUBTYPE_RGB32) || IsEqualGUID(subtype, MEDIASUBTYPE_Y210))
    return 32;
  if (IsEqualGUID(subtype, MEDIASUBTYPE_P010)) return 24;
  if (IsEqualGUID(subtype, MEDIASUBTYPE_YUY2) || IsEqualGUID(subtype, MEDIASUBTYPE_UYVY)) return 16;
  if (IsDecoderSubtype(subtype)) return 12;
  return 0;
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
    // A header without a bit count (some decoders leave it 0) describes frames of the
    // subtype's own: a stride of 0 would give empty buffers and copies of nothing.
    const uint16_t bitCount = bmi.bitCount != 0 ? bmi.bitCount : SubtypeBitCount(mt->subtype);
    g.stride = WrappedStride(bmi.width, bitCount);
    g.bottomUp = bmi.height > 0 ? 1 : 0;
  }
  ApplySubtype(*mt, g);
  return g;
}

uint32_t PictureBufferBytes(const AM_MEDIA_TYPE* mt, uint32_t bitmapBytes) {
  const FrameGeometry g = ApplyGeometryRule(mt, FrameGeometry{});
  if (!DescribesPicture(g)) return bitmapBytes;
  const int64_t frame = FrameBytes(g);
  return frame > int64_t{bitmapBytes} ? static_cast<uint32_t>(frame) : bitmapBytes;
}

bool HoldsInputPictures(const AM_MEDIA_TYPE& output, const AM_MEDIA_TYPE& input) {
  if (!IsEqualGUID(output.subtype, input.subtype)) return false;
  if (GetBitmapHeader(&output) == nullptr || GetBitmapHeader(&input) == nullptr) return false;
  const FrameGeometry out = ApplyGeometryRule(&output, FrameGeometry{});
  const FrameGeometry in = ApplyGeometryRule(&input, FrameGeometry{});
  if (!DescribesPicture(out) || !DescribesPicture(in)) return false;
  return out.layout == in.layout && out.lineWidth >= in.lineWidth && out.stride >= in.stride &&
         out.height >= in.height;
}
