// Pictures between two input pictures: blended, or motion compensated.
//
// SetPair takes the two inputs an output slot lies between and, for motion, measures motion in
// both directions (the previous pair's vectors seed the search); Render then makes the picture
// at any phase between them, as often as slots fall between the pair. A pair whose pictures do
// not match (a scene cut, judged alike in both modes) renders as the nearer input; a change
// of the whole picture's brightness (a fade) is seen through when matching. Work within one picture
// is spread over a band pool; results do not depend on the thread count or the SIMD level.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/interpolation/band_pool.h"
#include "engine/interpolation/interpolation_picture.h"
#include "engine/interpolation/luma_pyramid.h"
#include "engine/interpolation/motion_compensation.h"
#include "engine/interpolation/motion_search.h"
#include "engine/interpolation/pixel_kernels.h"
#include "engine/interpolation/scene_change.h"

enum class InterpolationMode : int32_t {
  kNone = 0,    // whole frames repeated or dropped
  kBlend = 1,   // the two neighbours weighted by the slot's position between them
  kMotion = 2,  // motion compensated
};

struct InterpolatorOptions {
  int threads = 0;                    // 0: the process's shared pool, one thread per processor
  SimdLevel simd = SimdLevel::kAvx2;  // the best supported up to this
};

// Phases are in 1/256 of the way from the earlier to the later picture.
inline constexpr int kPhaseOne = 256;

class FrameInterpolator {
 public:
  explicit FrameInterpolator(const InterpolatorOptions& options = InterpolatorOptions{});

  // Takes the pair (same layout, which must be interpolable; the views must stay valid until
  // the pair's last Render). False, and no pair, for a layout that is not interpolable or
  // mode kNone. A geometry change drops the previous pair's vectors.
  bool SetPair(const PictureLayout& layout, const PictureView& earlier, const PictureView& later,
               InterpolationMode mode);

  // The picture at phase / 256 (clamped to 0..256) into out (the pair's layout). 0 and 256 are
  // copies of the inputs; a scene cut gives the nearer input, the earlier one at 128.
  // Precondition: SetPair succeeded.
  void Render(int phase, const PictureTarget& out);

 private:
  friend class InterpolatorInspector;  // the tests' one view of what is measured

  void Copy(const PictureView& from, const PictureTarget& out);
  void Blend(int phase, const PictureTarget& out);
  bool SamePair(const PictureLayout& layout, const PictureView& earlier,
                const PictureView& later) const;
  void MeasurePair();
  void MeasureMotion();

  // Settings.
  const PixelKernels& m_kernels;
  std::shared_ptr<BandPool> m_pool;
  // The current pair.
  PictureLayout m_layout{};
  PictureView m_earlier{};
  PictureView m_later{};
  InterpolationMode m_mode = InterpolationMode::kNone;
  bool m_sceneCut = false;
  bool m_motionMeasured = false;  // the current pair's fields are its own
  // The cut measure of the current pair, once a pair of this geometry was measured.
  CutMeasure m_cut{};
  bool m_hasCut = false;
  // Motion of the current pair (per pyramid level) and of the previous one.
  LumaPyramid m_earlierLuma;
  LumaPyramid m_laterLuma;
  std::vector<MotionField> m_forward;
  std::vector<MotionField> m_backward;
  std::vector<MotionField> m_previousForward;
  std::vector<MotionField> m_previousBackward;
  PlanGrid m_plans;
};
