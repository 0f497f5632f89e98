#include "engine/interpolation/motion_compensation.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/interpolation/band_pool.h"

namespace {

constexpr int kRowsPerBand = 16;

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

// Window columns (or rows) [first, end) whose samples lie inside the picture on both sides.
struct Span {
  int first, end;
};

Span InsideBoth(int earlier16, int later16, int size) {
  const int a = FloorShift(earlier16, 4);
  const int b = FloorShift(later16, 4);
  return Span{std::max({0, -a, -b}), std::min({kWindow, size - a, size - b})};
}

// Whole samples to move both windows by (the same for both, so the vector is kept) to bring
// them inside [0, size): near an edge a block is judged by the matching picture next to it.
int Inward(int earlier16, int later16, int size) {
  const int low = std::min(FloorShift(earlier16, 4), FloorShift(later16, 4));
  const int high = std::max(FloorShift(earlier16, 4), FloorShift(later16, 4)) + kWindow;
  int delta = std::max(0, -low);
  if (high + delta > size) delta -= high + delta - size;
  return delta;
}

// Fewest samples of a window inside the picture on both sides for a match to count.
constexpr int kFewestInside = kWindow * kWindow / 8;

// Difference of the two sides' windows, moved inward where they reach past an edge, and scaled
// to a whole window when only part of it then lies inside the picture on both sides (a picture
// smaller than the windows' reach); UINT32_MAX when too little does.
uint32_t PairSad(const PicturePair& pair, Sides s, const PixelKernels& kernels) {
  alignas(16) uint8_t earlierWindow[kWindow * kWindow];
  alignas(16) uint8_t laterWindow[kWindow * kWindow];
  const LumaPlane& a = pair.earlierLuma->Level(0);
  const LumaPlane& b = pair.laterLuma->Level(0);
  const int dx16 = Inward(s.earlierX16, s.laterX16, a.Width()) * 16;
  const int dy16 = Inward(s.earlierY16, s.laterY16, a.Height()) * 16;
  s.earlierX16 += dx16;
  s.laterX16 += dx16;
  s.earlierY16 += dy16;
  s.laterY16 += dy16;
  const uint8_t* wa = WindowAt(a, s.earlierX16, s.earlierY16, earlierWindow, kernels);
  const uint8_t* wb = WindowAt(b, s.laterX16, s.laterY16, laterWindow, kernels);
  const ptrdiff_t pa = wa == earlierWindow ? kWindow : a.Pitch();
  const ptrdiff_t pb = wb == laterWindow ? kWindow : b.Pitch();
  const Span columns = InsideBoth(s.earlierX16, s.laterX16, a.Width());
  const Span rows = InsideBoth(s.earlierY16, s.laterY16, a.Height());
  if (columns.first == 0 && columns.end == kWindow && rows.first == 0 && rows.end == kWindow) {
    return kernels.sad16(wa, pa, wb, pb);
  }
  const int inside = std::max(0, columns.end - columns.first) * std::max(0, rows.end - rows.first);
  if (inside < kFewestInside) return UINT32_MAX;
  uint32_t sum = 0;
  for (int y = rows.first; y < rows.end; ++y) {
    for (int x = columns.first; x < columns.end; ++x) {
      sum += static_cast<uint32_t>(std::abs(wa[y * pa + x] - wb[y * pb + x]));
    }
  }
  return sum * (kWindow * kWindow) / static_cast<uint32_t>(inside);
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
  // Vectors of blocks that found no match (occluded, or a cut) are guesses: left out.
  const uint32_t unmatched = kBadMatch * kWindow * kWindow;
  for (const auto& d : kAround) {
    const int x = bx + d[0];
    const int y = by + d[1];
    if (x < 0 || y < 0 || x >= forward.cols || y >= forward.rows) continue;
    const size_t i = static_cast<size_t>(y) * forward.cols + x;
    if (forward.costs[i] <= unmatched) add(forward.vectors[i]);
    if (backward.costs[i] <= unmatched)
      add(MotionVector{-backward.vectors[i].x, -backward.vectors[i].y});
  }
  add(MotionVector{});

  MotionVector best{};
  uint32_t bestSad = UINT32_MAX;
  Sides bestSides = SidesOf(bx, by, best, phase);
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
  const int mad =
      bestSad == UINT32_MAX ? kBadMatch : static_cast<int>(bestSad / (kWindow * kWindow));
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
  // A side is taken alone where its own field found a match along the vector and the other
  // side's field moves otherwise (an occlusion); where neither field found a match (fresh
  // detail, noise) the vectors are guesses, and the block fades to the blend.
  const int seenEarlier = forward.BlockIndexAt(FloorShift(ax, 4), FloorShift(ay, 4));
  const int seenLater = backward.BlockIndexAt(FloorShift(lx, 4), FloorShift(ly, 4));
  const uint32_t matched = kSideMatch * kWindow * kWindow;
  const bool earlierAgrees = forward.costs[seenEarlier] <= matched &&
                             Distance(forward.vectors[seenEarlier], best) <= agreement;
  const bool laterAgrees =
      backward.costs[seenLater] <= matched &&
      Distance(backward.vectors[seenLater], MotionVector{-best.x, -best.y}) <= agreement;
  if (earlierAgrees != laterAgrees) {
    plan.earlierShare = earlierAgrees ? 256 : 0;
    return plan;
  }
  plan.confidence = std::clamp((kBadMatch - mad) * 256 / (kBadMatch - kGoodMatch), 0, 256);
  return plan;
}

// A block's plan for one component: displacements in sixteenths of its samples and the four
// weights (of 256) of earlier and later, compensated and in place.
struct ComponentPlan {
  int earlierX16, earlierY16;  // subtracted from the sample's position
  int spanX16, spanY16;        // from the earlier side to the later side
  int compEarlier, compLater, plainEarlier, plainLater;
  bool operator==(const ComponentPlan& o) const {
    return std::memcmp(this, &o, sizeof(*this)) == 0;
  }
  // Same displacement, and the same sides compensated.
  bool MovesAs(const ComponentPlan& o) const {
    return earlierX16 == o.earlierX16 && earlierY16 == o.earlierY16 && spanX16 == o.spanX16 &&
           spanY16 == o.spanY16 && (compEarlier == 0) == (o.compEarlier == 0) &&
           (compLater == 0) == (o.compLater == 0);
  }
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

// Interpolation along one axis at a position frac / 16 past a sample: `count` samples from
// `first` relative to that sample, with weights of 64 in all. Full-size components take the
// four-tap cubic (Catmull-Rom), which keeps fine detail; subsampled chroma the bilinear two.
struct Taps {
  int first;
  int count;
  int w[4];
};

constexpr int kCubic[16][4] = {
    {0, 64, 0, 0},    {-2, 64, 2, 0},   {-3, 61, 6, 0},   {-4, 59, 10, -1},
    {-4, 56, 14, -2}, {-5, 51, 20, -2}, {-5, 47, 25, -3}, {-4, 41, 30, -3},
    {-4, 36, 36, -4}, {-3, 30, 41, -4}, {-3, 25, 47, -5}, {-2, 20, 51, -5},
    {-2, 14, 56, -4}, {-1, 10, 59, -4}, {0, 6, 61, -3},   {0, 2, 64, -2}};

Taps TapsAt(int frac, bool cubic) {
  if (frac == 0) return Taps{0, 1, {64, 0, 0, 0}};
  if (cubic)
    return Taps{-1, 4, {kCubic[frac][0], kCubic[frac][1], kCubic[frac][2], kCubic[frac][3]}};
  return Taps{0, 2, {(16 - frac) * 4, frac * 4, 0, 0}};
}

// Samples of one component of one picture.
template <bool kWide>
class ComponentReader {
 public:
  ComponentReader(const uint8_t* plane, int64_t pitch, const ComponentShape& c)
      : m_base(plane + c.offset),
        m_pitch(pitch),
        m_step(c.step),
        m_width(c.width),
        m_height(c.height),
        m_cubic(c.shiftX == 0 && c.shiftY == 0) {}

  static int Read(const uint8_t* p) {
    if constexpr (kWide) {
      return (p[0] | (p[1] << 8)) >> 6;
    } else {
      return p[0];
    }
  }

  int At(int x, int y) const { return Read(Address(x, y)); }
  const uint8_t* Address(int x, int y) const {
    return m_base + y * m_pitch + static_cast<int64_t>(x) * m_step;
  }
  int64_t Pitch() const { return m_pitch; }
  int64_t Step() const { return m_step; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  bool Cubic() const { return m_cubic; }

  // Whether the sample at (x16, y16) sixteenths lies in the picture.
  bool Contains(int x16, int y16) const {
    return x16 >= 0 && y16 >= 0 && x16 < m_width * 16 && y16 < m_height * 16;
  }

  // The sample at (x16, y16) sixteenths, interpolated, edges repeated; 16 × the sample value
  // (beyond the sample range where the cubic overshoots).
  int Fetch(int x16, int y16) const {
    const Taps tx = TapsAt(x16 & 15, m_cubic);
    const Taps ty = TapsAt(y16 & 15, m_cubic);
    const int ix = FloorShift(x16, 4) + tx.first;
    const int iy = FloorShift(y16, 4) + ty.first;
    int sum = 0;
    for (int j = 0; j < ty.count; ++j) {
      const int row = std::clamp(iy + j, 0, m_height - 1);
      int line = 0;
      for (int i = 0; i < tx.count; ++i)
        line += tx.w[i] * At(std::clamp(ix + i, 0, m_width - 1), row);
      sum += ty.w[j] * line;
    }
    return FloorShift(sum + 128, 8);
  }

 private:
  const uint8_t* m_base;
  int64_t m_pitch;
  int64_t m_step;
  int m_width;
  int m_height;
  bool m_cubic;
};

// How far apart the two sides of a prediction are (16 × 8-bit levels) when only one side is used.
constexpr int kOneSidedDisagreement = 16 * 6;

// The prediction of one plan at sample (x, y): 4096 × the sample value. A compensated side
// that falls outside the picture (content entering or leaving at an edge) gives its weight to
// the other side. *disagreement: how far apart the two compensated sides are, in 16 × 8-bit
// levels (kOneSidedDisagreement for one side).
template <bool kWide>
int Predict(const ComponentReader<kWide>& a, const ComponentReader<kWide>& b,
            const ComponentPlan& p, int x, int y, int* disagreement = nullptr) {
  const int ax16 = x * 16 - p.earlierX16;
  const int ay16 = y * 16 - p.earlierY16;
  const int bx16 = ax16 + p.spanX16;
  const int by16 = ay16 + p.spanY16;
  int earlier = p.compEarlier;
  int later = p.compLater;
  if (earlier != 0 && !a.Contains(ax16, ay16) && b.Contains(bx16, by16)) {
    later += earlier;
    earlier = 0;
  } else if (later != 0 && !b.Contains(bx16, by16) && a.Contains(ax16, ay16)) {
    earlier += later;
    later = 0;
  }
  int sum = 0;
  if (earlier != 0 && later != 0) {
    const int fa = a.Fetch(ax16, ay16);
    const int fb = b.Fetch(bx16, by16);
    sum = earlier * fa + later * fb;
    if (disagreement != nullptr) *disagreement = std::abs(fa - fb) >> (kWide ? 2 : 0);
  } else {
    if (earlier != 0) sum = earlier * a.Fetch(ax16, ay16);
    if (later != 0) sum = later * b.Fetch(bx16, by16);
    if (disagreement != nullptr) *disagreement = kOneSidedDisagreement;
  }
  if (p.plainEarlier != 0) sum += p.plainEarlier * a.At(x, y) * 16;
  if (p.plainLater != 0) sum += p.plainLater * b.At(x, y) * 16;
  return sum;
}

// Where the four blocks around a sample differ (an object's edge), each block's prediction
// counts by its overlap weight and by how well its two sides agree there, so that the vector
// that fits the sample wins over the one of the block's other part. Equal disagreements cancel
// out: the overlap weights alone then, exactly (the quotients' truncation would tilt them), as
// a run of blocks that move alike computes it.
int MixWeighted(const int overlap[4], const int prediction[4], const int disagreement[4]) {
  bool equal = true;
  int seen = -1;
  for (int k = 0; k < 4; ++k) {
    if (overlap[k] == 0) continue;
    if (seen < 0) seen = disagreement[k];
    equal = equal && disagreement[k] == seen;
  }
  int64_t sum = 0;
  int64_t weights = 0;
  for (int k = 0; k < 4; ++k) {
    if (overlap[k] == 0) continue;
    // overlap[k] << 12 is at most 2^20: a 32-bit division gives the same quotient, sooner.
    const int64_t weight = equal ? overlap[k] : (overlap[k] << 12) / (16 + disagreement[k]);
    sum += weight * prediction[k];
    weights += weight;
  }
  return static_cast<int>((sum + weights * 2048) / (weights * 4096));
}

template <bool kWide>
int MixPredictions(const ComponentReader<kWide>& a, const ComponentReader<kWide>& b,
                   const ComponentPlan* const plans[4], const int overlap[4], int x, int y) {
  int prediction[4] = {};
  int disagreement[4] = {};
  for (int k = 0; k < 4; ++k) {
    if (overlap[k] != 0) prediction[k] = Predict(a, b, *plans[k], x, y, &disagreement[k]);
  }
  return MixWeighted(overlap, prediction, disagreement);
}

// One compensated side of a run of samples that share a plan: the lines its taps read and
// their weights. Every tap lies inside the picture, or `inside` is false.
struct RunSide {
  const uint8_t* rows[4] = {};
  int64_t stepBytes = 0;
  Taps tx{}, ty{};
  bool inside = false;
};

// The side displaced by (dx16, dy16) sixteenths for samples [first, end) of line y.
template <bool kWide>
RunSide SideOfRun(const ComponentReader<kWide>& r, int first, int end, int y, int dx16, int dy16) {
  RunSide side;
  side.tx = TapsAt(dx16 & 15, r.Cubic());
  side.ty = TapsAt(dy16 & 15, r.Cubic());
  const int shiftX = FloorShift(dx16, 4) + side.tx.first;
  const int row = y + FloorShift(dy16, 4) + side.ty.first;
  side.inside = first + shiftX >= 0 && end - 1 + shiftX + side.tx.count - 1 < r.Width() &&
                row >= 0 && row + side.ty.count - 1 < r.Height();
  if (!side.inside) return side;
  for (int j = 0; j < side.ty.count; ++j) side.rows[j] = r.Address(shiftX, row + j);
  side.stepBytes = r.Step();
  return side;
}

// Longest run the run paths take (runs lie between block centres, so only a picture of one
// block column has longer ones; those take the per-sample path).
constexpr int kMaxRun = 32;

// `count` samples of a side from byte `at` on, `step` bytes apart, with kRows × kTaps taps.
template <bool kWide, int kRows, int kTaps>
void FetchFixed(const RunSide& s, int64_t at, int count, int64_t step, int16_t* out) {
  using R = ComponentReader<kWide>;
  for (int n = 0; n < count; ++n, at += step) {
    int sum = 0;
    for (int j = 0; j < kRows; ++j) {
      const uint8_t* p = s.rows[j] + at;
      int line = 0;
      for (int i = 0; i < kTaps; ++i) line += s.tx.w[i] * R::Read(p + i * s.stepBytes);
      sum += s.ty.w[j] * line;
    }
    out[n] = static_cast<int16_t>(FloorShift(sum + 128, 8));
  }
}

template <bool kWide, int kRows>
void FetchRows(const RunSide& s, int64_t at, int count, int64_t step, int16_t* out) {
  switch (s.tx.count) {
    case 1:
      return FetchFixed<kWide, kRows, 1>(s, at, count, step, out);
    case 2:
      return FetchFixed<kWide, kRows, 2>(s, at, count, step, out);
    default:
      return FetchFixed<kWide, kRows, 4>(s, at, count, step, out);
  }
}

// The run's samples [x, x + count) of one side (16 × their values): eight byte samples a
// byte or two apart through the SIMD kernel, others by the fixed-tap loops; the same values.
template <bool kWide>
void FetchSide(const RunSide& s, int x, int count, int64_t step, const PixelKernels& kernels,
               int16_t* out) {
  const int64_t at = x * step;
  if (!kWide && count == 8 && (step == 1 || step == 2)) {
    const uint8_t* rows[4];
    for (int j = 0; j < s.ty.count; ++j) rows[j] = s.rows[j] + at;
    return kernels.interpolate8(rows, s.ty.count, s.ty.w, s.tx.w, s.tx.count,
                                static_cast<int>(step), out);
  }
  switch (s.ty.count) {
    case 1:
      return FetchRows<kWide, 1>(s, at, count, step, out);
    case 2:
      return FetchRows<kWide, 2>(s, at, count, step, out);
    default:
      return FetchRows<kWide, 4>(s, at, count, step, out);
  }
}

template <bool kWide>
void Store(uint8_t* p, int value);

// Both compensated sides of plan p over samples [x, end) of line y, or false when one of them
// reaches past an edge.
template <bool kWide>
bool FetchPlan(const ComponentReader<kWide>& a, const ComponentReader<kWide>& b,
               const ComponentPlan& p, int x, int end, int y, int64_t step,
               const PixelKernels& kernels, int16_t out[2][kMaxRun]) {
  const int weights[2] = {p.compEarlier, p.compLater};
  const RunSide sides[2] = {
      SideOfRun(a, x, end, y, -p.earlierX16, -p.earlierY16),
      SideOfRun(b, x, end, y, p.spanX16 - p.earlierX16, p.spanY16 - p.earlierY16)};
  for (int k = 0; k < 2; ++k) {
    if (weights[k] == 0) continue;
    if (!sides[k].inside) return false;
    FetchSide<kWide>(sides[k], x, end - x, step, kernels, out[k]);
  }
  return true;
}

// MixPredictions over a run whose four plans' sides all lie inside the picture, each side
// fetched once for the run: the same values. False otherwise.
template <bool kWide>
bool MixRun(const ComponentReader<kWide>& a, const ComponentReader<kWide>& b,
            const ComponentPlan* const plans[4], int wy, const std::vector<Neighbours>& columns,
            int x, int end, int y, uint8_t* line, int64_t step, const PixelKernels& kernels) {
  if (end - x > kMaxRun) return false;
  // Plans that move alike fetch the same samples: each is fetched once.
  int16_t fetchedOwn[4][2][kMaxRun];
  const int16_t(*fetched[4])[kMaxRun] = {};
  for (int k = 0; k < 4; ++k) {
    for (int j = 0; j < k && fetched[k] == nullptr; ++j) {
      if (plans[k]->MovesAs(*plans[j])) fetched[k] = fetched[j];
    }
    if (fetched[k] != nullptr) continue;
    if (!FetchPlan(a, b, *plans[k], x, end, y, step, kernels, fetchedOwn[k])) return false;
    fetched[k] = fetchedOwn[k];
  }
  using R = ComponentReader<kWide>;
  const uint8_t* plainA = a.Address(0, y);
  const uint8_t* plainB = b.Address(0, y);
  for (int i = 0; x < end; ++i, ++x) {
    const int64_t at = x * step;
    const int wx = columns[static_cast<size_t>(x)].weight;
    const int overlap[4] = {(16 - wx) * (16 - wy), wx * (16 - wy), (16 - wx) * wy, wx * wy};
    const int sampleA = R::Read(plainA + at) * 16;
    const int sampleB = R::Read(plainB + at) * 16;
    int prediction[4] = {};
    int disagreement[4] = {};
    for (int k = 0; k < 4; ++k) {
      if (overlap[k] == 0) continue;
      const ComponentPlan& p = *plans[k];
      prediction[k] = p.plainEarlier * sampleA + p.plainLater * sampleB;
      disagreement[k] = kOneSidedDisagreement;
      if (p.compEarlier != 0) prediction[k] += p.compEarlier * fetched[k][0][i];
      if (p.compLater != 0) prediction[k] += p.compLater * fetched[k][1][i];
      if (p.compEarlier != 0 && p.compLater != 0) {
        disagreement[k] = std::abs(fetched[k][0][i] - fetched[k][1][i]) >> (kWide ? 2 : 0);
      }
    }
    Store<kWide>(line + at, MixWeighted(overlap, prediction, disagreement));
  }
  return true;
}

// The four weights of a run's samples, as two ends between which each sample's weights lie:
// weight(x) = (16 - wx) × left + wx × right, wx the sample's column weight. A run under one
// plan has left = right = 16 × its weights.
struct RunWeights {
  int left[4];
  int right[4];
};

// Samples [x, end) of line y whose plans move alike and whose compensated sides lie wholly
// inside the picture; each sample's output is its weighted prediction scaled by 2^-20. False
// when a side reaches past an edge.
template <bool kWide>
bool CompensateRun(const ComponentReader<kWide>& a, const ComponentReader<kWide>& b,
                   const ComponentPlan& p, const RunWeights& w,
                   const std::vector<Neighbours>& columns, int x, int end, int y, uint8_t* line,
                   int64_t step, const PixelKernels& kernels) {
  if (end - x > kMaxRun) return false;
  int16_t fetched[2][kMaxRun];
  if (!FetchPlan(a, b, p, x, end, y, step, kernels, fetched)) return false;
  using R = ComponentReader<kWide>;
  const uint8_t* plainA = a.Address(0, y);
  const uint8_t* plainB = b.Address(0, y);
  for (int i = 0; x < end; ++x, ++i) {
    const int64_t at = x * step;
    const int wx = columns[static_cast<size_t>(x)].weight;
    int weight[4];
    for (int k = 0; k < 4; ++k) weight[k] = (16 - wx) * w.left[k] + wx * w.right[k];
    int sum = 0;
    if (weight[0] != 0) sum += weight[0] * fetched[0][i];
    if (weight[1] != 0) sum += weight[1] * fetched[1][i];
    if (weight[2] != 0) sum += weight[2] * R::Read(plainA + at) * 16;
    if (weight[3] != 0) sum += weight[3] * R::Read(plainB + at) * 16;
    Store<kWide>(line + at, FloorShift(sum + (1 << 19), 20));
  }
  return true;
}

int PlanWeight(const ComponentPlan& p, int k) {
  return k == 0 ? p.compEarlier : k == 1 ? p.compLater : k == 2 ? p.plainEarlier : p.plainLater;
}

template <bool kWide>
void Store(uint8_t* p, int value) {
  value = std::clamp(value, 0, kWide ? 1023 : 255);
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
void CompensateRows(const PictureLayout& layout, const PictureView& earlier,
                    const PictureView& later, const PictureTarget& out, const ComponentJob& job,
                    int cols, int rows, int firstRow, int endRow, const PixelKernels& kernels,
                    CompensationRoad fastest) {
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
      const int wy = vertical.weight;
      if (fastest == CompensationRoad::kSharedRun && p00.MovesAs(p01) && p00.MovesAs(p10) &&
          p00.MovesAs(p11)) {
        RunWeights w;
        for (int k = 0; k < 4; ++k) {
          w.left[k] = (16 - wy) * PlanWeight(p00, k) + wy * PlanWeight(p10, k);
          w.right[k] = (16 - wy) * PlanWeight(p01, k) + wy * PlanWeight(p11, k);
        }
        if (CompensateRun(a, b, p00, w, job.columns, x, end, y, line, c.step, kernels)) {
          x = end;
          continue;
        }
      }
      const ComponentPlan* const plans[4] = {&p00, &p01, &p10, &p11};
      if (fastest != CompensationRoad::kPerSample &&
          MixRun(a, b, plans, wy, job.columns, x, end, y, line, c.step, kernels)) {
        x = end;
        continue;
      }
      for (; x < end; ++x) {
        const int wx = job.columns[static_cast<size_t>(x)].weight;
        const int overlap[4] = {(16 - wx) * (16 - wy), wx * (16 - wy), (16 - wx) * wy, wx * wy};
        Store<kWide>(line + x * c.step, MixPredictions(a, b, plans, overlap, x, y));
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
        grid.plans[static_cast<size_t>(by) * grid.cols + bx] =
            PlanOne(pair, bx, by, phase, kernels);
      }
    }
  });
}

void CompensatePicture(const PictureLayout& layout, const PictureView& earlier,
                       const PictureView& later, const PlanGrid& grid, int phase,
                       const PictureTarget& out, BandPool& pool, const PixelKernels& kernels,
                       CompensationRoad fastest) {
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
      CompensateRows<true>(layout, earlier, later, out, job, grid.cols, grid.rows, first, end,
                           kernels, fastest);
    } else {
      CompensateRows<false>(layout, earlier, later, out, job, grid.cols, grid.rows, first, end,
                            kernels, fastest);
    }
  });
}
