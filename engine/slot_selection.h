// Which output slots of the conversion grid an input pair fills.
#pragma once

#include <cstdint>

#include "engine/selection_status.h"

// Times of the pair of one conversion call (samples without times read as 0 and 0).
struct PairTimes {
  int64_t prevStart = 0;  // P
  int64_t prevStop = 0;   // Pe
  int64_t curStart = 0;   // C
};

// L: FrameDuration(inputFps) when inputFps is not 0; else C - P, or Pe - P when C - P is
// above 10,000,000 (saturating).
int64_t InputFrameDuration(float inputFps, const PairTimes& t);

// The length the progressive rule gives the previous frame: l, or C - P when its stop comes
// before the next start and C - P is longer (a frame lasts until the next one starts, as in a
// variable-rate stream whose stops keep the nominal frame time).
int64_t PreviousFrameLength(int64_t l, const PairTimes& t);

struct ProgressiveSelection {
  SelectionStatus status = SelectionStatus::kOk;
  int64_t frameDuration = 0;  // D, taken once for the call
  uint64_t count = 0;         // slots the previous frame fills, from nextOutput in steps of D
};

// The progressive rule: outputFps not > 0 gives kInvalidRate; D <= 0 kNoFrameDuration;
// nextOutput > C kFail; D == L a count of 1; else the half-slot slot count, kFail when the
// current frame claims the first slot. On kOk the filter delivers `count` copies of the
// previous frame at nextOutput, nextOutput + D, ... (count >= 1). Runs in constant time
// whatever the gap between the times; the count can be huge.
ProgressiveSelection SelectProgressive(float outputFps, float inputFps, int64_t nextOutput,
                                       const PairTimes& t);

// Field numbers of a pair: 0, 1 the previous frame's first and second field, 2, 3 the current
// frame's; kNoField for none.
inline constexpr int kNoField = -1;

struct FieldPair {
  int opening = kNoField;  // i
  int closing = kNoField;  // j
};

// Fields of the slot [s, s + d) over the pair, with field duration h: opening i = first field
// starting at or after s, closing j = field during which the slot ends, i == j making j = i + 1.
// Either may be kNoField; the call then fails (kFail).
FieldPair SelectFields(int64_t s, int64_t d, const PairTimes& t, int64_t h);

// A number of consecutive slots s, s + d, ... that start before C and all get the fields of the
// slot at s: those before the next field boundary that a slot's start or end crosses (at least
// 1 when s < C, else 0; 0 for d <= 0). Lets a report walk a long run in one step.
uint64_t FieldSlotRun(int64_t s, int64_t d, const PairTimes& t, int64_t h);

struct FieldCall {
  SelectionStatus status = SelectionStatus::kOk;
  bool hasSlots = false;      // false: deliver nothing (nextOutput >= C, or a failed check)
  int64_t frameDuration = 0;  // D
  int64_t fieldDuration = 0;  // H = L / 2
};

// The entry checks of a field call, in order: nextOutput >= C gives kOk without slots; then
// outputFps not > 0 kInvalidRate; D <= 0 kNoFrameDuration. Otherwise kOk with slots: the filter
// then loops while nextOutput < C, asks SelectFields for each slot, stops with kFail on
// kNoField, and advances nextOutput with AddTime(nextOutput, D) after each delivery.
FieldCall BeginFieldCall(float outputFps, float inputFps, int64_t nextOutput, const PairTimes& t);
