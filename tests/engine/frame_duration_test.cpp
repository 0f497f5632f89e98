/*
 * Pins down how frame rates turn into frame durations and back, in units of which 10,000,000 make
 * a second. The cases fix the rounding direction, the results for zero, infinite and NaN rates,
 * and when two rates count as equal. A last test covers the clamped addition of times.
 */
#include "engine/frame_duration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/time_arithmetic.h"
#include "formats/frame_time_rule.h"

namespace {

struct DurationCase {
  float fps;
  int64_t duration;
};

// The fraction is cut off, not rounded: 1e7 / 15 is 666666.67 and gives 666666, and 1e7 / 2e7 is
// 0.5 and gives 0.
TEST(FrameDuration, SinglePrecisionQuotientTruncated) {
  const DurationCase cases[] = {
      {15.0f, 666666},  {24.0f, 416666},  {25.0f, 400000},   {50.0f, 200000}, {23.97f, 417188},
      {29.97f, 333667}, {59.94f, 166833}, {30.0f, 333333},   {60.0f, 166666}, {23.976f, 417083},
      {1e7f, 1},        {2e7f, 0},        {-25.0f, -400000},
  };
  for (const DurationCase& c : cases) EXPECT_EQ(FrameDuration(c.fps), c.duration) << c.fps;
}

TEST(FrameDuration, NonFiniteQuotientsSaturateOrGiveZero) {
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(FrameDuration(0.0f), INT64_MAX);
  EXPECT_EQ(FrameDuration(-0.0f), INT64_MIN);
  EXPECT_EQ(FrameDuration(std::nanf("")), 0);
  EXPECT_EQ(FrameDuration(inf), 0);
  // 1e7 / 1e-30 is about 1e37, still a finite float but far beyond int64_t, so it must clamp like
  // infinity.
  EXPECT_EQ(FrameDuration(1e-30f), INT64_MAX);
  EXPECT_EQ(FrameDuration(-1e-30f), INT64_MIN);
}

TEST(FrameDuration, RateFromDurationRoundTripsCommonDurations) {
  EXPECT_EQ(RateFromFrameDuration(333667), 29.97f);
  EXPECT_EQ(RateFromFrameDuration(400000), 25.0f);
  EXPECT_EQ(RateFromFrameDuration(0), 0.0f);
  // A quotient landing just under the whole number would be truncated to t - 1.
  for (int64_t t : {333667, 417188, 166833, 400000, 333333, 416667}) {
    EXPECT_EQ(FrameDuration(RateFromFrameDuration(t)), t) << t;
  }
}

TEST(FrameDuration, PassThroughWithinOneTenth) {
  struct Case {
    float in, out;
    bool within;
  };
  // NaN on either side counts as within, though a plain "difference <= 0.1f" is false for NaN.
  const Case cases[] = {
      {29.97f, 30.0f, true}, {23.976f, 24.0f, true},       {59.94f, 60.0f, true},
      {25.0f, 30.0f, false}, {0.0f, 15.0f, false},         {25.05f, 25.0f, true},
      {25.1f, 25.0f, false},  // 25.1f - 25 is 0.1000004, above 0.1f
      {25.2f, 25.0f, false}, {std::nanf(""), 25.0f, true}, {25.0f, std::nanf(""), true},
  };
  for (const Case& c : cases) EXPECT_EQ(RatesWithinPassThrough(c.in, c.out), c.within) << c.in;
}

TEST(TimeArithmetic, SumsSaturateAtTheInt64Range) {
  EXPECT_EQ(AddTime(INT64_MAX - 1, 5), INT64_MAX);
  EXPECT_EQ(AddTime(INT64_MIN + 1, -5), INT64_MIN);
  EXPECT_EQ(AddTime(40, 2), 42);
}

}  // namespace
