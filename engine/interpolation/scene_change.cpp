#include "engine/interpolation/scene_change.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/interpolation/band_pool.h"
#include "engine/interpolation/motion_search.h"

namespace {

// A brightness change is followed when the blocks' mean levels moved by at least
// kBrightnessStep levels at the median, and at least kBrightnessAgreePercent of them the same
// way (content moving across the picture moves the blocks' means both ways).
constexpr int kBrightnessStep = 2;
constexpr int kBrightnessAgreePercent = 75;
// Spreads of a picture below this (mean levels from the mean) are too flat to scale by.
constexpr double kFlatSpread = 2.0;

int JudgedLevel(const LumaPyramid& pyramid) { return pyramid.Levels() - 1; }

// Sum of absolute differences of the window of block (bx, by) from its mean.
uint32_t WindowSpread(const LumaPlane& plane, int bx, int by, const PixelKernels& kernels) {
  const uint8_t* window = plane.At(bx * kBlockSize - kWindowReach, by * kBlockSize - kWindowReach);
  // Differences against a line repeated down the window (pitch 0): first of zeros, giving the
  // sum, then of the mean.
  uint8_t line[kWindow] = {};
  const uint32_t sum = kernels.sad16(window, plane.Pitch(), line, 0);
  std::memset(line, static_cast<int>((sum + kWindow * kWindow / 2) / (kWindow * kWindow)),
              sizeof line);
  return kernels.sad16(window, plane.Pitch(), line, 0);
}

// Mean of the block's own samples (not its window's).
int BlockMean(const LumaPlane& plane, int bx, int by) {
  const int x0 = bx * kBlockSize;
  const int y0 = by * kBlockSize;
  const int x1 = std::min(plane.Width(), x0 + kBlockSize);
  const int y1 = std::min(plane.Height(), y0 + kBlockSize);
  int sum = 0;
  for (int y = y0; y < y1; ++y) {
    const uint8_t* row = plane.At(0, y);
    for (int x = x0; x < x1; ++x) sum += row[x];
  }
  const int count = (x1 - x0) * (y1 - y0);
  return (sum + count / 2) / count;
}

struct Levels {
  double mean = 0;
  double spread = 0;  // mean absolute deviation
};

Levels LevelsOf(const LumaPlane& plane) {
  int64_t histogram[256] = {};
  for (int y = 0; y < plane.Height(); ++y) {
    const uint8_t* row = plane.At(0, y);
    for (int x = 0; x < plane.Width(); ++x) ++histogram[row[x]];
  }
  const double count = static_cast<double>(plane.Width()) * plane.Height();
  Levels l;
  for (int v = 0; v < 256; ++v) l.mean += v * static_cast<double>(histogram[v]);
  l.mean /= count;
  for (int v = 0; v < 256; ++v) l.spread += std::abs(v - l.mean) * histogram[v];
  l.spread /= count;
  return l;
}

}  // namespace

BrightnessMap MatchBrightness(const LumaPyramid& earlier, const LumaPyramid& later) {
  BrightnessMap map;
  const LumaPlane& a = earlier.Level(JudgedLevel(earlier));
  const LumaPlane& b = later.Level(JudgedLevel(later));
  std::vector<int> moves;
  for (int by = 0; by < BlockCount(a.Height()); ++by) {
    for (int bx = 0; bx < BlockCount(a.Width()); ++bx)
      moves.push_back(BlockMean(b, bx, by) - BlockMean(a, bx, by));
  }
  std::nth_element(moves.begin(), moves.begin() + moves.size() / 2, moves.end());
  const int median = moves[moves.size() / 2];
  if (std::abs(median) < kBrightnessStep) return map;
  const auto agree =
      std::count_if(moves.begin(), moves.end(), [&](int m) { return median > 0 ? m > 0 : m < 0; });
  if (agree * 100 < static_cast<int64_t>(moves.size()) * kBrightnessAgreePercent) return map;
  const Levels from = LevelsOf(b);
  const Levels to = LevelsOf(a);
  const double gain = from.spread < kFlatSpread || to.spread < kFlatSpread
                          ? 1.0
                          : std::clamp(to.spread / from.spread, 0.25, 4.0);
  map.identity = false;
  for (int v = 0; v < 256; ++v) {
    const long mapped = std::lround(to.mean + (v - from.mean) * gain);
    map.level[v] = static_cast<uint8_t>(std::clamp(mapped, 0L, 255L));
  }
  return map;
}

CutMeasure MeasureCut(const LumaPyramid& earlier, const LumaPyramid& later, BandPool& pool,
                      const PixelKernels& kernels) {
  const int level = JudgedLevel(earlier);
  const LumaPlane& a = earlier.Level(level);
  const LumaPlane& b = later.Level(level);
  const int cols = BlockCount(a.Width());
  const int rows = BlockCount(a.Height());
  const int reachX = std::min(kCutReach, a.Width());
  const int reachY = std::min(kCutReach, a.Height());
  struct Block {
    uint32_t best = 0;
    uint32_t spread = 0;
  };
  std::vector<Block> blocks(static_cast<size_t>(cols) * rows);
  pool.Run(rows, [&](int by) {
    for (int bx = 0; bx < cols; ++bx) {
      // Every whole sample within reach, then the half samples around the best (a shift of
      // half a sample of this level leaves fine detail unmatched at every whole one).
      auto bestOf = [&](const LumaPlane& from, const LumaPlane& to) {
        uint32_t best = UINT32_MAX;
        MotionVector at{};
        for (int dy = -reachY; dy <= reachY; ++dy) {
          for (int dx = -reachX; dx <= reachX; ++dx) {
            const MotionVector v{dx * 4, dy * 4};
            const uint32_t sad = WindowSad(from, to, bx, by, v, kernels);
            if (sad < best) {
              best = sad;
              at = v;
            }
          }
        }
        for (int dy = -2; dy <= 2; dy += 2) {
          for (int dx = -2; dx <= 2; dx += 2) {
            const MotionVector v{std::clamp(at.x + dx, -reachX * 4, reachX * 4),
                                 std::clamp(at.y + dy, -reachY * 4, reachY * 4)};
            best = std::min(best, WindowSad(from, to, bx, by, v, kernels));
          }
        }
        return best;
      };
      Block& block = blocks[static_cast<size_t>(by) * cols + bx];
      block.best = std::min(bestOf(a, b), bestOf(b, a));
      block.spread = WindowSpread(a, bx, by, kernels) + WindowSpread(b, bx, by, kernels);
    }
  });
  CutMeasure m;
  for (const Block& block : blocks) {
    if (block.spread < kCutFlat * kWindow * kWindow) continue;
    ++m.blocks;
    m.unmatched += block.best * 100 > block.spread * static_cast<uint64_t>(kCutSpreadPercent);
    m.residual += block.best;
    m.spread += block.spread;
  }
  m.flat = static_cast<int>(blocks.size()) - m.blocks;
  return m;
}

bool IsSceneCut(const CutMeasure& pair, const CutMeasure* previous) {
  // Mostly flat pictures (a fade from or to black) tell nothing.
  if (pair.blocks * 100 < (pair.blocks + pair.flat) * kCutTextured) return false;
  if (pair.unmatched * 100 >= pair.blocks * kCutSharePercent) return true;
  if (previous == nullptr || previous->blocks == 0) return false;
  const bool poor = pair.residual * 100 >= pair.spread * kCutResidualPercent;
  const bool jump =
      pair.residual * previous->spread * 100 >= kCutJumpPercent * previous->residual * pair.spread;
  return poor && jump;
}
