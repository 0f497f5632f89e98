#include "formats/video_type_check.h"

#include "formats/bitmap_header.h"
#include "formats/video_subtypes.h"

namespace {

bool IsEven(int32_t value) { return (value & 1) == 0; }

bool Is420Subtype(const GUID& subtype) {
  return IsEqualGUID(subtype, MEDIASUBTYPE_NV12) || IsEqualGUID(subtype, MEDIASUBTYPE_YV12) ||
         IsEqualGUID(subtype, MEDIASUBTYPE_IYUV) || IsEqualGUID(subtype, MEDIASUBTYPE_I420);
}

}  // namespace

bool IsAcceptedVideoType(const AM_MEDIA_TYPE& mt, bool acceptP010, bool acceptY210,
                         bool acceptDecoderFormats) {
  if (!IsEqualGUID(mt.majortype, MEDIATYPE_Video)) return false;

  const BITMAPINFOHEADER* header = GetBitmapHeader(&mt);
  if (header == nullptr) return false;
  const BitmapFields bmi = ReadBitmapFields(header);

  if (IsEqualGUID(mt.subtype, MEDIASUBTYPE_RGB32)) return bmi.bitCount == 32 && bmi.compression == BI_RGB;
  if (IsEqualGUID(mt.subtype, MEDIASUBTYPE_YUY2)) return IsEven(bmi.width);
  if (IsEqualGUID(mt.subtype, MEDIASUBTYPE_P010)) return acceptP010 && IsEven(bmi.width) && IsEven(bmi.height);
  if (IsEqualGUID(mt.subtype, MEDIASUBTYPE_Y210)) return acceptY210 && IsEven(bmi.width);
  if (Is420Subtype(mt.subtype)) return acceptDecoderFormats && IsEven(bmi.width) && IsEven(bmi.height);
  if (IsEqualGUID(mt.subtype, MEDIASUBTYPE_UYVY)) return acceptDecoderFormats && IsEven(bmi.width);
  return false;
}
