// Validation of the filter's settings, as plain functions of the values.
#pragma once

#include "include/ZMFramerateConverterModes.h"

// Highest rate the output grid can run: above it a frame lasts less than 100 ns.
inline constexpr float kMaxRunnableFramerate = 10000000.0f;

// A frame rate taken by SetOutputFramerate and SetInputFramerate: above 0 (NaN fails).
inline bool IsAcceptedFramerate(float fRate) { return fRate > 0.0f; }

// A combination mode: one of ZMCombineMode.
inline bool IsAcceptedCombineMode(int nMode) {
  return nMode == ZMCOMBINE_Field || nMode == ZMCOMBINE_Progressive;
}

// A stored rate that Load may hand to the engine: above 0 and a frame of at least 100 ns.
inline bool IsLoadableFramerate(float fRate) {
  return fRate > 0.0f && fRate <= kMaxRunnableFramerate;
}
