// Runs a sequence of input frames through the slot selection as the input pin does: the
// tests' model of the pin, which the golden cadences and the command's tests compare with.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/conversion_slots.h"
#include "engine/selection_status.h"

struct InputFrameTimes {
  int64_t start = 0;
  int64_t stop = 0;
};

// One output slot: its start and the source. Progressive: `frame` is the index of the source
// frame, fields kNoField (-1). Field: `frame` is the index of the pair's previous frame and
// opening / closing are the field numbers of that pair (0, 1 previous, 2, 3 current).
struct DrivenSlot {
  int64_t start = 0;
  int32_t frame = 0;
  int32_t opening = -1;
  int32_t closing = -1;
};

// One conversion call: the index of the current frame and the selection's status (before the
// pin absorbs it) and whether the pin kept the current frame as its next previous frame.
struct DrivenCall {
  int32_t frame = 0;
  SelectionStatus status = SelectionStatus::kOk;
  bool kept = false;
};

struct DriverRun {
  std::vector<DrivenSlot> slots;  // in delivery order, at most slotLimit of them
  uint64_t slotCount = 0;         // all slots delivered, listed or not
  std::vector<DrivenCall> calls;
  int64_t nextOutput = 0;  // the grid position at the end
};

// One segment from nextOutput 0: frame 0 makes no call; each later frame with a previous frame
// makes one; after each frame the pin keeps it as the previous frame only while its stop is
// after nextOutput. At the end of the stream the frame still kept makes the slots it claims
// (ConversionSlots::LastFrame); those slots are not a call. Slots beyond the first slotLimit are
// counted, not listed; runs of slots with one source are counted in one step, so a jump in the
// input times costs no more than a few slots.
DriverRun RunSelection(ZMCombineMode mode, float outputFps, float inputFps,
                       const std::vector<InputFrameTimes>& frames, uint64_t slotLimit = 1u << 20);
