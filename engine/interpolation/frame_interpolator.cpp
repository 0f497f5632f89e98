/*
 * Makes pictures between two inputs. SetPair stores the views, measures the pair's brightness
 * match and scene cut and, for motion, the vectors both ways; Render then picks a copy, a blend or
 * block compensation from that state. Some measurements carry over: the last cut measure helps
 * judge the next pair and the last vectors seed the next search. The object's state has no lock,
 * so calls of SetPair and Render on one object must not overlap.
 */
#include "engine/interpolation/frame_interpolator.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kRowsPerBand = 32;

bool SameGeometry(const PictureLayout& a, const PictureLayout& b) {
  return a.format == b.format && a.width == b.width && a.height == b.height;
}

// Calls line(plane, y) for every line of every plane, in bands.
template <typename Line>
void ForEachLine(const PictureLayout& layout, BandPool& pool, const Line& line) {
  // Bands never cross planes: a plane of 1080 lines gives 34 bands, the last with 24 lines.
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
    // With kNone stored, the next SetPair cannot match the old pair and measures afresh.
    m_mode = InterpolationMode::kNone;
    return false;
  }
  // The same pair again in another mode keeps what was measured of it.
  const bool same = m_mode != InterpolationMode::kNone && SamePair(layout, earlier, later);
  m_mode = mode;
  if (!same) {
    if (!SameGeometry(layout, m_layout)) {
      // Vectors of another geometry cannot seed this search, and with m_hasCut false the cut is
      // judged without a previous measure.
      m_forward.clear();
      m_backward.clear();
      m_hasCut = false;
    }
    m_layout = layout;
    m_earlier = earlier;
    m_later = later;
    m_motionMeasured = false;
    MeasurePair();
  }
  // A pair first set for blending gets its vectors only when it is set again for motion; a cut
  // needs none, as Render then copies.
  if (mode == InterpolationMode::kMotion && !m_sceneCut && !m_motionMeasured) MeasureMotion();
  return true;
}

bool FrameInterpolator::SamePair(const PictureLayout& layout, const PictureView& earlier,
                                 const PictureView& later) const {
  if (!SameGeometry(layout, m_layout)) return false;
  for (int p = 0; p < kMaxPlanes; ++p) {
    if (layout.pitch[p] != m_layout.pitch[p] || earlier.plane[p] != m_earlier.plane[p] ||
        later.plane[p] != m_later.plane[p])
      return false;
  }
  return true;
}

void FrameInterpolator::MeasurePair() {
  m_earlierLuma.Build(m_layout, m_earlier, *m_pool);
  m_laterLuma.Build(m_layout, m_later, *m_pool);
  const BrightnessMap brightness = MatchBrightness(m_earlierLuma, m_laterLuma);
  // Only the luma used for matching is remapped; Blend and CompensatePicture still read the pixels
  // of m_later.
  if (!brightness.identity) m_laterLuma.Map(brightness.level, *m_pool);
  const CutMeasure previous = m_cut;
  m_cut = MeasureCut(m_earlierLuma, m_laterLuma, *m_pool, m_kernels);
  m_sceneCut = ::IsSceneCut(m_cut, m_hasCut ? &previous : nullptr);
  m_hasCut = true;
  if (m_sceneCut) {
    // Nothing of the earlier shot is in the next pair: no vectors to seed its search with.
    m_forward.clear();
    m_backward.clear();
  }
}

void FrameInterpolator::MeasureMotion() {
  // The swap turns the last vectors into seeds and reuses the older buffers for output; after a
  // cut the seeds are empty.
  m_previousForward.swap(m_forward);
  m_previousBackward.swap(m_backward);
  EstimateMotion(m_earlierLuma, m_laterLuma, MotionHints{&m_previousForward, nullptr}, m_forward,
                 *m_pool, m_kernels);
  // Must follow the forward search, whose finished vectors it takes as a hint.
  EstimateMotion(m_laterLuma, m_earlierLuma, MotionHints{&m_previousBackward, &m_forward},
                 m_backward, *m_pool, m_kernels);
  m_motionMeasured = true;
}

void FrameInterpolator::Render(int phase, const PictureTarget& out) {
  phase = std::clamp(phase, 0, kPhaseOne);
  if (phase == 0 || (m_sceneCut && phase <= kPhaseOne / 2)) return Copy(m_earlier, out);
  if (phase == kPhaseOne || m_sceneCut) return Copy(m_later, out);
  if (m_mode == InterpolationMode::kBlend) return Blend(phase, out);
  // Reached only for motion without a cut, where SetPair has run MeasureMotion; after a cut both
  // vectors are empty and indexing [0] would be invalid.
  PlanBlocks(PicturePair{&m_earlierLuma, &m_laterLuma, &m_forward[0], &m_backward[0]}, phase,
             m_plans, *m_pool, m_kernels);
  CompensatePicture(m_layout, m_earlier, m_later, m_plans, phase, out, *m_pool, m_kernels);
}

void FrameInterpolator::Copy(const PictureView& from, const PictureTarget& out) {
  ForEachLine(m_layout, *m_pool, [&](int p, int y) {
    const int64_t at = y * m_layout.pitch[p];
    // Only lineBytes are written, so padding up to the pitch in out stays as it was.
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
      // Wide components take two bytes each, so a line of 3840 bytes is passed as 1920 components.
      m_kernels.blend10(a, b, o, bytes / 2, phase);
    } else {
      m_kernels.blend8(a, b, o, bytes, phase);
    }
  });
}
