#include "engine/passthrough_grid.h"

#include "engine/frame_duration.h"

#include <gtest/gtest.h>

namespace {

TEST(PassThroughGrid, RetimesOntoSlotsAnchoredAtUpstreamZero) {
  struct Case {
    int64_t t, segmentStart, d, start, stop;
  };
  const Case cases[] = {
      {1190000, 0, 400000, 1200000, 1600000},
      {1000000, 0, 400000, 1200000, 1600000},  // two and a half frames rounds up
      {990000, 0, 400000, 800000, 1200000},
      {0, 100000, 400000, -100000, 300000},
      {1001001, 0, 333667, 1001001, 1334668},
  };
  for (const Case& c : cases) {
    const RetimedSample r = RetimePassThrough(c.t, c.segmentStart, c.d);
    EXPECT_EQ(r.status, SelectionStatus::kOk);
    EXPECT_EQ(r.start, c.start) << c.t;
    EXPECT_EQ(r.stop, c.stop) << c.t;
  }
}

TEST(PassThroughGrid, GapFillSlotsAt2997) {
  const int64_t d = 333667;
  EXPECT_EQ(PassThroughSlot(0, 0, d).slot, 0);
  EXPECT_EQ(PassThroughSlot(1001001, 0, d).slot, 3);
  EXPECT_EQ(PassThroughSlot(2002002, 0, d).slot, 6);
  EXPECT_EQ(PassThroughSlot(2102002, 0, d).slot, 6);  // same slot: the sample is skipped
  const int64_t repeats[] = {0, 333667, 667334, 1001001, 1334668, 1668335};
  for (int32_t q = 0; q < 6; ++q) EXPECT_EQ(PassThroughSlotStart(q, 0, d), repeats[q]);
}

TEST(PassThroughGrid, SlotNumberIsCutTo32Bits) {
  EXPECT_EQ(PassThroughSlot(int64_t{1} << 32, 0, 1).slot, 0);
  EXPECT_EQ(PassThroughSlot((int64_t{1} << 31) + 5, 0, 1).slot, INT32_MIN + 5);
  EXPECT_EQ(PassThroughSlot(INT64_MAX, INT64_MAX, 2).slot, -1);  // no overflow in the sum
}

TEST(PassThroughGrid, NoFrameDurationIsRefused) {
  for (int64_t d : {int64_t{0}, int64_t{-400000}}) {
    EXPECT_EQ(PassThroughSlot(1000, 0, d).status, SelectionStatus::kNoFrameDuration);
    EXPECT_EQ(RetimePassThrough(1000, 0, d).status, SelectionStatus::kNoFrameDuration);
    EXPECT_EQ(PlanEndOfStreamFill(d, 0, 0, 2000000, -1).status, SelectionStatus::kNoFrameDuration);
  }
}

TEST(EndOfStreamFill, LimitIsSegmentStopOrFillTimeLessHalfAFrame) {
  struct Case {
    int64_t segmentStop, fillTime, limit;
    uint64_t count;
  };
  const Case cases[] = {
      {2000000, -1, 1800000, 1},       // one repeat, 1600000 to 2000000
      {2300000, -1, 2100000, 2},       // 1600000 and 2000000
      {2000000, 3000000, 2800000, 3},  // a fill time after the stop replaces it
      {9000000, 2300000, 2100000, 2},  // and one before it
      {9000000, 1800000, 1600000, 0},  // at the next slot plus half a frame: none
      {9000000, 1700000, 1500000, 0},
  };
  for (const Case& c : cases) {
    const EndOfStreamFill plan = PlanEndOfStreamFill(400000, 1200000, 0, c.segmentStop, c.fillTime);
    EXPECT_EQ(plan.firstStart, 1600000);
    EXPECT_EQ(plan.limit, c.limit);
    EXPECT_EQ(plan.count, c.count) << c.segmentStop << " " << c.fillTime;
    if (c.count > 1) {
      EXPECT_EQ(EndOfStreamRepeatStart(plan, 1, 400000, 0), 2000000);
    }
  }
}

// Repeats lie on the integer grid of the slots, however far into the stream: a first repeat
// computed from the rate in floating point drifts off it (after an hour at 60 fps by most of a
// frame).
TEST(EndOfStreamFill, FirstRepeatStartsTheNextSlot) {
  struct Case {
    float fps;
    int64_t heldSlot;
  };
  const Case cases[] = {{59.94f, 999},   {29.97f, 999},   {25.0f, 999},
                        {60.0f, 216000}, {60.0f, 432000}, {24.0f, 216000},
                        {24.0f, 432000}, {15.0f, 216000}, {15.0f, 432000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fps);
    SCOPED_TRACE(c.heldSlot);
    const int64_t d = FrameDuration(c.fps);
    const EndOfStreamFill plan =
        PlanEndOfStreamFill(d, c.heldSlot * d, 0, (c.heldSlot + 10) * d, -1);
    EXPECT_EQ(plan.firstStart, (c.heldSlot + 1) * d);
    EXPECT_EQ(plan.count, 9u);
    EXPECT_EQ(EndOfStreamRepeatStart(plan, 2, d, 0), (c.heldSlot + 3) * d);
  }
}

// An end further than the bound after the held frame (a far stop or fill time, one just short
// of the open end) is filled up to the bound; an open end makes no repeats.
TEST(EndOfStreamFill, AFarEndIsCappedAndAnOpenEndGivesNone) {
  const int64_t d = 400000;
  const uint64_t cap = static_cast<uint64_t>(kEndOfStreamFillLimit / d);
  EXPECT_EQ(EndOfStreamRepeatCap(d), cap);
  EXPECT_EQ(EndOfStreamRepeatCap(kEndOfStreamFillLimit + 1), 1u);
  EXPECT_EQ(PlanEndOfStreamFill(d, 0, 0, INT64_MAX, -1).count, 0u);
  EXPECT_EQ(PlanEndOfStreamFill(d, 0, 0, 2000000, INT64_MAX).count, 0u);
  for (int64_t end :
       {INT64_MAX - 1, d + kEndOfStreamFillLimit + d / 2 + 1, d + kEndOfStreamFillLimit + d / 2}) {
    EXPECT_EQ(PlanEndOfStreamFill(d, 0, 0, end, -1).count, cap) << end;
    EXPECT_EQ(PlanEndOfStreamFill(d, 0, 0, 2000000, end).count, cap) << end;
  }
  EXPECT_EQ(PlanEndOfStreamFill(d, 0, 0, kEndOfStreamFillLimit, -1).count, cap - 1);
}

TEST(GapFill, GapsBeyondTheBoundAreFilledUpToIt) {
  const int64_t d = 400000;
  const int64_t slots = kGapFillLimit / d;  // empty slots the bound allows
  EXPECT_EQ(GapFillSlotCap(d), slots);
  EXPECT_FALSE(GapBeyondFillLimit(0, 1, d));
  EXPECT_FALSE(GapBeyondFillLimit(0, slots + 1, d));
  EXPECT_TRUE(GapBeyondFillLimit(0, slots + 2, d));
  EXPECT_TRUE(GapBeyondFillLimit(INT32_MIN, INT32_MAX, d));
}

TEST(EndOfStreamFill, SegmentStartShiftsTheRepeatsToStreamTime) {
  // Held frame at stream time 1100000 with segment start 100000 sits in slot 3 of the grid.
  const EndOfStreamFill plan = PlanEndOfStreamFill(400000, 1100000, 100000, 2400000, -1);
  EXPECT_EQ(plan.firstStart, 1600000);
  EXPECT_EQ(plan.count, 2u);
  EXPECT_EQ(EndOfStreamRepeatStart(plan, 0, 400000, 100000), 1500000);
}

}  // namespace
