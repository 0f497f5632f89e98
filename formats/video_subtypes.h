// The pixel formats' DirectShow subtypes: the GUIDs of the table's rows, the lookup of a row
// by subtype, and the names of the subtypes that the SDK headers lack.
#pragma once

#include <cstddef>

#include "formats/pixel_format.h"
#include "platform/win32.h"

constexpr GUID SubtypeGuid(const SubtypeId& id) {
  return GUID{id.data1,
              id.data2,
              id.data3,
              {id.data4[0], id.data4[1], id.data4[2], id.data4[3], id.data4[4], id.data4[5],
               id.data4[6], id.data4[7]}};
}

// 10-bit 4:2:0 (P010), 10-bit 4:2:2 (Y210) and the I420 spelling of 8-bit planar 4:2:0 with U
// before V (the same layout as MEDIASUBTYPE_IYUV).
inline constexpr GUID MEDIASUBTYPE_P010 = SubtypeGuid(InfoOf(PixelFormat::kP010).subtype);
inline constexpr GUID MEDIASUBTYPE_Y210 = SubtypeGuid(InfoOf(PixelFormat::kY210).subtype);
inline constexpr GUID MEDIASUBTYPE_I420 = SubtypeGuid(InfoOf(PixelFormat::kI420).subtype);

// The row whose subtype (or second subtype) is `subtype`; null for any other.
const PixelFormatInfo* FindPixelFormat(const GUID& subtype);

// The subtypes the decoder-formats setting switches on, in the order the input pin offers
// them (a format's second subtype before its own); null past the last.
const GUID* DecoderSubtypeAt(size_t n);
