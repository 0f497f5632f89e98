/*
 * Finds the pixel format row for a subtype GUID by linear search, and serves the decoder-switched
 * subtypes by index from a list built on first use.
 */
#include "formats/video_subtypes.h"

#include <vector>

const PixelFormatInfo* FindPixelFormat(const GUID& subtype) {
  for (const PixelFormatInfo& info : kPixelFormatTable) {
    if (IsEqualGUID(subtype, SubtypeGuid(info.subtype))) return &info;
    if (info.otherFourcc != 0 && IsEqualGUID(subtype, SubtypeGuid(FourccSubtype(info.otherFourcc))))
      return &info;
  }
  return nullptr;
}

namespace {

std::vector<GUID> DecoderSubtypes() {
  std::vector<GUID> subtypes;
  for (int rank = 1; rank <= kPixelFormatCount; ++rank) {
    for (const PixelFormatInfo& info : kPixelFormatTable) {
      // Ranks 1 to 4 yield NV12, YV12, IYUV, I420, UYVY; a rank outside 1..kPixelFormatCount would
      // never be listed.
      if (info.switchedOnBy != FormatSwitch::kDecoderFormats || info.offerRank != rank) continue;
      if (info.otherFourcc != 0) subtypes.push_back(SubtypeGuid(FourccSubtype(info.otherFourcc)));
      subtypes.push_back(SubtypeGuid(info.subtype));
    }
  }
  return subtypes;
}

}  // namespace

const GUID* DecoderSubtypeAt(size_t n) {
  // Never modified once built, so pointers into it stay valid between calls.
  static const std::vector<GUID> subtypes = DecoderSubtypes();
  return n < subtypes.size() ? &subtypes[n] : nullptr;
}
