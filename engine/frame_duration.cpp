/*
 * Turns a rate into a frame length and compares two rates, keeping no state.
 */
#include "engine/frame_duration.h"

#include <cmath>

#include "engine/wide_time.h"

namespace {

constexpr float kUnitsPerSecond = 10000000.0f;

}  // namespace

int64_t FrameDuration(float fps) { return TruncateToTime(kUnitsPerSecond / fps); }

bool RatesWithinPassThrough(float inputFps, float outputFps) {
  // Two infinite rates differ by NaN, for which > is false, so they pass.
  return !(std::fabs(inputFps - outputFps) > 0.1f);
}
