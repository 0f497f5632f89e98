// Exact time arithmetic for the engine's sources: 128-bit sums and products of 64-bit times,
// narrowed back with saturation.
#pragma once

#include <cmath>
#include <cstdint>

using WideTime = __int128;

inline int64_t SaturateTime(WideTime v) {
  if (v > INT64_MAX) return INT64_MAX;
  if (v < INT64_MIN) return INT64_MIN;
  return static_cast<int64_t>(v);
}

inline uint64_t SaturateCount(WideTime v) {
  if (v < 0) return 0;
  if (v > static_cast<WideTime>(UINT64_MAX)) return UINT64_MAX;
  return static_cast<uint64_t>(v);
}

// Truncation toward zero of a floating value to a time, saturating where the int64 range
// ends; NaN gives 0 (a float widens to double exactly).
inline int64_t TruncateToTime(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kLimit = 9223372036854775808.0;  // 2^63, exactly representable
  if (value >= kLimit) return INT64_MAX;
  if (value <= -kLimit) return INT64_MIN;
  return static_cast<int64_t>(value);
}
