#include "tests/support/selection_driver.h"

#include <gtest/gtest.h>

#include <tuple>

#include "tests/golden/golden_slots.h"

namespace {

using Slot = std::tuple<int64_t, int32_t, int32_t, int32_t>;

// Both overloads reduce their list to the same tuple order (start, frame, opening, closing), so
// one EXPECT_EQ compares length, order and values at once. Slots of a progressive run carry -1 for
// both fields.
std::vector<Slot> Slots(const DriverRun& run) {
  std::vector<Slot> slots;
  for (const DrivenSlot& s : run.slots) slots.emplace_back(s.start, s.frame, s.opening, s.closing);
  return slots;
}

std::vector<Slot> Slots(const std::vector<GoldenSlot>& golden) {
  std::vector<Slot> slots;
  for (const GoldenSlot& s : golden) slots.emplace_back(s.start, s.frame, s.opening, s.closing);
  return slots;
}

// Frame n from n × t to (n + 1) × t.
std::vector<InputFrameTimes> Frames(int count, int64_t t) {
  std::vector<InputFrameTimes> frames;
  for (int n = 0; n < count; ++n) frames.push_back({n * t, (n + 1) * t});
  return frames;
}

TEST(SelectionDriver, WorkedValuesMatchTheGoldenLists) {
  for (const GoldenCase& c : kGoldenCases) {
    const DriverRun run = RunSelection(c.mode, c.outputFps, c.inputFps, Frames(c.frames, c.t));
    EXPECT_EQ(Slots(run), Slots(ReadGolden(c.file))) << c.file;
    // slotCount goes on counting once the list is full, so equality here shows that no golden run
    // was cut short by the list limit.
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

// At 23.97 a slot is 417188 units, against 333667 for an input frame. The slot from 834376 to
// 1251564 gets only 166625 units of frame 2, under half, and the rest from frame 3, so the call
// whose current frame is 3 fails and frame 2 is dropped.
TEST(SelectionDriver, DroppedFramesFailTheirCalls) {
  const DriverRun progressive =
      RunSelection(ZMCOMBINE_Progressive, 23.97f, 29.97f, Frames(10, 333667));
  EXPECT_EQ(FailedCalls(progressive), (std::vector<int32_t>{3, 8}));
  const DriverRun field = RunSelection(ZMCOMBINE_Field, 23.97f, 29.97f, Frames(8, 333667));
  EXPECT_EQ(FailedCalls(field), (std::vector<int32_t>{4}));
  // Two input frames fall on each output slot, so every second call fails.
  const DriverRun halving = RunSelection(ZMCOMBINE_Field, 29.97f, 59.94f, Frames(5, 166833));
  EXPECT_EQ(FailedCalls(halving), (std::vector<int32_t>{1, 3}));
}

// Slot 11 starts at 3670337, before the current frame at 4000000, and slot 12 at 4004004, after
// it. The single call therefore yields twelve slots, and the thirteenth comes from the end of the
// stream.
TEST(SelectionDriver, JumpInInputTimesFillsEverySlotBeforeTheCurrentFrame) {
  const std::vector<InputFrameTimes> frames = {{0, 400000}, {4000000, 4400000}};
  const DriverRun progressive = RunSelection(ZMCOMBINE_Progressive, 29.97f, 25.0f, frames);
  const DriverRun field = RunSelection(ZMCOMBINE_Field, 29.97f, 25.0f, frames);
  // Then the end of the stream: the last frame's own slot.
  ASSERT_EQ(progressive.slots.size(), 13u);
  ASSERT_EQ(field.slots.size(), 13u);
  for (int k = 0; k < 12; ++k) {
    EXPECT_EQ(progressive.slots[k].start, k * 333667);
    EXPECT_EQ(progressive.slots[k].frame, 0);
    EXPECT_EQ(field.slots[k].start, k * 333667);
    // Fields 0 and 1 belong to the previous frame, 2 and 3 to the current one. Slot 0 ends at
    // 333667, inside the previous frame; slot 1 starts after field 1 has begun at 200000, so the
    // next field to open with is 2, however far ahead it lies.
    EXPECT_EQ(field.slots[k].opening, k == 0 ? 0 : 2);
    EXPECT_EQ(field.slots[k].closing, k == 0 ? 1 : 3);
  }
  EXPECT_EQ(progressive.slots[11].start, 3670337);
  EXPECT_EQ(progressive.slots.back().start, 12 * 333667);
  EXPECT_EQ(progressive.slots.back().frame, 1);
  EXPECT_EQ(field.slots.back().frame, 1);
  // At the end of the stream the last frame takes the place of the previous one, so its own fields
  // count as 0 and 1, not 2 and 3.
  EXPECT_EQ(field.slots.back().opening, 0);
  EXPECT_EQ(field.slots.back().closing, 1);
}

TEST(SelectionDriver, FrameEndingBeforeTheGridLastsUntilTheNextStart) {
  // Frame 2 ends before the grid and its call fails (frame 1 is dropped). In progressive mode a
  // frame lasts until the next one starts: frame 2 is kept and fills the slots before frame 3,
  // which shows no earlier than its start. In field mode it is let go, and frame 3 starts a new
  // pair whose previous frame fills the empty slots before it.
  const std::vector<InputFrameTimes> frames = {
      {0, 400000}, {400000, 800000}, {100000, 300000}, {800000, 1200000}, {1200000, 1600000}};
  const DriverRun progressive = RunSelection(ZMCOMBINE_Progressive, 50.0f, 25.0f, frames);
  ASSERT_EQ(progressive.calls.size(), 4u);
  EXPECT_EQ(progressive.calls[1].frame, 2);
  EXPECT_EQ(progressive.calls[1].status, SelectionStatus::kFail);
  EXPECT_TRUE(progressive.calls[1].kept);
  EXPECT_EQ(Slots(progressive), (std::vector<Slot>{{0, 0, -1, -1},
                                                   {200000, 0, -1, -1},
                                                   {400000, 2, -1, -1},
                                                   {600000, 2, -1, -1},
                                                   {800000, 3, -1, -1},
                                                   {1000000, 3, -1, -1},
                                                   {1200000, 4, -1, -1},
                                                   {1400000, 4, -1, -1}}));
  const DriverRun field = RunSelection(ZMCOMBINE_Field, 50.0f, 25.0f, frames);
  ASSERT_EQ(field.calls.size(), 3u);
  EXPECT_EQ(field.calls[1].frame, 2);
  EXPECT_FALSE(field.calls[1].kept);
  EXPECT_EQ(field.calls[2].frame, 4);
}

// Frame 0 covers 400000 of the slot's 666667 units, a share of 0.6, so it claims the slot although
// frame 1 begins inside it.
TEST(SelectionDriver, FirstCallDeliversTheFirstSlotAtZero) {
  const DriverRun run = RunSelection(ZMCOMBINE_Progressive, 15.0f, 25.0f, Frames(2, 400000));
  ASSERT_EQ(run.calls.size(), 1u);
  ASSERT_FALSE(run.slots.empty());
  EXPECT_EQ(run.slots.front().start, 0);
}

TEST(SelectionDriver, HugeCountsAreCountedBeyondTheListLimit) {
  const std::vector<InputFrameTimes> frames = {
      {0, 400000}, {int64_t{400000} * 1000000, int64_t{400000} * 1000001}};
  // The last argument caps the stored list, not the count: 400000 × 1000000 / 200000 makes 2000000
  // slots before the current frame.
  const DriverRun run = RunSelection(ZMCOMBINE_Progressive, 50.0f, 25.0f, frames, 100);
  EXPECT_EQ(run.slots.size(), 100u);
  // Two more at the end of the stream, from the last frame.
  EXPECT_EQ(run.slotCount, 2000002u);
  EXPECT_EQ(run.nextOutput, 400000 * int64_t{1000001});
}

TEST(SelectionDriver, HugeJumpInTheFieldPathIsCountedInRuns) {
  // The product is about 4.0e18 and still fits int64_t. Being a multiple of d, it puts the second
  // frame exactly on a slot boundary, so the expected count is exact.
  const int64_t d = 333667, slots = 12000000000000;
  const std::vector<InputFrameTimes> frames = {{0, 400000}, {slots * d, slots * d + 400000}};
  const DriverRun run = RunSelection(ZMCOMBINE_Field, 29.97f, 25.0f, frames, 3);
  // One more at the end of the stream, from the last frame.
  EXPECT_EQ(run.slotCount, static_cast<uint64_t>(slots) + 1);
  EXPECT_EQ(Slots(run), (std::vector<Slot>{{0, 0, 0, 1}, {d, 0, 2, 3}, {2 * d, 0, 2, 3}}));
  EXPECT_EQ(run.nextOutput, (slots + 1) * d);
}

// The last frame fills the slots up to its stop, for at most a minute of them.
TEST(SelectionDriver, LastFrameCountsForAtMostTheLimit) {
  struct Case {
    int64_t stop;
    uint64_t slots;
  };
  // At 200000 units a slot, a stop of 100000000 gives 500 slots and a minute, 600000000, gives
  // 3000. A stop of INT64_MAX must end at the same limit.
  const Case cases[] = {{100000000, 500}, {kLastFrameLimit, 3000}, {INT64_MAX, 3000}};
  for (const Case& c : cases) {
    for (ZMCombineMode mode : {ZMCOMBINE_Progressive, ZMCOMBINE_Field}) {
      const DriverRun run = RunSelection(mode, 50.0f, 0.0f, {{0, c.stop}});
      EXPECT_EQ(run.slotCount, c.slots) << c.stop;
    }
  }
}

// A rate of 2e7 is positive but leaves half a unit per frame, so it fails with a status of its
// own. Neither rate yields a slot, not even at the end of the stream.
TEST(SelectionDriver, BadRatesFailEveryCall) {
  for (float rate : {0.0f, 2e7f}) {
    for (ZMCombineMode mode : {ZMCOMBINE_Progressive, ZMCOMBINE_Field}) {
      const DriverRun run = RunSelection(mode, rate, 25.0f, Frames(4, 400000));
      EXPECT_TRUE(run.slots.empty());
      ASSERT_EQ(run.calls.size(), 3u);
      for (const DrivenCall& call : run.calls) {
        EXPECT_EQ(call.status,
                  rate > 0 ? SelectionStatus::kNoFrameDuration : SelectionStatus::kInvalidRate);
      }
    }
  }
}

}  // namespace
