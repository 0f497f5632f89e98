/*
 * Turns a media type's format block into frame duration, rate and default field order.
 * ApplyFrameTimeRule starts from the current timing, overwrites what bounds-checked reads supply,
 * then derives field order and rate from the resulting duration. InterlaceFlagsAtFrameTime stands
 * apart from that path and shares only the frame-time test.
 */
#include "formats/frame_time_rule.h"

#include <cstring>

namespace {

constexpr ULONG kAvgTimePerFrameAt = 40;
constexpr ULONG kInterlaceFlagsAt = 48;  // VIDEOINFOHEADER2 only
constexpr DWORD kIsInterlaced = 1;       // AMINTERLACE_IsInterlaced
constexpr DWORD kField1First = 4;        // AMINTERLACE_Field1First

// Copies sizeof(T) bytes at `at` into value when the block holds them.
template <typename T>
bool ReadBlock(const AM_MEDIA_TYPE& mt, ULONG at, T& value) {
  // Comparing before subtracting keeps the unsigned difference from wrapping: a 50-byte block read
  // at 48 has 2 bytes left, too few for a DWORD. On failure value is untouched, so callers preset
  // it.
  if (mt.pbFormat == nullptr || mt.cbFormat < at || mt.cbFormat - at < sizeof value) return false;
  std::memcpy(&value, mt.pbFormat + at, sizeof value);
  return true;
}

}  // namespace

float RateFromFrameDuration(int64_t frameTime) {
  return frameTime == 0 ? 0.0f : 10000000.0f / static_cast<float>(frameTime);
}

bool IsFieldOneBottomFrameTime(int64_t t) { return t == 166833 || t == 333667 || t == 417188; }

int32_t TopFieldFirst(uint32_t flags, int64_t frameTime) {
  if ((flags & kIsInterlaced) == 0) return 1;
  const bool fieldOneFirst = (flags & kField1First) != 0;
  // The flag and the exception cancel out: 333667 with Field1First set gives 0, with it clear 1.
  return fieldOneFirst != IsFieldOneBottomFrameTime(frameTime) ? 1 : 0;
}

uint32_t InterlaceFlagsAtFrameTime(uint32_t flags, int64_t from, int64_t to) {
  if ((flags & kIsInterlaced) == 0 ||
      IsFieldOneBottomFrameTime(from) == IsFieldOneBottomFrameTime(to))
    return flags;
  return flags ^ kField1First;
}

InputFrameTiming ApplyFrameTimeRule(const AM_MEDIA_TYPE* mt, const InputFrameTiming& current) {
  if (mt == nullptr) return current;
  InputFrameTiming timing = current;
  if (IsEqualGUID(mt->formattype, FORMAT_VideoInfo)) {
    ReadBlock(*mt, kAvgTimePerFrameAt, timing.frameTime);
    timing.defaultFieldOrder = 1;
  } else if (IsEqualGUID(mt->formattype, FORMAT_VideoInfo2)) {
    ReadBlock(*mt, kAvgTimePerFrameAt, timing.frameTime);
    DWORD flags = 0;
    ReadBlock(*mt, kInterlaceFlagsAt, flags);
    // Needs the duration read above; a block too short for flags leaves them 0, hence top first.
    timing.defaultFieldOrder = TopFieldFirst(flags, timing.frameTime);
  } else {
    timing.defaultFieldOrder = 1;
  }
  // A zero duration is stored, yet the previous fps stays.
  if (timing.frameTime != 0) timing.fps = RateFromFrameDuration(timing.frameTime);
  return timing;
}
