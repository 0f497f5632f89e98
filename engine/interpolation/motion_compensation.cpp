#include "engine/interpolation/motion_compensation.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/interpolation/band_pool.h"

namespace {

constexpr int kRowsPerBand = 16;

int FloorShift(int value, int shift) { return value >> shift; }  // arithmetic: rounds down

// Displacement of the earlier picture's side at the phase, in sixteenths of a sample of a
// component subsampled by `shift` (rounded to nearest).
int EarlierShift16(int vector, int phase, int shift) {
  return FloorShift(vector * 4 * phase + (128 << shift), 8 + shift);
}

// Sixteenths of a sample from the earlier side to the later side.
int Span16(int vector, int shift) { return FloorShift(vector * 4, shift); }

bool Inside(int x16, int y16, int width, int height) {
  const int x = FloorShift(x16, 4);
  const int y = FloorShift(y16, 4);
  return x >= 0 && y >= 0 && x < width && y < height;
}

// The window of `plane` at (x16, y16) sixteenths into `window` (pitch kWindow), or its address
// when it falls on whole samples.
const uint8_t* WindowAt(const LumaPlane& plane, int x16, int y16, uint8_t* window,
                        const PixelKernels& kernels) {
  const uint8_t* at = plane.At(FloorShift(x16, 4), FloorShift(y16, 4));
  if ((x16 & 15) == 0 && (y16 & 15) == 0) return at;
  kernels.bilinear16(at, plane.Pitch(), x16 & 15, y16 & 15, window);
  return window;
}

struct Sides {
  int earlierX16, earlierY16;  // window start in the earlier picture
  int laterX16, laterY16;
};

Sides SidesOf(int bx, int by, MotionVector v, int phase) {
  const int x16 = (bx * kBlockSize - kWindowReach) * 16;
  const int y16 = (by * kBlockSize - kWindowReach) * 16;
  Sides s;
  s.earlierX16 = x16 - EarlierShift16(v.x, phase, 0);
  s.earlierY16 = y16 - EarlierShift16(v.y, phase, 0);
  s.laterX16 = s.earlierX16 + Span16(v.x, 0);
  s.laterY16 = s.earlierY16 + Span16(v.y, 0);
  return s;
}

uint32_t PairSad(const PicturePair& pair, const Sides& s, const PixelKernels& kernels) {
  alignas(16) uint8_t earlierWindow[kWindow * kWindow];
  alignas(16) uint8_t laterWindow[kWindow * kWindow];
  const LumaPlane& a = pair.earlierLuma->Level(0);
  const LumaPlane& b = pair.laterLuma->Level(0);
  const uint8_t* wa = WindowAt(a, s.earlierX16, s.earlierY16, earlierWindow, kernels);
  const uint8_t* wb = WindowAt(b, s.laterX16, s.laterY16, laterWindow, kernels);
  const ptrdiff_t pa = wa == earlierWindow ? kWindow : a.Pitch();
  const ptrdiff_t pb = wb == laterWindow ? kWindow : b.Pitch();
  return kernels.sad16(wa, pa, wb, pb);
}

int Distance(MotionVector a, MotionVector b) { return std::abs(a.x - b.x) + std::abs(a.y - b.y); }

BlockPlan PlanOne(const PicturePair& pair, int bx, int by, int phase, const PixelKernels& kernels) {
  const MotionField& forward = *pair.forward;
  const MotionField& backward = *pair.backward;
  MotionVector candidates[11];
  int count = 0;
  auto add = [&](MotionVector v) {
    for (int i = 0; i < count; ++i) {
      if (candidates[i] == v) return;
    }
    candidates[count++] = v;
  };
  static constexpr int kAround[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  for (const auto& d : kAround) {
    const int x = bx + d[0];
    const int y = by + d[1];
    if (x < 0 || y < 0 || x >= forward.cols || y >= forward.rows) continue;
    add(forward.At(x, y));
    const MotionVector back = backward.At(x, y);
    add(MotionVector{-back.x, -back.y});
  }
  add(MotionVector{});

  MotionVector best{};
  uint32_t bestSad = UINT32_MAX;
  Sides bestSides{};
  for (int i = 0; i < count; ++i) {
    const Sides s = SidesOf(bx, by, candidates[i], phase);
    const uint32_t sad = PairSad(pair, s, kernels);
    if (sad < bestSad) {
      bestSad = sad;
      best = candidates[i];
      bestSides = s;
    }
  }

  BlockPlan plan;
  plan.vector = best;
  plan.earlierShare = 256 - phase;
  const int mad = static_cast<int>(bestSad / (kWindow * kWindow));
  const int width = pair.earlierLuma->Level(0).Width();
  const int height = pair.earlierLuma->Level(0).Height();
  const int centre16 = (kWindow / 2) * 16;
  const int ax = bestSides.earlierX16 + centre16;
  const int ay = bestSides.earlierY16 + centre16;
  const int lx = bestSides.laterX16 + centre16;
  const int ly = bestSides.laterY16 + centre16;
  const bool earlierInside = Inside(ax, ay, width, height);
  const bool laterInside = Inside(lx, ly, width, height);
  if (earlierInside != laterInside) {
    plan.earlierShare = earlierInside ? 256 : 0;
    return plan;
  }
  if (mad <= kGoodMatch) return plan;
  const int agreement = 4 + (std::abs(best.x) + std::abs(best.y)) / 8;
  const MotionVector seenForward =
      forward.vectors[forward.BlockIndexAt(FloorShift(ax, 4), FloorShift(ay, 4))];
  const MotionVector seenBackward =
      backward.vectors[backward.BlockIndexAt(FloorShift(lx, 4), FloorShift(ly, 4))];
  const bool earlierAgrees = Distance(seenForward, best) <= agreement;
  const bool laterAgrees = Distance(seenBackward, MotionVector{-best.x, -best.y}) <= agreement;
  if (earlierAgrees != laterAgrees) {
    plan.earlierShare = earlierAgrees ? 256 : 0;
    return plan;
  }
  plan.confidence =
      std::clamp((kBadMatch - mad) * 256 / (kBadMatch - kGoodMatch), 0, 256);
  return plan;
}

// A block's plan for one component: displacements in sixteenths of its samples and the four
// weights (of 256) of earlier and later, compensated and in place.
struct ComponentPlan {
  int earlierX16, earlierY16;  // subtracted from the sample's position
  int spanX16, spanY16;        // from the earlier side to the later side
  int compEarlier, compLater, plainEarlier, plainLater;
  bool operator==(const ComponentPlan& o) const { return std::memcmp(this, &o, sizeof(*this)) == 0; }
};

ComponentPlan ForComponent(const BlockPlan& plan, int phase, int shiftX, int shiftY) {
  ComponentPlan c{};
  c.earlierX16 = EarlierShift16(plan.vector.x, phase, shiftX);
  c.earlierY16 = EarlierShift16(plan.vector.y, phase, shiftY);
  c.spanX16 = Span16(plan.vector.x, shiftX);
  c.spanY16 = Span16(plan.vector.y, shiftY);
  c.compEarlier = (plan.confidence * plan.earlierShare + 128) >> 8;
  c.compLater = plan.confidence - c.compEarlier;
  const int plain = 256 - plan.confidence;
  c.plainEarlier = (plain * (256 - phase) + 128) >> 8;
  c.plainLater = plain - c.plainEarlier;
  return c;
}

// The two blocks (of `count`) whose centres surround sample n of a component subsampled by
// `shift`, and the second one's weight in sixteenths.
struct Neighbours {
  int first, second, weight;
};

Neighbours NeighboursOf(int n, int shift, int count) {
  const int f16 = ((2 * n + 1) << shift) - kBlockSize;
  int first = FloorShift(f16, 4);
  int weight = f16 & 15;
  if (first < 0) {
    first = 0;
    weight = 0;
  }
  if (first >= count - 1) {
    first = count - 1;
    weight = 0;
  }
  return Neighbours{first, std::min(first + 1, count - 1), weight};
}

// Samples of one component of one picture.
template <bool kWide>
class ComponentReader {
 public:
  ComponentReader(const uint8_t* plane, int64_t pitch, const ComponentShape& c)
      : m_base(plane + c.offset), m_pitch(pitch), m_step(c.step), m_width(c.width), m_height(c.height) {}

  int At(int x, int y) const {
    const uint8_t* p = m_base + y * m_pitch + static_cast<int64_t>(x) * m_step;
    if constexpr (kWide) {
      return (p[0] | (p[1] << 8)) >> 6;
    } else {
      return p[0];
    }
  }

  // Bilinear sample at (x16, y16) sixteenths, edges repeated; 16 × the sample value.
  int Fetch(int x16, int y16) const {
    const int fx = x16 & 15;
    const int fy = y16 & 15;
    const int x0 = std::clamp(FloorShift(x16, 4), 0, m_width - 1);
    const int y0 = std::clamp(FloorShift(y16, 4), 0, m_height - 1);
    const int x1 = std::min(std::max(FloorShift(x16, 4) + 1, 0), m_width - 1);
    const int y1 = std::min(std::max(FloorShift(y16, 4) + 1, 0), m_height - 1);
    const int top = At(x0, y0) * (16 - fx) + At(x1, y0) * fx;
    const int bottom = At(x0, y1) * (16 - fx) + At(x1, y1) * fx;
    return (top * (16 - fy) + bottom * fy + 8) >> 4;
  }

 private:
  const uint8_t* m_base;
  int64_t m_pitch;
  int64_t m_step;
  int m_width;
  int m_height;
};

// The prediction of one plan at sample (x, y): 4096 × the sample value.
template <bool kWide>
int Predict(const ComponentReader<kWide>& a, const ComponentReader<kWide>& b, const ComponentPlan& p,
            int x, int y) {
  const int x16 = x * 16 - p.earlierX16;
  const int y16 = y * 16 - p.earlierY16;
  int sum = 0;
  if (p.compEarlier != 0) sum += p.compEarlier * a.Fetch(x16, y16);
  if (p.compLater != 0) sum += p.compLater * b.Fetch(x16 + p.spanX16, y16 + p.spanY16);
  if (p.plainEarlier != 0) sum += p.plainEarlier * a.At(x, y) * 16;
  if (p.plainLater != 0) sum += p.plainLater * b.At(x, y) * 16;
  return sum;
}

template <bool kWide>
void Store(uint8_t* p, int value) {
  if constexpr (kWide) {
    const int word = value << 6;
    p[0] = static_cast<uint8_t>(word);
    p[1] = static_cast<uint8_t>(word >> 8);
  } else {
    p[0] = static_cast<uint8_t>(value);
  }
}

struct ComponentJob {
  ComponentShape shape;
  std::vector<ComponentPlan> plans;  // one per block
  std::vector<Neighbours> columns;   // per sample column
};

template <bool kWide>
void CompensateRows(const PictureLayout& layout, const PictureView& earlier, const PictureView& later,
                    const PictureTarget& out, const ComponentJob& job, int cols, int rows,
                    int firstRow, int endRow) {
  const ComponentShape& c = job.shape;
  const int64_t pitch = layout.pitch[c.plane];
  const ComponentReader<kWide> a(earlier.plane[c.plane], pitch, c);
  const ComponentReader<kWide> b(later.plane[c.plane], pitch, c);
  for (int y = firstRow; y < endRow; ++y) {
    const Neighbours vertical = NeighboursOf(y, c.shiftY, rows);
    uint8_t* line = out.plane[c.plane] + y * pitch + c.offset;
    const ComponentPlan* upper = &job.plans[static_cast<size_t>(vertical.first) * cols];
    const ComponentPlan* lower = &job.plans[static_cast<size_t>(vertical.second) * cols];
    int x = 0;
    while (x < c.width) {
      const Neighbours h = job.columns[static_cast<size_t>(x)];
      int end = x + 1;
      while (end < c.width && job.columns[static_cast<size_t>(end)].first == h.first) ++end;
      const ComponentPlan& p00 = upper[h.first];
      const ComponentPlan& p01 = upper[h.second];
      const ComponentPlan& p10 = lower[h.first];
      const ComponentPlan& p11 = lower[h.second];
      if (p00 == p01 && p00 == p10 && p00 == p11) {
        for (; x < end; ++x) Store<kWide>(line + x * c.step, (Predict(a, b, p00, x, y) + 2048) >> 12);
        continue;
      }
      const int wy = vertical.weight;
      for (; x < end; ++x) {
        const int wx = job.columns[static_cast<size_t>(x)].weight;
        const int sum = (16 - wx) * (16 - wy) * Predict(a, b, p00, x, y) +
                        wx * (16 - wy) * Predict(a, b, p01, x, y) +
                        (16 - wx) * wy * Predict(a, b, p10, x, y) + wx * wy * Predict(a, b, p11, x, y);
        Store<kWide>(line + x * c.step, (sum + (1 << 19)) >> 20);
      }
    }
  }
}

}  // namespace

void PlanBlocks(const PicturePair& pair, int phase, PlanGrid& grid, BandPool& pool,
                const PixelKernels& kernels) {
  grid.cols = pair.forward->cols;
  grid.rows = pair.forward->rows;
  grid.plans.assign(static_cast<size_t>(grid.cols) * grid.rows, BlockPlan{});
  const int bands = (grid.rows + 3) / 4;
  pool.Run(bands, [&](int band) {
    const int end = std::min(grid.rows, (band + 1) * 4);
    for (int by = band * 4; by < end; ++by) {
      for (int bx = 0; bx < grid.cols; ++bx) {
        grid.plans[static_cast<size_t>(by) * grid.cols + bx] = PlanOne(pair, bx, by, phase, kernels);
      }
    }
  });
}

void CompensatePicture(const PictureLayout& layout, const PictureView& earlier,
                       const PictureView& later, const PlanGrid& grid, int phase,
                       const PictureTarget& out, BandPool& pool) {
  const ComponentSet set = ComponentsOf(layout);
  std::vector<ComponentJob> jobs(static_cast<size_t>(set.count));
  std::vector<std::pair<int, int>> bands;  // (component, first row)
  for (int i = 0; i < set.count; ++i) {
    ComponentJob& job = jobs[static_cast<size_t>(i)];
    job.shape = set.component[i];
    job.plans.reserve(grid.plans.size());
    for (const BlockPlan& plan : grid.plans) {
      job.plans.push_back(ForComponent(plan, phase, job.shape.shiftX, job.shape.shiftY));
    }
    job.columns.resize(static_cast<size_t>(job.shape.width));
    for (int x = 0; x < job.shape.width; ++x) {
      job.columns[static_cast<size_t>(x)] = NeighboursOf(x, job.shape.shiftX, grid.cols);
    }
    for (int y = 0; y < job.shape.height; y += kRowsPerBand) bands.emplace_back(i, y);
  }
  pool.Run(static_cast<int>(bands.size()), [&](int band) {
    const ComponentJob& job = jobs[static_cast<size_t>(bands[static_cast<size_t>(band)].first)];
    const int first = bands[static_cast<size_t>(band)].second;
    const int end = std::min(job.shape.height, first + kRowsPerBand);
    if (set.wide) {
      CompensateRows<true>(layout, earlier, later, out, job, grid.cols, grid.rows, first, end);
    } else {
      CompensateRows<false>(layout, earlier, later, out, job, grid.cols, grid.rows, first, end);
    }
  });
}
