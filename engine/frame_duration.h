// Frame durations and rates in single precision, and the pass-through rate test.
#pragma once

#include <cstdint>

// 10,000,000.0f / fps in single precision, truncated toward zero to 100 ns units (29.97 gives
// 333667). A NaN quotient gives 0; quotients beyond the int64 range saturate (fps 0 gives
// INT64_MAX). A rate above 10,000,000 gives 0: callers treat a duration <= 0 as unusable.
int64_t FrameDuration(float fps);

// The pass-through test: |inputFps - outputFps| <= 0.1f in single precision; NaN counts as within.
bool RatesWithinPassThrough(float inputFps, float outputFps);

// The input rate of a stream: the forced rate when it is above 0, else the format's.
inline float EffectiveInputFramerate(float forcedFps, float formatFps) {
  return forcedFps > 0.0f ? forcedFps : formatFps;
}
