#include "tests/support/selection_driver.h"

#include "engine/wide_time.h"

namespace {

// The run of one segment: the grid position and what has been delivered.
class SegmentRun {
 public:
  explicit SegmentRun(uint64_t slotLimit) : slotLimit_(slotLimit) {}

  // One conversion call with `prev` as the pair's previous frame; runs of slots of one source
  // are taken in one step.
  SelectionStatus Call(ZMCombineMode mode, float outputFps, float inputFps, int32_t prev,
                       const PairTimes& t) {
    ConversionSlots slots(mode, outputFps, inputFps, run_.nextOutput, t);
    return Take(slots, prev);
  }

 private:
  SelectionStatus Take(ConversionSlots& slots, int32_t prev) {
    for (SlotRun r; slots.NextRun(UINT64_MAX, &r);) {
      for (uint64_t k = 0; k < r.count && run_.slots.size() < slotLimit_; ++k) {
        run_.slots.push_back(DrivenSlot{SaturateTime(WideTime{r.start} + WideTime{k} * r.duration),
                                        prev, r.opening, r.closing});
      }
      run_.slotCount += r.count;
    }
    run_.nextOutput = slots.nextOutput();
    return slots.status();
  }

 public:
  // The end of the stream: the last kept frame makes the slots it still claims.
  void End(ZMCombineMode mode, float outputFps, float inputFps, int32_t last,
           const InputFrameTimes& frame) {
    ConversionSlots slots = ConversionSlots::LastFrame(mode, outputFps, inputFps, run_.nextOutput,
                                                       frame.start, frame.stop);
    Take(slots, last);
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
      call.status = segment.Call(mode, outputFps, inputFps, prev, t);
      call.kept = KeptForNextCall(mode, frame.stop, segment.run().nextOutput);
      segment.run().calls.push_back(call);
    }
    havePrev = KeptForNextCall(mode, frame.stop, segment.run().nextOutput);
    prev = current;
  }
  if (havePrev) segment.End(mode, outputFps, inputFps, prev, frames[prev]);
  return segment.run();
}
