// How the two pictures of a pair relate as a whole: a change of the whole picture's brightness
// (a fade, a camera's exposure), which matching is to see through, and a scene cut, after which
// nothing of the earlier picture is in the later one.
//
// Both are judged on the coarsest level of the luma pyramids, the same way whatever the mode,
// so that a cut gives the same picture in blend and in motion. A block of that level whose two
// windows spread about their means by less than kCutFlat a sample tells nothing (sky, black);
// another one has no match when its best match within kCutReach samples, in either direction,
// differs by more than kCutSpreadPercent of that spread (what two unrelated windows differ by).
// A pair is a cut when at least kCutTextured percent of its blocks tell something and
// kCutSharePercent of those have no match, or when their residual (their best differences
// against their spread) is at least kCutResidualPercent and kCutJumpPercent of the previous
// pair's: two similar shots match somewhere, but far worse than the pictures of either shot
// match each other.
#pragma once

#include <cstdint>

#include "engine/interpolation/luma_pyramid.h"
#include "engine/interpolation/pixel_kernels.h"

class BandPool;

inline constexpr int kCutFlat = 4;
inline constexpr int kCutTextured = 25;
inline constexpr int kCutSpreadPercent = 40;
inline constexpr int kCutSharePercent = 50;
inline constexpr int kCutJumpPercent = 250;
inline constexpr int kCutResidualPercent = 20;
inline constexpr int kCutReach = 16;

// A map of 8-bit luma levels that brings the later picture's levels to the earlier's: by the
// two pictures' mean and spread, when they differ by more than a picture in motion does.
struct BrightnessMap {
  bool identity = true;
  uint8_t level[256] = {};
};

BrightnessMap MatchBrightness(const LumaPyramid& earlier, const LumaPyramid& later);

// What the cut test found for one pair.
struct CutMeasure {
  int blocks = 0;  // that tell something
  int flat = 0;    // that do not
  int unmatched = 0;
  uint64_t residual = 0;  // Σ of the telling blocks' best differences
  uint64_t spread = 0;    // Σ of their spreads
};

// Measures the pair (pyramids of one geometry, the later one brightness matched).
CutMeasure MeasureCut(const LumaPyramid& earlier, const LumaPyramid& later, BandPool& pool,
                      const PixelKernels& kernels);

// Whether the pair measured is a cut; `previous` is the previous pair's measure of the same
// geometry, or null.
bool IsSceneCut(const CutMeasure& pair, const CutMeasure* previous);
