#include "engine/interpolation/slot_phase.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(SlotPhase, PositionOfTheSlotBetweenItsFrames) {
  struct Case {
    int64_t slot, prev, cur;
    int phase;
  };
  const Case cases[] = {
      // 30 -> 60 at 100 ns units: the kept frame, then the middle (166666 of 333333 rounds up).
      {0, 0, 333333, 0},
      {166666, 0, 333333, 128},
      // 23.976 -> 59.94: 0.4 and 0.8 of the way.
      {166833, 0, 417083, 102},
      {333667, 0, 417083, 205},
      // Before the previous frame, after the current one, and a pair that does not move on.
      {-5, 0, 100, 0},
      {100, 0, 100, 256},
      {250, 0, 100, 256},
      {50, 100, 100, 0},
      {50, 100, 40, 0},
      // Times at the ends of the 64-bit range.
      {0, INT64_MIN, INT64_MAX, 128},
      {INT64_MAX - 1, INT64_MIN, INT64_MAX, 256},
      {INT64_MIN + 1, INT64_MIN, INT64_MAX, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SlotPhase(c.slot, c.prev, c.cur), c.phase) << c.slot << " " << c.prev << " " << c.cur;
  }
}

}  // namespace
