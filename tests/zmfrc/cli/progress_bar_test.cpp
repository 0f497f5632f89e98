// The progress line the command draws while it converts.
#include "tools/zmfrc/cli/progress_bar.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressLine, BarRateAndTimeLeft) {
  EXPECT_EQ(ProgressLine(0, 100, 0.0), "[....................] 0/100 frames  0.0 fps  0:00 left");
  EXPECT_EQ(ProgressLine(50, 100, 2.0),
            "[##########..........] 50/100 frames  25.0 fps  0:02 left");
  // 30 of 3030 is less than one of the 20 cells, so none fills; the 3000 frames left at 30 a
  // second take 100 seconds, shown as 1:40.
  EXPECT_EQ(ProgressLine(30, 3030, 1.0),
            "[....................] 30/3030 frames  30.0 fps  1:40 left");
  EXPECT_EQ(ProgressLine(120, 100, 1.0),
            "[####################] 120/100 frames  120.0 fps  0:00 left");
  // A total of -1 leaves out the bar and the time left.
  EXPECT_EQ(ProgressLine(42, -1, 2.0), "42 frames  21.0 fps");
}

}  // namespace
