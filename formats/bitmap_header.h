// Where the picture header sits inside a video format block.
#pragma once

#include <cstdint>

#include "platform/win32.h"

// The picture header fields that the format layer reads, copied out of the block.
struct BitmapFields {
  int32_t width = 0;         // biWidth
  int32_t height = 0;        // biHeight (negative: top-down)
  uint16_t bitCount = 0;     // biBitCount
  uint32_t compression = 0;  // biCompression
};

// The BITMAPINFOHEADER at byte 48 of a FORMAT_VideoInfo block of at least 88 bytes, or at
// byte 72 of a FORMAT_VideoInfo2 block of at least 112 bytes; null otherwise (null mt, no
// pbFormat, other format types). The header may be unaligned: read it with ReadBitmapFields.
const BITMAPINFOHEADER* GetBitmapHeader(const AM_MEDIA_TYPE* mt);

// Precondition: header is non-null and 40 bytes are readable there (as GetBitmapHeader gives).
// Copies the four fields out byte-wise, so any alignment is fine.
BitmapFields ReadBitmapFields(const BITMAPINFOHEADER* header);
