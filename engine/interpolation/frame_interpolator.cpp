#include "engine/interpolation/frame_interpolator.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kRowsPerBand = 32;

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

bool SameGeometry(const PictureLayout& a, const PictureLayout& b) {
  return a.format == b.format && a.width == b.width && a.height == b.height;
}

// Calls line(plane, y) for every line of every plane, in bands.
template <typename Line>
void ForEachLine(const PictureLayout& layout, BandPool& pool, const Line& line) {
  std::vector<std::pair<int, int>> bands;
  for (int p = 0; p < PlaneCount(layout.format); ++p) {
    for (int y = 0; y < PlaneOf(layout, p).lines; y += kRowsPerBand) bands.emplace_back(p, y);
  }
  pool.Run(static_cast<int>(bands.size()), [&](int band) {
    const int p = bands[static_cast<size_t>(band)].first;
    const int first = bands[static_cast<size_t>(band)].second;
    const int end = std::min(PlaneOf(layout, p).lines, first + kRowsPerBand);
    for (int y = first; y < end; ++y) line(p, y);
  });
}

}  // namespace

FrameInterpolator::FrameInterpolator(const InterpolatorOptions& options)
    : m_kernels(KernelsFor(options.simd)),
      m_pool(options.threads <= 0 ? BandPool::Shared()
                                  : std::make_shared<BandPool>(options.threads)) {}

bool FrameInterpolator::SetPair(const PictureLayout& layout, const PictureView& earlier,
                                const PictureView& later, InterpolationMode mode) {
  if (mode == InterpolationMode::kNone || !IsInterpolable(layout)) {
    m_mode = InterpolationMode::kNone;
    return false;
  }
  if (!SameGeometry(layout, m_layout)) {
    m_forward.clear();
    m_backward.clear();
  }
  m_layout = layout;
  m_earlier = earlier;
  m_later = later;
  m_mode = mode;
  m_sceneCut = false;
  if (mode != InterpolationMode::kMotion) return true;
  m_earlierLuma.Build(layout, earlier, *m_pool);
  m_laterLuma.Build(layout, later, *m_pool);
  m_previousForward.swap(m_forward);
  m_previousBackward.swap(m_backward);
  EstimateMotion(m_earlierLuma, m_laterLuma, MotionHints{&m_previousForward, nullptr}, m_forward,
                 *m_pool, m_kernels);
  EstimateMotion(m_laterLuma, m_earlierLuma, MotionHints{&m_previousBackward, &m_forward},
                 m_backward, *m_pool, m_kernels);
  m_sceneCut = DetectSceneCut();
  return true;
}

bool FrameInterpolator::DetectSceneCut() {
  const MotionField& forward = m_forward[0];
  const MotionField& backward = m_backward[0];
  const LumaPlane& a = m_earlierLuma.Level(0);
  const LumaPlane& b = m_laterLuma.Level(0);
  std::vector<uint8_t> unmatched(forward.costs.size(), 0);
  m_pool->Run(forward.rows, [&](int by) {
    for (int bx = 0; bx < forward.cols; ++bx) {
      const size_t i = static_cast<size_t>(by) * forward.cols + bx;
      const uint32_t spread =
          WindowSpread(a, bx, by, m_kernels) + WindowSpread(b, bx, by, m_kernels);
      const uint32_t bad =
          std::max<uint32_t>(kCutMatch * kWindow * kWindow, spread * kCutSpreadPercent / 100);
      unmatched[i] = std::min(forward.costs[i], backward.costs[i]) > bad;
    }
  });
  size_t count = 0;
  for (uint8_t u : unmatched) count += u;
  return count * 100 >= unmatched.size() * kCutSharePercent;
}

void FrameInterpolator::Render(int phase, const PictureTarget& out) {
  phase = std::clamp(phase, 0, kPhaseOne);
  if (phase == 0 || (m_sceneCut && phase <= kPhaseOne / 2)) return Copy(m_earlier, out);
  if (phase == kPhaseOne || m_sceneCut) return Copy(m_later, out);
  if (m_mode == InterpolationMode::kBlend) return Blend(phase, out);
  PlanBlocks(PicturePair{&m_earlierLuma, &m_laterLuma, &m_forward[0], &m_backward[0]}, phase,
             m_plans, *m_pool, m_kernels);
  CompensatePicture(m_layout, m_earlier, m_later, m_plans, phase, out, *m_pool, m_kernels);
}

void FrameInterpolator::Copy(const PictureView& from, const PictureTarget& out) {
  ForEachLine(m_layout, *m_pool, [&](int p, int y) {
    const int64_t at = y * m_layout.pitch[p];
    std::memcpy(out.plane[p] + at, from.plane[p] + at,
                static_cast<size_t>(PlaneOf(m_layout, p).lineBytes));
  });
}

void FrameInterpolator::Blend(int phase, const PictureTarget& out) {
  const bool wide = ComponentsOf(m_layout).wide;
  ForEachLine(m_layout, *m_pool, [&](int p, int y) {
    const int64_t at = y * m_layout.pitch[p];
    const size_t bytes = static_cast<size_t>(PlaneOf(m_layout, p).lineBytes);
    const uint8_t* a = m_earlier.plane[p] + at;
    const uint8_t* b = m_later.plane[p] + at;
    uint8_t* o = out.plane[p] + at;
    if (wide) {
      m_kernels.blend10(a, b, o, bytes / 2, phase);
    } else {
      m_kernels.blend8(a, b, o, bytes, phase);
    }
  });
}
