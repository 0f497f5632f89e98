/*
 * Splits one conversion call into runs of output slots. The constructor or a factory settles the
 * status, the slot length and whether there are slots at all; NextRun then hands them out and
 * moves nextOutput_ along the grid, so a caller loops until it returns false and reads status()
 * and nextOutput() afterwards. Progressive, last-frame and interpolated calls count down
 * remaining_, whereas field calls look up their fields at each new position.
 */
#include "engine/conversion_slots.h"

#include <algorithm>

#include "engine/wide_time.h"

ConversionSlots::ConversionSlots(ZMCombineMode mode, float outputFps, float inputFps,
                                 int64_t nextOutput, const PairTimes& times)
    : mode_(mode), times_(times), nextOutput_(nextOutput) {
  if (mode == ZMCOMBINE_Progressive) {
    const ProgressiveSelection selection =
        SelectProgressive(outputFps, inputFps, nextOutput, times);
    status_ = selection.status;
    frameDuration_ = selection.frameDuration;
    remaining_ = selection.status == SelectionStatus::kOk ? selection.count : 0;
    hasSlots_ = remaining_ > 0;
  } else {
    const FieldCall call = BeginFieldCall(outputFps, inputFps, nextOutput, times);
    status_ = call.status;
    frameDuration_ = call.frameDuration;
    fieldDuration_ = call.fieldDuration;
    hasSlots_ = call.hasSlots;
  }
}

ConversionSlots ConversionSlots::LastFrame(ZMCombineMode mode, float outputFps, float inputFps,
                                           int64_t nextOutput, int64_t start, int64_t stop,
                                           int64_t limit) {
  // The sum is wide because start + limit may pass INT64_MAX; the smaller of the two fits again,
  // as it never exceeds stop.
  const int64_t end = static_cast<int64_t>(std::min(WideTime{stop}, WideTime{start} + limit));
  // The frame lasts its own [start, end) (a rate of 0 takes the length from the times), not
  // the declared rate's frame time; a stop at or before the start keeps the declared rate.
  const float lengthRate = end > start ? 0.0f : inputFps;
  ConversionSlots slots(ZMCOMBINE_Progressive, outputFps, lengthRate, nextOutput,
                        PairTimes{start, end, end});
  // A next frame that claims the first slot: the last frame claims none, and none is dropped.
  if (slots.status_ == SelectionStatus::kFail) slots.status_ = SelectionStatus::kOk;
  // Slots are counted as progressive in both modes; in field mode this flag makes NextRun name
  // fields 0 and 1, the last frame standing as the pair's previous frame.
  slots.lastFrame_ = mode == ZMCOMBINE_Field;
  return slots;
}

ConversionSlots ConversionSlots::Interpolated(float outputFps, float inputFps, int64_t nextOutput,
                                              const PairTimes& times) {
  ConversionSlots slots(ZMCOMBINE_Progressive, outputFps, inputFps, nextOutput, times);
  if (slots.status_ == SelectionStatus::kFail) slots.status_ = SelectionStatus::kOk;
  slots.remaining_ = 0;
  if (slots.status_ == SelectionStatus::kOk && nextOutput < times.curStart) {
    // ceil((C - nextOutput) / D), in wide arithmetic: the gap may be any 64-bit span.
    const uint64_t gap = static_cast<uint64_t>(times.curStart) - static_cast<uint64_t>(nextOutput);
    const uint64_t d = static_cast<uint64_t>(slots.frameDuration_);
    // The division needs d above 0, hence the kOk test. With a gap of 1,000,000 and d of 333,667
    // the quotient is 2 with a remainder, so 3 slots start before the current frame, at offsets 0,
    // 333,667 and 667,334.
    slots.remaining_ = gap / d + (gap % d != 0 ? 1 : 0);
  }
  slots.hasSlots_ = slots.remaining_ > 0;
  return slots;
}

bool ConversionSlots::NextRun(uint64_t limit, SlotRun* run) {
  if (!hasSlots_) return false;
  uint64_t count = 0;
  FieldPair fields;
  if (mode_ == ZMCOMBINE_Progressive) {
    // A limit of 0 would give empty runs without end; 5 slots left with a limit of 2 come out as
    // 2, 2 and 1.
    count = std::min(limit, remaining_);
    remaining_ -= count;
    if (lastFrame_) fields = FieldPair{0, 1};
  } else {
    if (nextOutput_ >= times_.curStart) {
      hasSlots_ = false;
      return false;
    }
    fields = SelectFields(nextOutput_, frameDuration_, times_, fieldDuration_);
    if (fields.opening == kNoField || fields.closing == kNoField) {
      status_ = SelectionStatus::kFail;
      hasSlots_ = false;
      return false;
    }
    count = std::min(limit, FieldSlotRun(nextOutput_, frameDuration_, times_, fieldDuration_));
  }
  run->start = nextOutput_;
  run->duration = frameDuration_;
  run->count = count;
  run->opening = fields.opening;
  run->closing = fields.closing;
  nextOutput_ = SaturateTime(WideTime{nextOutput_} + WideTime{count} * frameDuration_);
  if (mode_ == ZMCOMBINE_Progressive && remaining_ == 0) hasSlots_ = false;
  return true;
}
