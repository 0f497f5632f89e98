#include "formats/video_type_check.h"

#include "formats/bitmap_header.h"
#include "formats/video_subtypes.h"

namespace {

bool IsEven(int32_t value) { return (value & 1) == 0; }

}  // namespace

HRESULT CheckVideoType(const AM_MEDIA_TYPE* mt, bool acceptP010, bool acceptY210) {
  if (mt == nullptr) return E_POINTER;
  if (!IsEqualGUID(mt->majortype, MEDIATYPE_Video)) return VFW_E_TYPE_NOT_ACCEPTED;

  const BITMAPINFOHEADER* header = GetBitmapHeader(mt);
  if (header == nullptr) return VFW_E_TYPE_NOT_ACCEPTED;
  const BitmapFields bmi = ReadBitmapFields(header);

  bool accepted = false;
  if (IsEqualGUID(mt->subtype, MEDIASUBTYPE_RGB32)) {
    accepted = bmi.bitCount == 32 && bmi.compression == BI_RGB;
  } else if (IsEqualGUID(mt->subtype, MEDIASUBTYPE_YUY2)) {
    accepted = IsEven(bmi.width);
  } else if (IsEqualGUID(mt->subtype, MEDIASUBTYPE_P010) && acceptP010) {
    accepted = IsEven(bmi.width) && IsEven(bmi.height);
  } else if (IsEqualGUID(mt->subtype, MEDIASUBTYPE_Y210) && acceptY210) {
    accepted = IsEven(bmi.width);
  }
  return accepted ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}
