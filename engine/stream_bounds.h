// The bounds that keep the work of one stream event finite whatever the times say, in 100 ns
// units, and the time rules they bound. Every bound of the streaming roads is here.
#pragma once

#include <cstdint>

// Gap filling on the pass-through road repeats the last frame for at most this long; the frame
// after a longer gap goes out in its own slot marked as a discontinuity (the rest of the gap
// stays empty). A jump of more than this between two frames of the conversion road is a
// discontinuity: the next frame starts the grid afresh.
inline constexpr int64_t kGapFillLimit = int64_t{60} * 10000000;  // one minute
// An end-of-stream fill repeats the held frame for at most this long after its slot, however
// far its end (fill time or segment stop) lies; an open-ended end (MAX_TIME) makes none.
inline constexpr int64_t kEndOfStreamFillLimit = int64_t{3600} * 10000000;  // one hour
// The last frame of the conversion road (at the end of a stream, a segment or before a jump)
// claims its slots up to its stop, but at most this far after its start.
inline constexpr int64_t kLastFrameLimit = int64_t{60} * 10000000;  // one minute

// The end of a frame starting at `start`: its stop when it has one (hasStop), else start plus
// the input frame time, else start plus the output frame time (a frame without a stop lasts
// until the next one starts; for the last one that is a frame's length).
inline int64_t FrameEnd(int64_t start, int64_t stop, bool hasStop, int64_t inputFrameTime,
                        int64_t outputFrameTime) {
  if (hasStop) return stop;
  const int64_t length = inputFrameTime > 0 ? inputFrameTime : outputFrameTime;
  return length > 0 && start <= INT64_MAX - length ? start + length : start;
}

// later - earlier > kGapFillLimit, for any two times (later >= earlier).
inline bool SpanBeyondFillLimit(int64_t earlier, int64_t later) {
  const uint64_t span = static_cast<uint64_t>(later) - static_cast<uint64_t>(earlier);
  return span > static_cast<uint64_t>(kGapFillLimit);
}

// The next frame starts more than kGapFillLimit after the previous frame's end, or more than
// kGapFillLimit before its start: a jump in the times (a damaged stamp, a cut), not a gap.
inline bool JumpBeyondFillLimit(int64_t prevStart, int64_t prevEnd, int64_t nextStart) {
  if (nextStart > prevEnd) return SpanBeyondFillLimit(prevEnd, nextStart);
  if (nextStart < prevStart) return SpanBeyondFillLimit(nextStart, prevStart);
  return false;
}
