// The pass-through grid (anchored at time 0 of the upstream time line) and the fill arithmetic.
#pragma once

#include <cstdint>

#include "engine/selection_status.h"
#include "engine/stream_bounds.h"

struct GridSlot {
  SelectionStatus status = SelectionStatus::kOk;  // kNoFrameDuration when d <= 0
  int32_t slot = 0;                               // n(t)
};

// n(t) = (t + segmentStart + d / 2) / d, truncating toward zero, the sum taken without
// overflow, cut to a signed 32-bit value (its low 32 bits, as a wrapping conversion).
GridSlot PassThroughSlot(int64_t t, int64_t segmentStart, int64_t d);

// Stream-time start of slot n: n × d - segmentStart (saturating).
int64_t PassThroughSlotStart(int32_t n, int64_t segmentStart, int64_t d);

struct RetimedSample {
  SelectionStatus status = SelectionStatus::kOk;  // kNoFrameDuration when d <= 0
  int32_t slot = 0;
  int64_t start = 0;  // slot start, the new sample start (and m_rtLastOutput)
  int64_t stop = 0;   // start + d
};

// The pass-through re-timing of a sample starting at t.
RetimedSample RetimePassThrough(int64_t t, int64_t segmentStart, int64_t d);

// A gap from the slot after `last` to the slot `current` (both slot numbers) longer than
// kGapFillLimit at frame duration d.
bool GapBeyondFillLimit(int64_t last, int64_t current, int64_t d);

// The most empty slots one gap fill makes at frame duration d > 0 (kGapFillLimit of them).
int64_t GapFillSlotCap(int64_t d);

// The most repeats one end-of-stream fill makes at frame duration d > 0 (kEndOfStreamFillLimit
// of them, at least one).
uint64_t EndOfStreamRepeatCap(int64_t d);

struct EndOfStreamFill {
  SelectionStatus status = SelectionStatus::kOk;  // kNoFrameDuration when d <= 0
  int64_t firstStart = 0;                         // first repeat's start on the upstream time line
  int64_t limit = 0;   // repeats are made while start < limit, start growing by d
  uint64_t count = 0;  // number of repeats that rule gives
};

// For the held frame starting at heldStart (stream time): q = (heldStart + d / 2 +
// segmentStart) / d; firstStart = (int32)(q + 1) × d, the start of the next slot of the grid;
// limit = (fillTime != -1 ? fillTime : segmentStop) - d / 2. Repeat k starts at
// firstStart + k × d - segmentStart (stream time), for k < count, and count is at most
// EndOfStreamRepeatCap(d). An open-ended end (INT64_MAX) gives no repeats.
EndOfStreamFill PlanEndOfStreamFill(int64_t d, int64_t heldStart, int64_t segmentStart,
                                    int64_t segmentStop, int64_t fillTime);

// Stream-time start of repeat k of a plan: firstStart + k × d - segmentStart (saturating).
int64_t EndOfStreamRepeatStart(const EndOfStreamFill& plan, uint64_t k, int64_t d,
                               int64_t segmentStart);
