#include "engine/slot_selection.h"

#include <algorithm>

#include "engine/frame_duration.h"
#include "engine/wide_time.h"

namespace {

constexpr int64_t kOneSecond = 10000000;

// The half-slot rule: a frame [x, x + l) claims the slot [s, e) when it lies wholly inside it,
// or when its overlap, converted to float, divided by the float of d, is at least 0.5.
bool Claims(WideTime x, WideTime l, WideTime s, WideTime e, int64_t d) {
  if (x >= s && x + l <= e) return true;
  const WideTime overlap = std::min(x + l, e) - std::max(x, s);
  return static_cast<float>(overlap) / static_cast<float>(d) >= 0.5f;
}

// Number of slots s0, s0 + d, ... counted before a new start reaches c: at least 1 (the slot at
// s0 itself is counted even when s0 == c, as on the first slot of a call).
WideTime SlotsBefore(WideTime s0, WideTime c, int64_t d) {
  return c > s0 ? (c - s0 + d - 1) / d : 1;
}

// The slot count of the progressive rule, from s = nextOutput, the previous frame lasting
// prevLength and the current one l. Runs of slots that neither frame claims, or that the
// previous frame covers whole, are counted in one step each, so a jump in the input times
// costs no more than a few slots. Gives -1 when the current frame claims the first slot.
WideTime CountProgressiveSlots(int64_t nextOutput, const PairTimes& t, int64_t prevLength,
                               int64_t l, int64_t d) {
  const WideTime p = t.prevStart, c = t.curStart, len = prevLength;
  const WideTime prevLow = std::min(p, p + len), prevHigh = std::max(p, p + len);
  const WideTime curLow = std::min(c, c + WideTime{l});
  WideTime s = nextOutput;
  WideTime count = 0;
  for (;;) {
    const WideTime e = s + d;
    // Slots of a run: [s, e) and the following ones while the run's condition holds.
    WideTime run = 0;
    if ((s > prevHigh || e < prevLow) && e < curLow) {
      // Neither frame meets the slot: it counts for the previous frame.
      const WideTime bound = s > prevHigh ? curLow : std::min(prevLow, curLow);
      run = (bound - 1 - e) / d + 1;
    } else if (s >= p && e <= p + len) {
      // The previous frame covers the whole slot.
      run = (p + len - e) / d + 1;
    } else if (len < 0 && s <= p && e >= p + len) {
      // A negative length: the previous frame lies "wholly inside" every slot up to p.
      run = (p - s) / d + 1;
    }
    if (run > 0) {
      run = std::min(run, SlotsBefore(s, c, d));
      count += run;
      s += run * d;
      if (s >= c) return count;
      continue;
    }
    if (!Claims(p, len, s, e, d) && Claims(c, l, s, e, d)) return count == 0 ? -1 : count;
    ++count;
    s += d;
    if (s >= c) return count;
  }
}

}  // namespace

int64_t InputFrameDuration(float inputFps, const PairTimes& t) {
  if (inputFps != 0.0f) return FrameDuration(inputFps);
  const int64_t between = SaturateTime(WideTime{t.curStart} - t.prevStart);
  return between > kOneSecond ? SaturateTime(WideTime{t.prevStop} - t.prevStart) : between;
}

int64_t PreviousFrameLength(int64_t l, const PairTimes& t) {
  const WideTime between = WideTime{t.curStart} - t.prevStart;
  if (t.prevStop < t.curStart && l > 0 && between > l) return SaturateTime(between);
  return l;
}

ProgressiveSelection SelectProgressive(float outputFps, float inputFps, int64_t nextOutput,
                                       const PairTimes& t) {
  ProgressiveSelection r;
  r.frameDuration = FrameDuration(outputFps);
  if (!(outputFps > 0.0f)) {
    r.status = SelectionStatus::kInvalidRate;
  } else if (r.frameDuration <= 0) {
    r.status = SelectionStatus::kNoFrameDuration;
  } else if (nextOutput > t.curStart) {
    r.status = SelectionStatus::kFail;
  } else {
    const int64_t l = InputFrameDuration(inputFps, t);
    const int64_t prevLength = PreviousFrameLength(l, t);
    // When frames last until the next start, the current one holds the rest of a slot that the
    // previous one leaves (it or a later frame is on screen there).
    const int64_t curLength = prevLength != l ? std::max(l, r.frameDuration) : l;
    const WideTime count =
        r.frameDuration == l && prevLength == l
            ? 1
            : CountProgressiveSlots(nextOutput, t, prevLength, curLength, r.frameDuration);
    if (count < 0) {
      r.status = SelectionStatus::kFail;
    } else {
      r.count = SaturateCount(count);
    }
  }
  return r;
}

FieldPair SelectFields(int64_t s, int64_t d, const PairTimes& t, int64_t h) {
  const WideTime start = s, end = WideTime{s} + d, p = t.prevStart, c = t.curStart;
  FieldPair f;
  if (start <= p) {
    f.opening = 0;
  } else if (start <= p + h) {
    f.opening = 1;
  } else if (start <= c) {
    f.opening = 2;
  } else if (start <= c + h) {
    f.opening = 3;
  }
  if (end <= p + h) {
    f.closing = 0;
  } else if (end <= p + 2 * WideTime{h}) {
    f.closing = 1;
  } else if (end <= c + h) {
    f.closing = 2;
  } else if (end <= c + 2 * WideTime{h}) {
    f.closing = 3;
  }
  if (f.opening != kNoField && f.opening == f.closing) {
    f.closing = f.opening < 3 ? f.opening + 1 : kNoField;
  }
  return f;
}

uint64_t FieldSlotRun(int64_t s, int64_t d, const PairTimes& t, int64_t h) {
  const WideTime start = s, end = start + d, p = t.prevStart, c = t.curStart;
  if (start >= c || d <= 0) return 0;
  // Each field number holds while the slot's start (or end) stays at or before its bound.
  const WideTime openingBound[] = {p, p + h, c, c + h};
  const WideTime closingBound[] = {p + h, p + 2 * WideTime{h}, c + h, c + 2 * WideTime{h}};
  WideTime run = SlotsBefore(start, c, d);
  int opening = 0;
  while (opening < 4 && start > openingBound[opening]) ++opening;
  if (opening < 4) run = std::min(run, (openingBound[opening] - start) / d + 1);
  int closing = 0;
  while (closing < 4 && end > closingBound[closing]) ++closing;
  if (closing < 4) run = std::min(run, (closingBound[closing] - end) / d + 1);
  return SaturateCount(run);
}

FieldCall BeginFieldCall(float outputFps, float inputFps, int64_t nextOutput, const PairTimes& t) {
  FieldCall call;
  call.frameDuration = FrameDuration(outputFps);
  if (nextOutput >= t.curStart) return call;
  if (!(outputFps > 0.0f)) {
    call.status = SelectionStatus::kInvalidRate;
  } else if (call.frameDuration <= 0) {
    call.status = SelectionStatus::kNoFrameDuration;
  } else {
    call.hasSlots = true;
    call.fieldDuration = InputFrameDuration(inputFps, t) / 2;
  }
  return call;
}
