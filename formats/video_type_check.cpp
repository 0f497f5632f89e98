/*
 * Sorts a proposed type by major type, then picture header, then subtype; the first subtype that
 * matches decides the answer, and one that matches none is refused.
 */
#include "formats/video_type_check.h"

#include "formats/bitmap_header.h"

namespace {

// Holds for negative values too, so a top-down height passes like its positive twin: -48 & 1 is 0,
// -47 & 1 is 1. Zero counts as even.
bool IsEven(int32_t value) { return (value & 1) == 0; }

}  // namespace

bool IsDecoderSubtype(const GUID& subtype) {
  for (const GUID* decoder : kDecoderSubtypes) {
    if (IsEqualGUID(subtype, *decoder)) return true;
  }
  return false;
}

bool IsAcceptedVideoType(const AM_MEDIA_TYPE& mt, bool acceptP010, bool acceptY210,
                         bool acceptDecoderFormats) {
  if (!IsEqualGUID(mt.majortype, MEDIATYPE_Video)) return false;

  const BITMAPINFOHEADER* header = GetBitmapHeader(&mt);
  if (header == nullptr) return false;
  const BitmapFields bmi = ReadBitmapFields(header);

  if (IsEqualGUID(mt.subtype, MEDIASUBTYPE_RGB32))
    return bmi.bitCount == 32 && bmi.compression == BI_RGB;
  if (IsEqualGUID(mt.subtype, MEDIASUBTYPE_YUY2)) return IsEven(bmi.width);
  if (IsEqualGUID(mt.subtype, MEDIASUBTYPE_P010))
    return acceptP010 && IsEven(bmi.width) && IsEven(bmi.height);
  if (IsEqualGUID(mt.subtype, MEDIASUBTYPE_Y210)) return acceptY210 && IsEven(bmi.width);
  // RGB24, for example, is refused here whatever the switches say; past this line the subtype is
  // one of kDecoderSubtypes.
  if (!IsDecoderSubtype(mt.subtype) || !acceptDecoderFormats) return false;
  // UYVY is 4:2:2; the others are 4:2:0, subsampled in both directions.
  return IsEven(bmi.width) && (IsEqualGUID(mt.subtype, MEDIASUBTYPE_UYVY) || IsEven(bmi.height));
}
