// InterpolatorInspector: the tests' one view of what a FrameInterpolator measured and planned
// for its pair, which no caller of the interpolator needs. Reads only.
#pragma once

#include "engine/interpolation/frame_interpolator.h"

class InterpolatorInspector {
 public:
  explicit InterpolatorInspector(const FrameInterpolator& interpolator)
      : m_interpolator(interpolator) {}

  bool IsSceneCut() const { return m_interpolator.m_sceneCut; }
  // The full-size fields of the pair (empty when it is a cut or not in motion).
  const MotionField& Forward() const { return Measured(m_interpolator.m_forward); }
  const MotionField& Backward() const { return Measured(m_interpolator.m_backward); }
  // The block plans of the last motion-compensated Render.
  const PlanGrid& Plans() const { return m_interpolator.m_plans; }
  int Threads() const { return m_interpolator.m_pool->Threads(); }

 private:
  const MotionField& Measured(const std::vector<MotionField>& levels) const {
    static const MotionField kNone;
    return m_interpolator.m_motionMeasured && !m_interpolator.m_sceneCut ? levels[0] : kNone;
  }

  const FrameInterpolator& m_interpolator;
};
