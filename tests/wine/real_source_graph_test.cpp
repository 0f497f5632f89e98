// Time stamps as real sources give them, in Wine's filter graph manager, from the scripted
// source of format_change_graph.h: a capture-like source that sets no stop times, and a
// source whose time stamps jump.
#include "tests/wine/format_change_graph.h"

#include <gtest/gtest.h>

namespace wine_suite {
namespace {

constexpr DWORD kGraphTimeoutMs = 20000;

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

}  // namespace
}  // namespace wine_suite
