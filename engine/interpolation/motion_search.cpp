#include "engine/interpolation/motion_search.h"

#include <algorithm>
#include <cstdlib>

#include "engine/interpolation/band_pool.h"

namespace {

// Cost of one quarter sample away from the predicted vector, per axis.
constexpr uint32_t kSmoothness = 4;
// Reach of the exhaustive search at the coarsest level, in its samples.
constexpr int kCoarseReach = 16;
constexpr int kBlockRowsPerBand = 4;
constexpr int kMaxDiamondSteps = 16;

int FloorShift(int value, int shift) { return value >> shift; }  // arithmetic: rounds down

int Median3(int a, int b, int c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

// Search state of one level.
class LevelSearch {
 public:
  LevelSearch(const LumaPlane& from, const LumaPlane& to, int level, const PixelKernels& kernels)
      : m_from(from), m_to(to), m_kernels(kernels), m_limit((kMaxMotion >> level) * 4) {}

  MotionVector Clamp(MotionVector v) const {
    return MotionVector{std::clamp(v.x, -m_limit, m_limit), std::clamp(v.y, -m_limit, m_limit)};
  }

  // With smoothness 0 the window difference alone decides (fractional steps, where a smooth
  // picture's differences are too small to outweigh the pull towards the neighbours).
  uint32_t Cost(int bx, int by, MotionVector v, MotionVector predicted, uint32_t smoothness,
                uint32_t* sad) const {
    *sad = WindowSad(m_from, m_to, bx, by, v, m_kernels);
    return *sad + smoothness * static_cast<uint32_t>(std::abs(v.x - predicted.x) +
                                                     std::abs(v.y - predicted.y));
  }

  // Keeps the cheaper of the best so far and v.
  void Try(int bx, int by, MotionVector v, MotionVector predicted, MotionVector& best,
           uint32_t& bestCost, uint32_t& bestSad, uint32_t smoothness = kSmoothness) const {
    v = Clamp(v);
    uint32_t sad = 0;
    const uint32_t cost = Cost(bx, by, v, predicted, smoothness, &sad);
    if (cost < bestCost) {
      best = v;
      bestCost = cost;
      bestSad = sad;
    }
  }

  // Steps of `step` quarter samples to the cheapest of the four neighbours while one is cheaper;
  // with `diagonals`, the eight neighbours once.
  void Refine(int bx, int by, int step, bool diagonals, MotionVector predicted, MotionVector& best,
              uint32_t& bestCost, uint32_t& bestSad, uint32_t smoothness = kSmoothness) const {
    static constexpr int kCross[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    static constexpr int kRing[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                        {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
    if (diagonals) {
      const MotionVector centre = best;
      for (const auto& d : kRing) {
        Try(bx, by, MotionVector{centre.x + d[0] * step, centre.y + d[1] * step}, predicted, best,
            bestCost, bestSad, smoothness);
      }
      return;
    }
    for (int n = 0; n < kMaxDiamondSteps; ++n) {
      const MotionVector centre = best;
      for (const auto& d : kCross) {
        Try(bx, by, MotionVector{centre.x + d[0] * step, centre.y + d[1] * step}, predicted, best,
            bestCost, bestSad, smoothness);
      }
      if (best == centre) return;
    }
  }

  int Limit() const { return m_limit; }
  int Width() const { return m_from.Width(); }
  int Height() const { return m_from.Height(); }

 private:
  const LumaPlane& m_from;
  const LumaPlane& m_to;
  const PixelKernels& m_kernels;
  int m_limit;
};

MotionVector Scaled(MotionVector v, int factor) { return MotionVector{v.x * factor, v.y * factor}; }

// The vector of the field's block (bx, by) clamped to its grid, or zero for an empty field.
MotionVector VectorNear(const MotionField& field, int bx, int by) {
  if (field.cols == 0) return MotionVector{};
  return field.At(std::clamp(bx, 0, field.cols - 1), std::clamp(by, 0, field.rows - 1));
}

bool SameGrid(const std::vector<MotionField>* fields, size_t level, const MotionField& field) {
  return fields != nullptr && level < fields->size() && (*fields)[level].cols == field.cols &&
         (*fields)[level].rows == field.rows;
}

void RunByBlockRows(BandPool& pool, int rows, const std::function<void(int)>& row) {
  const int bands = (rows + kBlockRowsPerBand - 1) / kBlockRowsPerBand;
  pool.Run(bands, [&](int band) {
    const int end = std::min(rows, (band + 1) * kBlockRowsPerBand);
    for (int by = band * kBlockRowsPerBand; by < end; ++by) row(by);
  });
}

// First pass of one level: every block on its own, from the coarser level and the hints.
void FirstPass(const LevelSearch& search, const MotionField* coarser,
               const MotionField* previous, const MotionField* opposite, bool coarsest,
               MotionField& field, BandPool& pool) {
  RunByBlockRows(pool, field.rows, [&](int by) {
    for (int bx = 0; bx < field.cols; ++bx) {
      const MotionVector predicted =
          coarser != nullptr ? Scaled(VectorNear(*coarser, bx / 2, by / 2), 2) : MotionVector{};
      MotionVector best{};
      uint32_t bestCost = UINT32_MAX;
      uint32_t bestSad = 0;
      search.Try(bx, by, MotionVector{}, predicted, best, bestCost, bestSad);
      if (coarser != nullptr) {
        static constexpr int kAround[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (const auto& d : kAround) {
          const MotionVector v = Scaled(VectorNear(*coarser, bx / 2 + d[0], by / 2 + d[1]), 2);
          search.Try(bx, by, v, predicted, best, bestCost, bestSad);
        }
      }
      if (previous != nullptr) search.Try(bx, by, previous->At(bx, by), predicted, best, bestCost, bestSad);
      if (opposite != nullptr) {
        const MotionVector back = opposite->At(bx, by);
        search.Try(bx, by, MotionVector{-back.x, -back.y}, predicted, best, bestCost, bestSad);
      }
      if (coarsest) {
        // No further than the picture's size.
        const int reachX = std::min({search.Limit() / 4, kCoarseReach, search.Width()});
        const int reachY = std::min({search.Limit() / 4, kCoarseReach, search.Height()});
        for (int dy = -reachY; dy <= reachY; ++dy) {
          for (int dx = -reachX; dx <= reachX; ++dx) {
            search.Try(bx, by, MotionVector{dx * 4, dy * 4}, predicted, best, bestCost, bestSad);
          }
        }
      }
      search.Refine(bx, by, 4, false, predicted, best, bestCost, bestSad);
      const int i = by * field.cols + bx;
      field.vectors[i] = best;
      field.costs[i] = bestSad;
    }
  });
}

// Second pass: each block takes the best of its own and its neighbours' first choices, pulled
// towards their median; at full size then refined to a quarter sample.
void NeighbourPass(const LevelSearch& search, bool fullSize, const MotionField& first,
                   MotionField& field, BandPool& pool) {
  RunByBlockRows(pool, field.rows, [&](int by) {
    for (int bx = 0; bx < field.cols; ++bx) {
      const MotionVector left = VectorNear(first, bx - 1, by);
      const MotionVector right = VectorNear(first, bx + 1, by);
      const MotionVector up = VectorNear(first, bx, by - 1);
      const MotionVector down = VectorNear(first, bx, by + 1);
      const MotionVector own = first.At(bx, by);
      const MotionVector predicted{Median3(left.x, right.x, Median3(up.x, down.x, own.x)),
                                   Median3(left.y, right.y, Median3(up.y, down.y, own.y))};
      MotionVector best{};
      uint32_t bestCost = UINT32_MAX;
      uint32_t bestSad = 0;
      search.Try(bx, by, own, predicted, best, bestCost, bestSad);
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          if (dx != 0 || dy != 0) {
            search.Try(bx, by, VectorNear(first, bx + dx, by + dy), predicted, best, bestCost, bestSad);
          }
        }
      }
      search.Refine(bx, by, 4, false, predicted, best, bestCost, bestSad);
      if (fullSize) {
        bestCost = bestSad;
        search.Refine(bx, by, 2, false, predicted, best, bestCost, bestSad, 0);
        search.Refine(bx, by, 2, true, predicted, best, bestCost, bestSad, 0);
        search.Refine(bx, by, 1, true, predicted, best, bestCost, bestSad, 0);
      }
      const int i = by * field.cols + bx;
      field.vectors[i] = best;
      field.costs[i] = bestSad;
    }
  });
}

}  // namespace

void MotionField::Resize(int c, int r) {
  cols = c;
  rows = r;
  vectors.assign(static_cast<size_t>(c) * r, MotionVector{});
  costs.assign(static_cast<size_t>(c) * r, 0);
}

int MotionField::BlockIndexAt(int x, int y) const {
  const int bx = std::clamp(FloorShift(x, 3), 0, cols - 1);
  const int by = std::clamp(FloorShift(y, 3), 0, rows - 1);
  return by * cols + bx;
}

int BlockCount(int samples) { return (samples + kBlockSize - 1) / kBlockSize; }

uint32_t WindowSad(const LumaPlane& from, const LumaPlane& to, int bx, int by, MotionVector v,
                   const PixelKernels& kernels) {
  const int x0 = bx * kBlockSize - kWindowReach;
  const int y0 = by * kBlockSize - kWindowReach;
  const int tx = x0 * 4 + v.x;
  const int ty = y0 * 4 + v.y;
  const uint8_t* target = to.At(FloorShift(tx, 2), FloorShift(ty, 2));
  const int fx = (tx & 3) * 4;
  const int fy = (ty & 3) * 4;
  if (fx == 0 && fy == 0) return kernels.sad16(from.At(x0, y0), from.Pitch(), target, to.Pitch());
  alignas(16) uint8_t window[kWindow * kWindow];
  kernels.bilinear16(target, to.Pitch(), fx, fy, window);
  return kernels.sad16(from.At(x0, y0), from.Pitch(), window, kWindow);
}

void EstimateMotion(const LumaPyramid& from, const LumaPyramid& to, const MotionHints& hints,
                    std::vector<MotionField>& fields, BandPool& pool, const PixelKernels& kernels) {
  const int levels = from.Levels();
  fields.resize(static_cast<size_t>(levels));
  MotionField first;
  for (int level = levels - 1; level >= 0; --level) {
    const LumaPlane& a = from.Level(level);
    const LumaPlane& b = to.Level(level);
    MotionField& field = fields[static_cast<size_t>(level)];
    field.Resize(BlockCount(a.Width()), BlockCount(a.Height()));
    first.Resize(field.cols, field.rows);
    const size_t l = static_cast<size_t>(level);
    const MotionField* previous = SameGrid(hints.previous, l, field) ? &(*hints.previous)[l] : nullptr;
    const MotionField* opposite = SameGrid(hints.opposite, l, field) ? &(*hints.opposite)[l] : nullptr;
    const MotionField* coarser = level + 1 < levels ? &fields[l + 1] : nullptr;
    const LevelSearch search(a, b, level, kernels);
    FirstPass(search, coarser, previous, opposite, coarser == nullptr, first, pool);
    NeighbourPass(search, level == 0, first, field, pool);
  }
}
