#include "engine/selection_driver.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <tuple>

namespace {

using Slot = std::tuple<int64_t, int32_t, int32_t, int32_t>;

std::vector<Slot> Slots(const DriverRun& run) {
  std::vector<Slot> slots;
  for (const DrivenSlot& s : run.slots) slots.emplace_back(s.start, s.frame, s.opening, s.closing);
  return slots;
}

// A golden list: one slot per line, "start frame" (progressive) or "start frame opening
// closing" (field); lines starting with '#' are comments.
std::vector<Slot> ReadGolden(const std::string& name) {
  const std::string path = std::string(ZM_GOLDEN_DIR) + "/" + name;
  std::ifstream file(path);
  EXPECT_TRUE(file.is_open()) << path;
  std::vector<Slot> slots;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int64_t start = 0;
    int32_t frame = 0, opening = -1, closing = -1;
    fields >> start >> frame;
    if (!(fields >> opening >> closing)) opening = closing = -1;
    slots.emplace_back(start, frame, opening, closing);
  }
  return slots;
}

// Frame n from n × t to (n + 1) × t.
std::vector<InputFrameTimes> Frames(int count, int64_t t) {
  std::vector<InputFrameTimes> frames;
  for (int n = 0; n < count; ++n) frames.push_back({n * t, (n + 1) * t});
  return frames;
}

struct GoldenCase {
  const char* file;
  ZMCombineMode mode;
  float inputFps, outputFps;
  int64_t t;
  int frames;
};

TEST(SelectionDriver, WorkedValuesMatchTheGoldenLists) {
  const GoldenCase cases[] = {
      {"progressive_29.97_to_23.97.txt", ZMCOMBINE_Progressive, 29.97f, 23.97f, 333667, 10},
      {"progressive_23.97_to_29.97.txt", ZMCOMBINE_Progressive, 23.97f, 29.97f, 417188, 7},
      {"progressive_25_to_50.txt", ZMCOMBINE_Progressive, 25.0f, 50.0f, 400000, 5},
      {"field_29.97_to_59.94.txt", ZMCOMBINE_Field, 29.97f, 59.94f, 333667, 6},
      {"field_29.97_to_23.97.txt", ZMCOMBINE_Field, 29.97f, 23.97f, 333667, 8},
      {"field_59.94_to_29.97.txt", ZMCOMBINE_Field, 59.94f, 29.97f, 166833, 5},
      {"field_25_to_50.txt", ZMCOMBINE_Field, 25.0f, 50.0f, 400000, 4},
  };
  for (const GoldenCase& c : cases) {
    const DriverRun run = RunSelection(c.mode, c.outputFps, c.inputFps, Frames(c.frames, c.t));
    EXPECT_EQ(Slots(run), ReadGolden(c.file)) << c.file;
    EXPECT_EQ(run.slotCount, run.slots.size()) << c.file;
  }
}

// Calls (by current frame) that the selection fails; the pin keeps each of those frames.
std::vector<int32_t> FailedCalls(const DriverRun& run) {
  std::vector<int32_t> failed;
  for (const DrivenCall& call : run.calls) {
    if (call.status != SelectionStatus::kOk) {
      EXPECT_TRUE(call.kept) << call.frame;  // the pin absorbs the failure
      failed.push_back(call.frame);
    }
  }
  return failed;
}

TEST(SelectionDriver, DroppedFramesFailTheirCalls) {
  const DriverRun progressive =
      RunSelection(ZMCOMBINE_Progressive, 23.97f, 29.97f, Frames(10, 333667));
  EXPECT_EQ(FailedCalls(progressive), (std::vector<int32_t>{3, 8}));
  const DriverRun field = RunSelection(ZMCOMBINE_Field, 23.97f, 29.97f, Frames(8, 333667));
  EXPECT_EQ(FailedCalls(field), (std::vector<int32_t>{4}));
  const DriverRun halving = RunSelection(ZMCOMBINE_Field, 29.97f, 59.94f, Frames(5, 166833));
  EXPECT_EQ(FailedCalls(halving), (std::vector<int32_t>{1, 3}));
}

TEST(SelectionDriver, JumpInInputTimesFillsEverySlotBeforeTheCurrentFrame) {
  const std::vector<InputFrameTimes> frames = {{0, 400000}, {4000000, 4400000}};
  const DriverRun progressive = RunSelection(ZMCOMBINE_Progressive, 29.97f, 25.0f, frames);
  const DriverRun field = RunSelection(ZMCOMBINE_Field, 29.97f, 25.0f, frames);
  ASSERT_EQ(progressive.slots.size(), 12u);
  ASSERT_EQ(field.slots.size(), 12u);
  for (int k = 0; k < 12; ++k) {
    EXPECT_EQ(progressive.slots[k].start, k * 333667);
    EXPECT_EQ(progressive.slots[k].frame, 0);
    EXPECT_EQ(field.slots[k].start, k * 333667);
    EXPECT_EQ(field.slots[k].opening, k == 0 ? 0 : 2);
    EXPECT_EQ(field.slots[k].closing, k == 0 ? 1 : 3);
  }
  EXPECT_EQ(progressive.slots.back().start, 3670337);
}

TEST(SelectionDriver, FrameEndingBeforeTheGridIsNotKept) {
  // Frame 2 ends before the grid: its call fails, it is let go, and frame 3 starts a new pair
  // whose previous frame fills the empty slots before it.
  const std::vector<InputFrameTimes> frames = {
      {0, 400000}, {400000, 800000}, {100000, 300000}, {800000, 1200000}, {1200000, 1600000}};
  const DriverRun run = RunSelection(ZMCOMBINE_Progressive, 50.0f, 25.0f, frames);
  ASSERT_EQ(run.calls.size(), 3u);
  EXPECT_EQ(run.calls[0].frame, 1);
  EXPECT_EQ(run.calls[1].frame, 2);
  EXPECT_EQ(run.calls[1].status, SelectionStatus::kFail);
  EXPECT_FALSE(run.calls[1].kept);
  EXPECT_EQ(run.calls[2].frame, 4);
  EXPECT_EQ(Slots(run), (std::vector<Slot>{{0, 0, -1, -1},
                                           {200000, 0, -1, -1},
                                           {400000, 3, -1, -1},
                                           {600000, 3, -1, -1},
                                           {800000, 3, -1, -1},
                                           {1000000, 3, -1, -1}}));
}

TEST(SelectionDriver, FirstCallDeliversTheFirstSlotAtZero) {
  const DriverRun run = RunSelection(ZMCOMBINE_Progressive, 15.0f, 25.0f, Frames(2, 400000));
  ASSERT_EQ(run.calls.size(), 1u);
  ASSERT_FALSE(run.slots.empty());
  EXPECT_EQ(run.slots.front().start, 0);
}

TEST(SelectionDriver, HugeCountsAreCountedBeyondTheListLimit) {
  const std::vector<InputFrameTimes> frames = {{0, 400000}, {int64_t{400000} * 1000000, int64_t{400000} * 1000001}};
  const DriverRun run = RunSelection(ZMCOMBINE_Progressive, 50.0f, 25.0f, frames, 100);
  EXPECT_EQ(run.slots.size(), 100u);
  EXPECT_EQ(run.slotCount, 2000000u);
  EXPECT_EQ(run.nextOutput, 400000 * int64_t{1000000});
}

TEST(SelectionDriver, HugeJumpInTheFieldPathIsCountedInRuns) {
  const int64_t d = 333667, slots = 12000000000000;
  const std::vector<InputFrameTimes> frames = {{0, 400000}, {slots * d, slots * d + 400000}};
  const DriverRun run = RunSelection(ZMCOMBINE_Field, 29.97f, 25.0f, frames, 3);
  EXPECT_EQ(run.slotCount, static_cast<uint64_t>(slots));
  EXPECT_EQ(Slots(run), (std::vector<Slot>{{0, 0, 0, 1}, {d, 0, 2, 3}, {2 * d, 0, 2, 3}}));
  EXPECT_EQ(run.nextOutput, slots * d);
}

TEST(SelectionDriver, BadRatesFailEveryCall) {
  for (float rate : {0.0f, 2e7f}) {
    for (ZMCombineMode mode : {ZMCOMBINE_Progressive, ZMCOMBINE_Field}) {
      const DriverRun run = RunSelection(mode, rate, 25.0f, Frames(4, 400000));
      EXPECT_TRUE(run.slots.empty());
      ASSERT_EQ(run.calls.size(), 3u);
      for (const DrivenCall& call : run.calls) {
        EXPECT_EQ(call.status, rate > 0 ? SelectionStatus::kNoFrameDuration
                                        : SelectionStatus::kInvalidRate);
      }
    }
  }
}

}  // namespace
