// Block matching between two luma pyramids, coarse to fine.
//
// Blocks are kBlockSize samples square at every level; each is matched by the kWindow-square
// window centred on it. A level's candidates are the zero vector, the coarser level's vectors
// of the block and its neighbours, the previous pair's vector and the other direction's vector
// turned round; the best is refined by a small diamond search, then every block looks at its
// neighbours' choices (a smoothness term pulls towards their median), and at full size the
// vector is refined to a quarter sample. The coarsest level is searched exhaustively.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/interpolation/luma_pyramid.h"
#include "engine/interpolation/pixel_kernels.h"

inline constexpr int kBlockSize = 8;
inline constexpr int kWindow = 16;
inline constexpr int kWindowReach = (kWindow - kBlockSize) / 2;  // window start before the block

// value / 2^shift rounded down (an arithmetic shift), for sample positions and fixed-point
// sums that may be negative.
inline int FloorShift(int value, int shift) { return value >> shift; }

// A block and its four neighbours along the axes, as (dx, dy) steps of the block grid.
inline constexpr int kAround[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};

// A displacement in quarter samples of its level.
struct MotionVector {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const MotionVector& o) const { return x == o.x && y == o.y; }
  bool operator!=(const MotionVector& o) const { return !(*this == o); }
};

// One vector per block of the picture motion is measured from: that picture's block at
// (bx, by) matches the other picture at the block's position plus the vector.
struct MotionField {
  int cols = 0;
  int rows = 0;
  std::vector<MotionVector> vectors;
  std::vector<uint32_t> costs;  // sum of absolute differences of the window at the vector

  void Resize(int c, int r);
  const MotionVector& At(int bx, int by) const { return vectors[by * cols + bx]; }
  // The block holding sample (x, y) of the level, clamped to the grid.
  int BlockIndexAt(int x, int y) const;
};

// Blocks across and down a level of the given size.
int BlockCount(int samples);

struct MotionHints {
  const std::vector<MotionField>* previous = nullptr;  // this direction, previous pair
  const std::vector<MotionField>* opposite = nullptr;  // the other direction, this pair
};

// fields[l] receives level l's vectors from `from` to `to` (pyramids of one geometry).
void EstimateMotion(const LumaPyramid& from, const LumaPyramid& to, const MotionHints& hints,
                    std::vector<MotionField>& fields, BandPool& pool, const PixelKernels& kernels);

// Window sum of absolute differences between `from` at block (bx, by) and `to` displaced by v
// (quarter samples; |v| at most the level's largest motion).
uint32_t WindowSad(const LumaPlane& from, const LumaPlane& to, int bx, int by, MotionVector v,
                   const PixelKernels& kernels);
