// The slots of one conversion call, as an iterator: the one loop over the output grid that
// both the filter and the selection driver run.
#pragma once

#include <cstdint>

#include "engine/selection_status.h"
#include "engine/slot_selection.h"
#include "engine/stream_bounds.h"
#include "include/ZMFramerateConverterModes.h"

// Consecutive slots of one call that are made from the same source: `count` slots of
// `duration` from `start`. Progressive runs carry no fields (kNoField); field runs name the
// opening and closing field of the pair (0, 1 previous frame, 2, 3 current frame).
struct SlotRun {
  int64_t start = 0;
  int64_t duration = 0;
  uint64_t count = 0;
  int opening = kNoField;
  int closing = kNoField;
};

// The slots that the pair (previous, current) fills from nextOutput on, in grid order. The
// selection is taken when the call begins; NextRun hands the slots out a run at a time and
// moves the call's own grid position past them. A field call can end early on a slot whose
// fields cannot be found: status() then turns to kFail after the slots before it.
class ConversionSlots {
 public:
  ConversionSlots(ZMCombineMode mode, float outputFps, float inputFps, int64_t nextOutput,
                  const PairTimes& times);

  // The last call of a stream: the slots from nextOutput on that the last frame [start, stop)
  // claims by the half-slot rule, its stop standing in for the missing next frame's start. In
  // field mode they are woven from the frame's own two fields. A stop more than
  // `limit` after the start (a stop time far off, as a damaged stamp gives) counts as
  // start + limit, so the end of a stream never makes more than that span of frames.
  static ConversionSlots LastFrame(ZMCombineMode mode, float outputFps, float inputFps,
                                   int64_t nextOutput, int64_t start, int64_t stop,
                                   int64_t limit = kLastFrameLimit);

  // A progressive call whose slots are made between the pair (the frame interpolation): the
  // slots from nextOutput on that start before the current frame, each made at its position
  // between the two frames. The entry checks are the progressive rule's (kInvalidRate,
  // kNoFrameDuration); no slot is a failure, as every slot lies between two frames.
  static ConversionSlots Interpolated(float outputFps, float inputFps, int64_t nextOutput,
                                      const PairTimes& times);

  // The next run, at most `limit` slots long (limit >= 1); false when the call has no more.
  bool NextRun(uint64_t limit, SlotRun* run);

  // kOk, or the failure of the call (from its start, or a field slot that ended it).
  SelectionStatus status() const { return status_; }
  // The grid position after the slots handed out so far.
  int64_t nextOutput() const { return nextOutput_; }

 private:
  ZMCombineMode mode_;
  PairTimes times_;
  SelectionStatus status_ = SelectionStatus::kOk;
  int64_t nextOutput_;
  int64_t frameDuration_ = 0;
  int64_t fieldDuration_ = 0;
  uint64_t remaining_ = 0;  // progressive and last-frame calls: slots left of the count
  bool hasSlots_ = false;
  bool lastFrame_ = false;  // a field call's last frame: counted as progressive
};

// The pin keeps a timed frame for the next call while it may still claim a slot. A frame
// lasts until the next one starts: in progressive mode its stop may come before the next start
// (a variable-rate stream) and it is always kept, the next call dropping it if it claims no
// slot; in field mode it is kept while its stop lies after the grid position.
inline bool KeptForNextCall(ZMCombineMode mode, int64_t frameStop, int64_t nextOutput) {
  return mode == ZMCOMBINE_Progressive || frameStop > nextOutput;
}
