// Pictures between two input pictures: blended, or motion compensated.
//
// SetPair takes the two inputs an output slot lies between and, for motion, measures motion in
// both directions (the previous pair's vectors seed the search); Render then makes the picture
// at any phase between them, as often as slots fall between the pair. A pair whose pictures do
// not match anywhere (a scene cut) renders as the nearer input. Work within one picture is
// spread over a band pool; results do not depend on the thread count or the SIMD level.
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

enum class InterpolationMode : int32_t {
  kNone = 0,    // whole frames repeated or dropped
  kBlend = 1,   // the two neighbours weighted by the slot's position between them
  kMotion = 2,  // motion compensated
};

struct InterpolatorOptions {
  int threads = 0;                    // 0: the process's shared pool, one thread per processor
  SimdLevel simd = SimdLevel::kAvx2;  // the best supported up to this
};

// A full-size block has no match when its best match in either direction differs by more than
// kCutMatch a sample on average and by more than kCutSpreadPercent of the two windows' spread
// about their means (what two unrelated windows differ by); a pair counts as a scene cut when
// kCutSharePercent of its blocks have none.
inline constexpr int kCutMatch = 12;
inline constexpr int kCutSpreadPercent = 40;
inline constexpr int kCutSharePercent = 50;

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

  bool IsSceneCut() const { return m_sceneCut; }
  const MotionField& Forward() const { return m_forward[0]; }
  const MotionField& Backward() const { return m_backward[0]; }
  // The block plans of the last motion-compensated Render.
  const PlanGrid& Plans() const { return m_plans; }
  int Threads() const { return m_pool->Threads(); }

 private:
  void Copy(const PictureView& from, const PictureTarget& out);
  void Blend(int phase, const PictureTarget& out);
  bool DetectSceneCut();

  // Settings.
  const PixelKernels& m_kernels;
  std::shared_ptr<BandPool> m_pool;
  // The current pair.
  PictureLayout m_layout{};
  PictureView m_earlier{};
  PictureView m_later{};
  InterpolationMode m_mode = InterpolationMode::kNone;
  bool m_sceneCut = false;
  // Motion of the current pair (per pyramid level) and of the previous one.
  LumaPyramid m_earlierLuma;
  LumaPyramid m_laterLuma;
  std::vector<MotionField> m_forward;
  std::vector<MotionField> m_backward;
  std::vector<MotionField> m_previousForward;
  std::vector<MotionField> m_previousBackward;
  PlanGrid m_plans;
};
