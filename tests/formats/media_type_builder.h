// Byte images of video media types for the format-layer tests.
#pragma once

#include <cstring>
#include <memory>

#include "formats/video_subtypes.h"
#include "platform/win32.h"

// A media type with its own exactly sized format block (AddressSanitizer sees any read past it).
class TestMediaType {
 public:
  // A block of `cbFormat` zero bytes; the picture header (if it fits) at 48 or 72.
  TestMediaType(const GUID& subtype, const GUID& formattype, ULONG cbFormat)
      : block_(new BYTE[cbFormat > 0 ? cbFormat : 1]()) {
    mt_ = AM_MEDIA_TYPE{};
    mt_.majortype = MEDIATYPE_Video;
    mt_.subtype = subtype;
    mt_.formattype = formattype;
    mt_.cbFormat = cbFormat;
    mt_.pbFormat = block_.get();
  }

  // The usual block of each format type: 88 bytes for VIDEOINFOHEADER, 112 for VIDEOINFOHEADER2.
  static ULONG FullSize(const GUID& formattype) {
    return IsEqualGUID(formattype, FORMAT_VideoInfo2) ? 112 : 88;
  }

  TestMediaType& Picture(int32_t width, int32_t height, uint16_t bitCount,
                         uint32_t compression = 0) {
    const ULONG at = IsEqualGUID(mt_.formattype, FORMAT_VideoInfo2) ? 72 : 48;
    Put(at + 4, width);
    Put(at + 8, height);
    Put(at + 14, bitCount);
    Put(at + 16, compression);
    return *this;
  }

  TestMediaType& FrameTime(int64_t t) { return Put(40, t); }
  TestMediaType& InterlaceFlags(uint32_t flags) { return Put(48, flags); }

  // Writes a value at byte `at` of the block when it fits there.
  template <typename T>
  TestMediaType& Put(ULONG at, T value) {
    if (at + sizeof value <= mt_.cbFormat) std::memcpy(block_.get() + at, &value, sizeof value);
    return *this;
  }

  AM_MEDIA_TYPE* get() { return &mt_; }

 private:
  std::unique_ptr<BYTE[]> block_;
  AM_MEDIA_TYPE mt_;
};
