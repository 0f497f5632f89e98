#include "formats/geometry_rule.h"

#include "formats/bitmap_header.h"
#include "formats/video_subtypes.h"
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

// Bits per pixel of the table's subtypes, all planes counted (the bit count a picture header
// gives them); 0 for any other subtype.
uint16_t SubtypeBitCount(const GUID& subtype) {
  const PixelFormatInfo* info = FindPixelFormat(subtype);
  return info != nullptr ? info->bitCount : 0;
}

// The subtype half of the rule, applied whether or not a header was found: the table's
// subtypes that are never bottom-up (the YUV ones) clear bottomUp, and the layout is the
// subtype's (kPacked for any subtype outside the table).
void ApplySubtype(const AM_MEDIA_TYPE& mt, FrameGeometry& g) {
  const PixelFormatInfo* info = FindPixelFormat(mt.subtype);
  if (info != nullptr && !info->everBottomUp) g.bottomUp = 0;
  g.layout = info != nullptr ? info->layout : PixelLayout::kPacked;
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
