// Validation of the filter's settings, as plain functions of the values.
#pragma once

#include "include/ZMFramerateConverterModes.h"

// Highest rate the output grid can run: above it a frame lasts less than 100 ns.
inline constexpr float kMaxRunnableFramerate = 10000000.0f;

// An output frame rate, as SetOutputFramerate takes it and Load reads it: one the output grid
// can run, above 0 (NaN and -inf fail) with a frame of at least 100 ns (+inf and rates above
// 10,000,000 fail), so that whatever is saved can be loaded again.
inline bool IsRunnableFramerate(float fRate) {
  return fRate > 0.0f && fRate <= kMaxRunnableFramerate;
}

// A forced input rate, as SetInputFramerate takes it: above 0 (NaN fails). It only decides
// between pass-through and conversion, so any positive rate is meaningful.
inline bool IsAcceptedFramerate(float fRate) { return fRate > 0.0f; }

// A combination mode: one of ZMCombineMode.
inline bool IsAcceptedCombineMode(int nMode) {
  return nMode == ZMCOMBINE_Field || nMode == ZMCOMBINE_Progressive;
}

// A frame interpolation: one of ZMInterpolation.
inline bool IsAcceptedInterpolation(int nInterpolation) {
  return nInterpolation == ZMINTERPOLATE_None || nInterpolation == ZMINTERPOLATE_Blend ||
         nInterpolation == ZMINTERPOLATE_Motion;
}
