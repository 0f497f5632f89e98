/*
 * Updates the input timing from a media type, starting from the current values, so that whatever
 * the block does not supply stays as it was.
 */
#include "formats/frame_time_rule.h"

#include <cstring>

namespace {

constexpr ULONG kAvgTimePerFrameAt = 40;
constexpr ULONG kInterlaceFlagsAt = 48;      // VIDEOINFOHEADER2 only
constexpr DWORD kInterlacedField1First = 5;  // AMINTERLACE_IsInterlaced | AMINTERLACE_Field1First

// Copies sizeof(T) bytes at `at` into value when the block holds them.
template <typename T>
bool ReadBlock(const AM_MEDIA_TYPE& mt, ULONG at, T& value) {
  // The first size test keeps the unsigned subtraction from wrapping. With at = 48 and cbFormat =
  // 50, 2 bytes remain, too few for a DWORD, and value stays untouched.
  if (mt.pbFormat == nullptr || mt.cbFormat < at || mt.cbFormat - at < sizeof value) return false;
  std::memcpy(&value, mt.pbFormat + at, sizeof value);
  return true;
}

}  // namespace

bool IsFieldOneBottomFrameTime(int64_t t) { return t == 166833 || t == 333667 || t == 417188; }

InputFrameTiming ApplyFrameTimeRule(const AM_MEDIA_TYPE* mt, const InputFrameTiming& current) {
  if (mt == nullptr) return current;
  InputFrameTiming timing = current;
  if (IsEqualGUID(mt->formattype, FORMAT_VideoInfo)) {
    ReadBlock(*mt, kAvgTimePerFrameAt, timing.frameTime);
  } else if (IsEqualGUID(mt->formattype, FORMAT_VideoInfo2)) {
    ReadBlock(*mt, kAvgTimePerFrameAt, timing.frameTime);
    DWORD flags = 0;
    // Needs the frame time read just above; both flag bits must be set.
    if (ReadBlock(*mt, kInterlaceFlagsAt, flags) &&
        (flags & kInterlacedField1First) == kInterlacedField1First &&
        IsFieldOneBottomFrameTime(timing.frameTime)) {
      timing.defaultFieldOrder = 0;
    }
  }
  // Avoids dividing by zero: a frame time of 0 keeps the earlier fps, while 400000 gives 25.
  if (timing.frameTime != 0) {
    timing.fps = 10000000.0f / static_cast<float>(timing.frameTime);
  }
  return timing;
}
