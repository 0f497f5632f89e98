/*
 * Decides whether a media type is acceptable by narrowing in steps: major type, picture header,
 * table row and its switch, then either an exact header match or a chroma-whole size.
 */
#include "formats/video_type_check.h"

#include "formats/bitmap_header.h"

bool IsSwitchedOn(const PixelFormatInfo& info, bool acceptP010, bool acceptY210,
                  bool acceptDecoderFormats) {
  switch (info.switchedOnBy) {
    case FormatSwitch::kNone:
      return true;
    case FormatSwitch::kP010:
      return acceptP010;
    case FormatSwitch::kY210:
      return acceptY210;
    case FormatSwitch::kDecoderFormats:
      return acceptDecoderFormats;
  }
  return false;
}

bool IsAcceptedVideoType(const AM_MEDIA_TYPE& mt, bool acceptP010, bool acceptY210,
                         bool acceptDecoderFormats) {
  if (!IsEqualGUID(mt.majortype, MEDIATYPE_Video)) return false;

  const BITMAPINFOHEADER* header = GetBitmapHeader(&mt);
  if (header == nullptr) return false;
  const BitmapFields bmi = ReadBitmapFields(header);

  const PixelFormatInfo* info = FindPixelFormat(mt.subtype);
  if (info == nullptr || !IsSwitchedOn(*info, acceptP010, acceptY210, acceptDecoderFormats))
    return false;
  // RGB32 is decided here, without a size test; the other rows ignore bit count and compression.
  if (info->headerChecked)
    return bmi.bitCount == info->bitCount && bmi.compression == info->compression;
  // Negative heights work with the mask too: for NV12, -1080 passes and -1081 fails.
  return KeepsChromaWhole(*info, bmi.width, bmi.height);
}
