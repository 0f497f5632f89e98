// Timecodes on the exact grid of the output rate.
#include "tools/zmfrc/report/timecodes.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/frame_duration.h"

namespace {

TEST(Timecodes, SlotStartsToTheMicrosecond) {
  struct Case {
    Rate rate;
    int64_t slot;
    const char* text;
  };
  const Case cases[] = {
      {{24000, 1001}, 0, "0"},
      {{24000, 1001}, 1, "41.708"},
      {{24, 1}, 1, "41.667"},
      {{25, 1}, 1, "40"},
      {{30000, 1001}, 1, "33.367"},
      {{2397, 100}, 2, "83.438"},
      {{30000, 1001}, -1, "-33.367"},
      {{24, 1}, 86400, "3600000"},
      {{60000, 1001}, 3, "50.05"},
      {{24000, 1001}, 86313, "3599971.375"},
      {{1, 3}, 1, "3000"},
      {{2000000, 1}, 1, "0.001"},
      {{4000000, 1}, 1, "0"},
      {{4000000, 1}, 3, "0.001"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SlotMilliseconds(c.rate, c.slot), c.text)
        << c.rate.num << "/" << c.rate.den << " slot " << c.slot;
  }
}

// The filter's frame time is 10,000,000 / fps truncated to 100 ns units; its starts fall behind
// the exact grid by a fraction of a unit per frame. The timecodes stay on the exact grid.
TEST(Timecodes, FollowTheExactGridWhateverTheFilterRounds) {
  struct Case {
    const char* name;
    Rate rate;
    std::vector<int64_t> starts;     // the filter's output starts
    std::vector<std::string> lines;  // one per start
  };
  const int64_t d24 = FrameDuration(24.0f);  // 416666: 0.24 ms short a second
  const int64_t dNtsc = FrameDuration(static_cast<float>(24000.0 / 1001.0));
  const Case cases[] = {
      {"an hour at 24", {24, 1}, {0, d24, 86400 * d24}, {"0", "41.667", "3600000"}},
      {"a gap of three slots", {25, 1}, {0, 400000, 1600000}, {"0", "40", "160"}},
      {"a stream that starts later", {25, 1}, {800000, 1200000}, {"80", "120"}},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    TimecodesWriter writer(out, c.rate);
    std::string expected = "# timestamp format v2\n";
    for (size_t i = 0; i < c.starts.size(); ++i) {
      OutputRecord r;
      r.start = c.starts[i];
      writer.Add(r);
      expected += c.lines[i] + "\n";
    }
    EXPECT_EQ(out.str(), expected) << c.name;
  }

  // Eight hours at 24000/1001 frame by frame: the nearest slot to the filter's start would be
  // one behind by now; the steps between frames keep each on its own slot.
  std::ostringstream out;
  TimecodesWriter writer(out, Rate{24000, 1001});
  constexpr int64_t kFrames = 700000;
  for (int64_t k = 0; k < kFrames; ++k) {
    OutputRecord r;
    r.start = k * dNtsc;
    writer.Add(r);
  }
  ASSERT_NE(NearestSlot(Rate{24000, 1001}, (kFrames - 1) * dNtsc), kFrames - 1);
  const std::string text = out.str();
  const size_t lastLine = text.rfind('\n', text.size() - 2) + 1;
  EXPECT_EQ(text.substr(lastLine), SlotMilliseconds(Rate{24000, 1001}, kFrames - 1) + "\n");
}

}  // namespace
