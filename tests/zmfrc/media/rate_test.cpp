/*
 * Checks that frame rates stay exact fractions from their text to their timestamps. Text is parsed
 * into a reduced fraction, from which frame starts and frame times in 100 ns units are rounded,
 * and a rounded frame time can be turned back into a fraction. Input outside the accepted range
 * throws a MediaError.
 */
#include "tools/zmfrc/media/rate.h"

#include <gtest/gtest.h>

#include "tools/zmfrc/media/media_error.h"

namespace {

struct ParseCase {
  const char* text;
  int64_t num;
  int64_t den;
};

TEST(RateParse, ExactRationalOfTheText) {
  // Decimals are taken as written and reduced: 23.976 is 23976/1000, and dividing both by 8 gives
  // 2997/125.
  const ParseCase cases[] = {
      {"25", 25, 1},
      {"29.97", 2997, 100},
      {"23.976", 2997, 125},
      {"24000/1001", 24000, 1001},
      {"30000/1001", 30000, 1001},
      {"50/2", 25, 1},
      {"59.940", 2997, 50},
      {"0.5", 1, 2},
      {".5", 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Rate r = ParseRate(c.text);
    EXPECT_EQ(r.num, c.num);
    EXPECT_EQ(r.den, c.den);
  }
}

TEST(RateParse, RejectsWhatIsNotAPositiveRate) {
  for (const char* text : {"", "0", "0.0", "0/5", "5/0", "-25", "+25", "abc", "25fps", "1.2.3",
                           "1/2/3", "/5", "5/", "25.", " 25", "1e3", "99999999999999999999"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(ParseRate(text), MediaError);
  }
}

TEST(RateTimes, FrameStartsRoundFromTheExactRational) {
  const Rate ntsc = ParseRate("30000/1001");
  // n × 333666.66…: 0, 333667, 667333, 1001000.
  EXPECT_EQ(FrameStart(ntsc, 0), 0);
  EXPECT_EQ(FrameStart(ntsc, 1), 333667);
  EXPECT_EQ(FrameStart(ntsc, 2), 667333);
  EXPECT_EQ(FrameStart(ntsc, 3), 1001000);
  EXPECT_EQ(FrameStart(ntsc, 30000), 10010000000);
  // 29.97 is not NTSC: frame 1000 of it lies 333 units later than frame 1000 of 30000/1001.
  EXPECT_EQ(FrameStart(ParseRate("29.97"), 1000), 333667000);
  EXPECT_EQ(FrameStart(ntsc, 1000), 333666667);
  EXPECT_EQ(FrameStart(ParseRate("2/3"), 1), 15000000);  // halves round up: 15000000 exactly
  EXPECT_EQ(FrameStart(ParseRate("3"), 1), 3333333);
  EXPECT_EQ(FrameStart(ParseRate("3"), 2), 6666667);
}

TEST(RateTimes, HugeFrameIndexIsAnErrorNotAWrap) {
  EXPECT_THROW(FrameStart(ParseRate("1/1000"), INT64_MAX / 2), MediaError);
  // The product with 10000000 exceeds 64 bits although the result, about 1.07e16, fits, so the
  // multiplication needs a wider type.
  EXPECT_NO_THROW(FrameStart(ParseRate("4294967295"), INT64_MAX / 2));
  EXPECT_THROW(FrameStart(ParseRate("25"), -1), MediaError);
}

TEST(RateTimes, AvgTimePerFrameAndBack) {
  EXPECT_EQ(AvgTimePerFrame(ParseRate("30000/1001")), 333667);
  EXPECT_EQ(AvgTimePerFrame(ParseRate("24000/1001")), 417083);
  EXPECT_EQ(AvgTimePerFrame(ParseRate("15")), 666667);
  EXPECT_EQ(AvgTimePerFrame(ParseRate("20000000")), 1);  // never 0

  // Rounding is not undone: 333667 does not lead back to 30000/1001.
  EXPECT_EQ(RateFromAvgTimePerFrame(333667), (Rate{10000000, 333667}));
  EXPECT_EQ(RateFromAvgTimePerFrame(400000), (Rate{25, 1}));
  // 10000000/417188 reduced by 4.
  EXPECT_EQ(RateFromAvgTimePerFrame(417188), (Rate{2500000, 104297}));
  EXPECT_THROW(RateFromAvgTimePerFrame(0), MediaError);
  EXPECT_THROW(RateFromAvgTimePerFrame(-5), MediaError);
}

}  // namespace
