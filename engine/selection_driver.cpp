/*
 * Runs the slot selection over a list of frame times and records what each call gave. A frame that
 * follows a kept one is paired with it, and the progressive or the field rule picks the pair's
 * slots. Both start at the shared nextOutput, which DeliverSlots moves on, so each call depends on
 * the ones before it. A failed call is recorded and the run goes on.
 */
#include "engine/selection_driver.h"

#include "engine/slot_selection.h"
#include "engine/time_arithmetic.h"
#include "engine/wide_time.h"

namespace {

// The run of one segment: the grid position and what has been delivered.
class SegmentRun {
 public:
  explicit SegmentRun(uint64_t slotLimit) : slotLimit_(slotLimit) {}

  // Delivers `count` slots of the same source at nextOutput, advancing by d (progressive
  // slots carry no fields).
  void DeliverSlots(int32_t frame, const FieldPair& f, uint64_t count, int64_t d) {
    // slotLimit_ bounds only the stored list: slotCount and nextOutput still take the whole count,
    // so a small limit does not change the selection.
    for (uint64_t k = 0; k < count && run_.slots.size() < slotLimit_; ++k) {
      run_.slots.push_back(DrivenSlot{SaturateTime(WideTime{run_.nextOutput} + WideTime{k} * d),
                                      frame, f.opening, f.closing});
    }
    run_.slotCount += count;
    run_.nextOutput = SaturateTime(WideTime{run_.nextOutput} + WideTime{count} * d);
  }

  // One ConvertProgressive call.
  SelectionStatus Progressive(float outputFps, float inputFps, int32_t prev, const PairTimes& t) {
    const ProgressiveSelection sel = SelectProgressive(outputFps, inputFps, run_.nextOutput, t);
    if (sel.status == SelectionStatus::kOk) {
      DeliverSlots(prev, FieldPair{}, sel.count, sel.frameDuration);
    }
    return sel.status;
  }

  // One ConvertFields call.
  SelectionStatus Fields(float outputFps, float inputFps, int32_t prev, const PairTimes& t) {
    const FieldCall call = BeginFieldCall(outputFps, inputFps, run_.nextOutput, t);
    if (!call.hasSlots) return call.status;
    // Each pass delivers one run of slots with equal fields. FieldSlotRun gives at least 1 while
    // nextOutput is before curStart, so the loop advances; slots delivered before a kFail stay.
    while (run_.nextOutput < t.curStart) {
      const FieldPair f = SelectFields(run_.nextOutput, call.frameDuration, t, call.fieldDuration);
      if (f.opening == kNoField || f.closing == kNoField) return SelectionStatus::kFail;
      const uint64_t count = FieldSlotRun(run_.nextOutput, call.frameDuration, t, call.fieldDuration);
      DeliverSlots(prev, f, count, call.frameDuration);
    }
    return SelectionStatus::kOk;
  }

  DriverRun& run() { return run_; }

 private:
  uint64_t slotLimit_;
  DriverRun run_;
};

}  // namespace

DriverRun RunSelection(ZMCombineMode mode, float outputFps, float inputFps,
                       const std::vector<InputFrameTimes>& frames, uint64_t slotLimit) {
  SegmentRun segment(slotLimit);
  bool havePrev = false;
  int32_t prev = 0;
  for (size_t index = 0; index < frames.size(); ++index) {
    const int32_t current = static_cast<int32_t>(index);
    const InputFrameTimes& frame = frames[index];
    if (havePrev) {
      const PairTimes t{frames[prev].start, frames[prev].stop, frame.start};
      DrivenCall call;
      call.frame = current;
      call.status = mode == ZMCOMBINE_Progressive
                        ? segment.Progressive(outputFps, inputFps, prev, t)
                        : segment.Fields(outputFps, inputFps, prev, t);
      call.kept = frame.stop > segment.run().nextOutput;
      segment.run().calls.push_back(call);
    }
    // Tested after the call, which may have moved nextOutput. With nextOutput at 800, a frame
    // stopping at 800 is not held and the next frame makes no call; one stopping at 801 is held.
    havePrev = frame.stop > segment.run().nextOutput;
    prev = current;
  }
  return segment.run();
}
