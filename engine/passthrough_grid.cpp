/*
 * Rounds stream times to a grid of step d, and works out how many slots a gap or the end of the
 * stream may be filled with. Re-timing goes from time to slot number to slot start, so samples
 * that share a slot get the same start. Sums and products stay in WideTime and are wrapped or
 * saturated only on the way out.
 */
#include "engine/passthrough_grid.h"

#include "engine/wide_time.h"
#include "formats/wrapping_int.h"

namespace {

// The low 32 bits of v as a signed value.
int32_t Low32(WideTime v) { return WrapToInt32(static_cast<uint32_t>(v & 0xFFFFFFFF)); }

// The slot number before its cut to 32 bits; precondition d > 0.
WideTime WideSlot(int64_t t, int64_t segmentStart, int64_t d) {
  // Adding d / 2 makes the truncating division round to nearest for sums that are not negative:
  // with d = 400 and segmentStart 0, t = 599 gives 1, t = 600 gives 2.
  return (WideTime{t} + segmentStart + d / 2) / d;
}

}  // namespace

GridSlot PassThroughSlot(int64_t t, int64_t segmentStart, int64_t d) {
  GridSlot g;
  if (d <= 0) {
    g.status = SelectionStatus::kNoFrameDuration;
    return g;
  }
  g.slot = Low32(WideSlot(t, segmentStart, d));
  return g;
}

int64_t PassThroughSlotStart(int32_t n, int64_t segmentStart, int64_t d) {
  return SaturateTime(WideTime{n} * d - segmentStart);
}

RetimedSample RetimePassThrough(int64_t t, int64_t segmentStart, int64_t d) {
  RetimedSample r;
  const GridSlot g = PassThroughSlot(t, segmentStart, d);
  r.status = g.status;
  if (g.status != SelectionStatus::kOk) return r;
  r.slot = g.slot;
  r.start = PassThroughSlotStart(g.slot, segmentStart, d);
  r.stop = SaturateTime(WideTime{r.start} + d);
  return r;
}

bool GapBeyondFillLimit(int64_t last, int64_t current, int64_t d) {
  // Counts only the empty slots in between: last 4 and current 7 leave two.
  return (WideTime{current} - last - 1) * d > kGapFillLimit;
}

int64_t GapFillSlotCap(int64_t d) { return kGapFillLimit / d; }

uint64_t EndOfStreamRepeatCap(int64_t d) {
  return kEndOfStreamFillLimit / d > 0 ? static_cast<uint64_t>(kEndOfStreamFillLimit / d) : 1;
}

EndOfStreamFill PlanEndOfStreamFill(int64_t d, int64_t heldStart, int64_t segmentStart,
                                    int64_t segmentStop, int64_t fillTime) {
  EndOfStreamFill plan;
  if (d <= 0) {
    plan.status = SelectionStatus::kNoFrameDuration;
    return plan;
  }
  const WideTime q = (WideTime{heldStart} + d / 2 + segmentStart) / d;
  const int32_t next = Low32(q + 1);
  plan.firstStart = SaturateTime(WideTime{next} * d);
  const int64_t end = fillTime != -1 ? fillTime : segmentStop;
  plan.limit = SaturateTime(WideTime{end} - d / 2);
  if (end != INT64_MAX && plan.firstStart < plan.limit) {
    // Rounds up: d = 400, firstStart 400 and limit 1800 give 1799 / 400 = 4, the starts 400 to
    // 1600.
    plan.count = SaturateCount((WideTime{plan.limit} - plan.firstStart + d - 1) / d);
    if (plan.count > EndOfStreamRepeatCap(d)) plan.count = EndOfStreamRepeatCap(d);
  }
  return plan;
}

int64_t EndOfStreamRepeatStart(const EndOfStreamFill& plan, uint64_t k, int64_t d,
                               int64_t segmentStart) {
  return SaturateTime(WideTime{plan.firstStart} + WideTime{k} * d - segmentStart);
}
