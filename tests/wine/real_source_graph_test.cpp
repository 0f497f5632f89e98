// Time stamps as real sources give them, in Wine's filter graph manager, from the scripted
// source of format_change_graph.h: a capture-like source that sets no stop times, and a
// source whose time stamps jump.
#include "tests/wine/format_change_graph.h"

#include <gtest/gtest.h>

#include <utility>

namespace wine_suite {
namespace {

constexpr DWORD kGraphTimeoutMs = 20000;
constexpr REFERENCE_TIME kFrame2997 = 333667;
constexpr REFERENCE_TIME kFrame25 = 400000;

// What the sink saw of one output frame: its start and the source frame on its first line.
using Slot = std::pair<REFERENCE_TIME, int>;

std::vector<Slot> SlotsOf(const FormatChangeRun& run) {
  std::vector<Slot> slots;
  for (const ReadFrame& f : run.frames)
    slots.emplace_back(f.start, f.frame.empty() ? -1 : f.frame[0]);
  return slots;
}

struct UnstoppedCase {
  const char* name;
  REFERENCE_TIME frameTime;
  float outputFps;
  int frames;
  size_t outputs;
  std::vector<Slot> shown;  // slots the stream must show as given
};

// A capture-like source that sets no stop times gives, slot by slot, what the same source
// with contiguous stops gives: no frame shows in a slot early, none is let go while it is
// still current, and the last one lasts its input frame time.
TEST(WineRealSources, FramesWithoutStopTimesShowAsContiguousFrames) {
  const UnstoppedCase cases[] = {
      {"29.97 to 23.976", kFrame2997, 23.976f, 12, 10, {{417083, 1}, {2085415, 6}}},
      {"25 to 50, three frames", kFrame25, 50.0f, 3, 6, {{0, 0}, {200000, 0}, {1000000, 2}}},
  };
  for (const UnstoppedCase& c : cases) {
    SCOPED_TRACE(c.name);
    FormatChangeSetup setup{c.outputFps, ZMCOMBINE_Progressive, 16, 8, 0, c.frames, {}, {}};
    setup.frameTime = c.frameTime;
    const FormatChangeRun stopped = RunFormatChanges(setup, kGraphTimeoutMs);
    setup.stopTimes = false;
    const FormatChangeRun unstopped = RunFormatChanges(setup, kGraphTimeoutMs);
    ASSERT_EQ(stopped.hr, S_OK) << stopped.frames.size() << " frames arrived";
    ASSERT_EQ(unstopped.hr, S_OK) << unstopped.frames.size() << " frames arrived";
    EXPECT_EQ(stopped.frames.size(), c.outputs);
    const std::vector<Slot> slots = SlotsOf(unstopped);
    EXPECT_EQ(slots, SlotsOf(stopped));
    for (const Slot& expected : c.shown) {
      bool found = false;
      for (const Slot& slot : slots) {
        if (slot.first != expected.first) continue;
        found = true;
        EXPECT_EQ(slot.second, expected.second) << "the slot at " << expected.first;
      }
      EXPECT_TRUE(found) << "no slot at " << expected.first;
    }
  }
}

// 25 to 50 without stop times: each frame lasts until the next starts, so each shows in two
// slots, the last one too (its length is the input frame time).
TEST(WineRealSources, FramesWithoutStopTimesEachFillTheirTwoSlots) {
  FormatChangeSetup setup{50.0f, ZMCOMBINE_Progressive, 16, 8, 0, 8, {}, {}};
  setup.stopTimes = false;
  const FormatChangeRun run = RunFormatChanges(setup, kGraphTimeoutMs);
  ASSERT_EQ(run.hr, S_OK) << run.frames.size() << " frames arrived";
  ASSERT_EQ(run.frames.size(), 16u);
  for (size_t k = 0; k < run.frames.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "output frame " << k);
    EXPECT_EQ(run.frames[k].start, static_cast<REFERENCE_TIME>(k) * 200000);
    ASSERT_FALSE(run.frames[k].frame.empty());
    EXPECT_EQ(run.frames[k].frame[0], static_cast<int>(k / 2));
  }
}

// A time stamp an hour ahead: the frames before it get their own slots, the grid starts again
// at the jumped frame, marked as a discontinuity, and the next frames follow it; a few frames
// in all, not an hour of them.
TEST(WineRealSources, AJumpAheadStartsTheGridAgain) {
  const REFERENCE_TIME kHour = REFERENCE_TIME{36000000000};
  FormatChangeSetup setup{50.0f, ZMCOMBINE_Progressive, 16, 8, 0, 4, {}, {}};
  setup.starts = {0, 400000, kHour, kHour + 400000};
  const FormatChangeRun run = RunFormatChanges(setup, kGraphTimeoutMs);
  ASSERT_EQ(run.hr, S_OK) << run.frames.size() << " frames arrived";
  ASSERT_EQ(run.frames.size(), 8u);
  for (size_t k = 0; k < run.frames.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "output frame " << k);
    const REFERENCE_TIME base = k < 4 ? 0 : kHour;
    EXPECT_EQ(run.frames[k].start, base + static_cast<REFERENCE_TIME>(k % 4) * 200000);
    ASSERT_FALSE(run.frames[k].frame.empty());
    EXPECT_EQ(run.frames[k].frame[0], static_cast<int>(k / 2));
    EXPECT_EQ(run.frames[k].discontinuity, k == 4 || k == 5);
  }
}

struct JumpCase {
  const char* name;
  REFERENCE_TIME jumpTo;  // the start of frame 2, after frames 0 and 1 at 25 frames a second
  bool stopTimes;
};

// Three frames at 25 to 59.94 whose last time stamp jumps (a damaged stamp, with or without
// stops): frames 0 and 1 fill their 80 ms, the grid starts again at frame 2, whose first
// slot is marked as a discontinuity, and the output stays a handful of frames.
TEST(WineRealSources, AJumpOfThreeFramesIsBoundedAndMarked) {
  const JumpCase cases[] = {
      {"an hour ahead", REFERENCE_TIME{36000000000}, true},
      {"ten hours ahead, no stops", REFERENCE_TIME{360000000000}, false},
  };
  for (const JumpCase& c : cases) {
    SCOPED_TRACE(c.name);
    FormatChangeSetup setup{59.94f, ZMCOMBINE_Progressive, 16, 8, 0, 3, {}, {}};
    setup.starts = {0, kFrame25, c.jumpTo};
    setup.stopTimes = c.stopTimes;
    const FormatChangeRun run = RunFormatChanges(setup, kGraphTimeoutMs);
    ASSERT_EQ(run.hr, S_OK) << run.frames.size() << " frames arrived";
    ASSERT_LE(run.frames.size(), 10u);
    size_t before = 0;
    while (before < run.frames.size() && run.frames[before].start < c.jumpTo) ++before;
    EXPECT_EQ(before, 5u);
    ASSERT_LT(before, run.frames.size()) << "the frame after the jump never went out";
    EXPECT_EQ(run.frames[before].start, c.jumpTo);
    EXPECT_TRUE(run.frames[before].discontinuity);
    for (size_t k = 0; k < run.frames.size(); ++k) {
      SCOPED_TRACE(testing::Message() << "output frame " << k);
      ASSERT_FALSE(run.frames[k].frame.empty());
      if (k < before) {
        EXPECT_LT(run.frames[k].frame[0], 2);
        EXPECT_FALSE(run.frames[k].discontinuity);
      } else {
        EXPECT_EQ(run.frames[k].frame[0], 2);
      }
    }
  }
}

// A single still frame of ten minutes at 25 to 50: inside a finite segment its stop is trusted
// and it fills every slot of its ten minutes; in an open-ended segment it counts for a minute.
TEST(WineRealSources, AStillFillsItsTimeInsideAFiniteSegment) {
  const REFERENCE_TIME kTenMinutes = REFERENCE_TIME{6000000000};
  const struct {
    const char* name;
    REFERENCE_TIME segmentStop;
    size_t outputs;
  } cases[] = {
      {"segment of ten minutes", kTenMinutes, 30000},
      {"open-ended segment", MAXLONGLONG, 3000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FormatChangeSetup setup{50.0f, ZMCOMBINE_Progressive, 16, 8, 0, 1, {}, {}};
    setup.stops = {kTenMinutes};
    setup.segmentStop = c.segmentStop;
    const FormatChangeRun run = RunFormatChanges(setup, 4 * kGraphTimeoutMs);
    ASSERT_EQ(run.hr, S_OK) << run.frames.size() << " frames arrived";
    ASSERT_EQ(run.frames.size(), c.outputs);
    for (size_t k = 0; k < run.frames.size(); ++k) {
      ASSERT_EQ(run.frames[k].start, static_cast<REFERENCE_TIME>(k) * 200000) << k;
      ASSERT_EQ(run.frames[k].frame[0], 0) << k;
    }
  }
}

// A gap of 90 s at one frame a second on the pass-through road with gap filling: the gap is
// filled for its first minute, then the frame after it goes out at its own time, marked as a
// discontinuity, as the grid starts again there.
TEST(WineRealSources, AGapLongerThanAMinuteIsFilledForAMinute) {
  const REFERENCE_TIME kSecond = 10000000;
  FormatChangeSetup setup{1.0f, ZMCOMBINE_Progressive, 16, 8, 0, 3, {}, {}};
  setup.frameTime = kSecond;
  setup.starts = {0, kSecond, 92 * kSecond};
  setup.fillFlags = ZMFILL_Gaps;
  const FormatChangeRun run = RunFormatChanges(setup, kGraphTimeoutMs);
  ASSERT_EQ(run.hr, S_OK) << run.frames.size() << " frames arrived";
  ASSERT_EQ(run.frames.size(), 63u);
  for (size_t k = 0; k + 1 < run.frames.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "output frame " << k);
    EXPECT_EQ(run.frames[k].start, static_cast<REFERENCE_TIME>(k) * kSecond);
    ASSERT_FALSE(run.frames[k].frame.empty());
    EXPECT_EQ(run.frames[k].frame[0], k == 0 ? 0 : 1);
    EXPECT_FALSE(run.frames[k].discontinuity);
  }
  const ReadFrame& last = run.frames.back();
  EXPECT_EQ(last.start, 92 * kSecond);
  ASSERT_FALSE(last.frame.empty());
  EXPECT_EQ(last.frame[0], 2);
  EXPECT_TRUE(last.discontinuity);
}

}  // namespace
}  // namespace wine_suite
