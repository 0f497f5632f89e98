#include "engine/interpolation/motion_pace.h"

#include <gtest/gtest.h>

namespace {

// One slow motion frame makes the next frames blended, and the blended frames themselves wear
// its cost down, so motion is tried again: a host that blends while the cost stays would blend
// for good after a slow start.
TEST(MotionPace, ASlowFrameIsForgottenWhileFramesAreBlended) {
  MotionPace pace;
  EXPECT_FALSE(pace.TooSlowFor(0)) << "nothing measured yet";
  pace.Made(1000);
  EXPECT_TRUE(pace.TooSlowFor(1999));
  EXPECT_FALSE(pace.TooSlowFor(2000));
  int blended = 0;
  while (pace.TooSlowFor(400) && blended < 100) {
    pace.Made(0);  // a blend in its place
    ++blended;
  }
  EXPECT_EQ(blended, 13) << "1000 forgotten by an eighth a frame is at most 200 after 13 frames";
}

TEST(MotionPace, TheLargestRecentCostCountsAndResetForgetsIt) {
  MotionPace pace;
  pace.Made(100);
  pace.Made(800);
  pace.Made(100);  // 800 - 100 = 700 stays
  EXPECT_TRUE(pace.TooSlowFor(1399));
  EXPECT_FALSE(pace.TooSlowFor(1400));
  pace.Reset();
  EXPECT_FALSE(pace.TooSlowFor(0));
}

}  // namespace
