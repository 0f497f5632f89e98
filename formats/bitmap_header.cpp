/*
 * Locates the picture header inside a video format block and copies single fields out of it.
 * GetBitmapHeader can give null, which callers must test for, since ReadBitmapFields does not. The
 * pointer leads into the type's own block and is valid only as long as that block.
 */
#include "formats/bitmap_header.h"

#include <cstring>

namespace {

// Offsets of the picture header and the smallest accepted block of each format type.
constexpr ULONG kVideoInfoHeaderAt = 48;
// 48 + 40: the whole 40-byte header must fit, as with 72 + 40 = 112 below.
constexpr ULONG kVideoInfoMinBytes = 88;
constexpr ULONG kVideoInfo2HeaderAt = 72;
constexpr ULONG kVideoInfo2MinBytes = 112;

// Offsets of the fields read inside the picture header.
constexpr size_t kWidthAt = 4;
constexpr size_t kHeightAt = 8;
constexpr size_t kBitCountAt = 14;
constexpr size_t kCompressionAt = 16;

template <typename T>
T ReadField(const BYTE* base, size_t at) {
  T value;
  // A cast pointer would need an aligned address, which the block does not promise.
  std::memcpy(&value, base + at, sizeof value);
  return value;
}

}  // namespace

const BITMAPINFOHEADER* GetBitmapHeader(const AM_MEDIA_TYPE* mt) {
  if (mt == nullptr || mt->pbFormat == nullptr) return nullptr;
  if (IsEqualGUID(mt->formattype, FORMAT_VideoInfo) && mt->cbFormat >= kVideoInfoMinBytes) {
    return reinterpret_cast<const BITMAPINFOHEADER*>(mt->pbFormat + kVideoInfoHeaderAt);
  }
  if (IsEqualGUID(mt->formattype, FORMAT_VideoInfo2) && mt->cbFormat >= kVideoInfo2MinBytes) {
    return reinterpret_cast<const BITMAPINFOHEADER*>(mt->pbFormat + kVideoInfo2HeaderAt);
  }
  return nullptr;
}

BitmapFields ReadBitmapFields(const BITMAPINFOHEADER* header) {
  const BYTE* base = reinterpret_cast<const BYTE*>(header);
  BitmapFields fields;
  fields.width = ReadField<int32_t>(base, kWidthAt);
  fields.height = ReadField<int32_t>(base, kHeightAt);
  fields.bitCount = ReadField<uint16_t>(base, kBitCountAt);
  fields.compression = ReadField<uint32_t>(base, kCompressionAt);
  return fields;
}
