#include "engine/interpolation/motion_search.h"

#include <algorithm>
#include <cstdlib>

#include "engine/interpolation/band_pool.h"

namespace {

// Cost of one quarter sample away from the predicted vector, per axis.
constexpr uint32_t kSmoothness = 4;
// Reach of the exhaustive search at the coarsest level, in its samples.
constexpr int kCoarseReach = 16;
constexpr int kBlockRowsPerBand = 1;
constexpr int kMaxDiamondSteps = 16;

int Median3(int a, int b, int c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

// What one level searches in: the two planes and the largest vector.
struct LevelSearch {
  LevelSearch(const LumaPlane& f, const LumaPlane& t, int level, const PixelKernels& k)
      : from(f), to(t), kernels(k), limit((kMaxMotion >> level) * 4) {}

  const LumaPlane& from;
  const LumaPlane& to;
  const PixelKernels& kernels;
  int limit;  // quarter samples along each axis
};

// The search of one block: the best vector so far and the ones already compared.
class BlockSearch {
 public:
  BlockSearch(const LevelSearch& level, int bx, int by, MotionVector predicted)
      : m_level(level), m_bx(bx), m_by(by), m_predicted(predicted) {}

  // Keeps the cheaper of the best so far and v: its window difference plus, with smoothness,
  // kSmoothness a quarter sample away from the predicted vector. With smoothness, v is first
  // rounded to whole samples (windows compared without interpolation); the final refinement
  // alone looks between samples, by the difference alone (a smooth picture's differences there
  // are too small to outweigh the pull towards the neighbours).
  void Try(MotionVector v, bool smoothness = true) {
    if (smoothness) v = MotionVector{(v.x + 2) & ~3, (v.y + 2) & ~3};
    v = MotionVector{std::clamp(v.x, -m_level.limit, m_level.limit),
                     std::clamp(v.y, -m_level.limit, m_level.limit)};
    for (int i = 0; i < m_triedCount; ++i) {
      if (m_tried[i] == v) {
        m_lastSad = UINT32_MAX;
        return;
      }
    }
    if (m_triedCount < kRemembered) m_tried[m_triedCount++] = v;
    const uint32_t sad = WindowSad(m_level.from, m_level.to, m_bx, m_by, v, m_level.kernels);
    m_lastSad = sad;
    const uint32_t pull = smoothness
                              ? kSmoothness * static_cast<uint32_t>(std::abs(v.x - m_predicted.x) +
                                                                    std::abs(v.y - m_predicted.y))
                              : 0;
    if (sad + pull < m_bestCost) {
      m_best = v;
      m_bestCost = sad + pull;
      m_bestSad = sad;
    }
  }

  // Steps of `step` quarter samples to the cheapest of the four neighbours while one is cheaper.
  void Descend(int step) {
    static constexpr int kCross[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int n = 0; n < kMaxDiamondSteps; ++n) {
      const MotionVector centre = m_best;
      for (const auto& d : kCross)
        Try(MotionVector{centre.x + d[0] * step, centre.y + d[1] * step});
      if (m_best == centre) return;
    }
  }

  // The four neighbours `step` quarter samples away along the axes, then the diagonal between
  // the better of each pair, by their differences alone.
  void RefineBetweenSamples(int step) {
    m_bestCost = m_bestSad;
    const MotionVector centre = m_best;
    uint32_t sides[4];
    static constexpr int kCross[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
      const uint32_t before = m_bestCost;
      Try(MotionVector{centre.x + kCross[i][0] * step, centre.y + kCross[i][1] * step}, false);
      sides[i] = m_bestCost < before ? m_bestCost : m_lastSad;
    }
    const int dx = sides[0] < sides[1] ? -1 : 1;
    const int dy = sides[2] < sides[3] ? -1 : 1;
    Try(MotionVector{centre.x + dx * step, centre.y + dy * step}, false);
  }

  const MotionVector& Best() const { return m_best; }

  void Store(MotionField& field) const {
    const int i = m_by * field.cols + m_bx;
    field.vectors[static_cast<size_t>(i)] = m_best;
    field.costs[static_cast<size_t>(i)] = m_bestSad;
  }

 private:
  static constexpr int kRemembered = 40;
  const LevelSearch& m_level;
  int m_bx, m_by;
  MotionVector m_predicted;
  MotionVector m_best{};
  uint32_t m_bestCost = UINT32_MAX;
  uint32_t m_bestSad = 0;
  uint32_t m_lastSad = UINT32_MAX;  // of the last vector compared
  MotionVector m_tried[kRemembered];
  int m_triedCount = 0;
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
void FirstPass(const LevelSearch& level, const MotionField* coarser, const MotionField* previous,
               const MotionField* opposite, bool coarsest, MotionField& field, BandPool& pool) {
  RunByBlockRows(pool, field.rows, [&](int by) {
    for (int bx = 0; bx < field.cols; ++bx) {
      const MotionVector predicted =
          coarser != nullptr ? Scaled(VectorNear(*coarser, bx / 2, by / 2), 2) : MotionVector{};
      BlockSearch search(level, bx, by, predicted);
      search.Try(MotionVector{});
      if (coarser != nullptr) {
        for (const auto& d : kAround)
          search.Try(Scaled(VectorNear(*coarser, bx / 2 + d[0], by / 2 + d[1]), 2));
      }
      if (previous != nullptr) search.Try(previous->At(bx, by));
      if (opposite != nullptr)
        search.Try(MotionVector{-opposite->At(bx, by).x, -opposite->At(bx, by).y});
      if (coarsest) {
        // No further than the picture's size.
        const int reachX = std::min({level.limit / 4, kCoarseReach, level.from.Width()});
        const int reachY = std::min({level.limit / 4, kCoarseReach, level.from.Height()});
        for (int dy = -reachY; dy <= reachY; ++dy) {
          for (int dx = -reachX; dx <= reachX; ++dx) search.Try(MotionVector{dx * 4, dy * 4});
        }
      }
      search.Descend(4);
      search.Store(field);
    }
  });
}

// Second pass: each block takes the best of its own and its neighbours' first choices, pulled
// towards their median; at full size then refined to a quarter sample.
void NeighbourPass(const LevelSearch& level, bool fullSize, const MotionField& first,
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
      BlockSearch search(level, bx, by, predicted);
      search.Try(own);
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) search.Try(VectorNear(first, bx + dx, by + dy));
      }
      // The first pass descended from its own choice already.
      if (search.Best() != own) search.Descend(4);
      if (fullSize) {
        search.RefineBetweenSamples(2);
        search.RefineBetweenSamples(1);
      }
      search.Store(field);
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
    const MotionField* previous =
        SameGrid(hints.previous, l, field) ? &(*hints.previous)[l] : nullptr;
    const MotionField* opposite =
        SameGrid(hints.opposite, l, field) ? &(*hints.opposite)[l] : nullptr;
    const MotionField* coarser = level + 1 < levels ? &fields[l + 1] : nullptr;
    const LevelSearch search(a, b, level, kernels);
    FirstPass(search, coarser, previous, opposite, coarser == nullptr, first, pool);
    NeighbourPass(search, level == 0, first, field, pool);
  }
}
