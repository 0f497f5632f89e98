// The reader through FFmpeg's libraries on a variable-rate recording that FFmpeg's command makes.
#include "tools/zmfrc/media/libav/libav_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/zmfrc/scratch_dir.h"

namespace {

using LibavReaderTest = ScratchDirTest;

// A 60 frames/s recording that keeps every third and every seventh frame carries no frame
// durations in Matroska: each frame is stamped to stay until the next one starts, not for
// the average frame time, so that the converter never takes the next frame for the one on
// screen. The last frame keeps its own duration.
TEST_F(LibavReaderTest, AFrameStaysUntilTheNextStarts) {
  const std::string file = (dir_ / "vfr.mkv").string();
  const std::string make =
      "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=32x16:r=60:d=1 -vf "
      "\"select='not(mod(n\\,3))+not(mod(n\\,7))'\" -fps_mode vfr -c:v ffv1 '" +
      file + "'";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "no ffmpeg";
  std::ifstream in(file, std::ios::binary);
  LibavReader reader(in, "");
  std::vector<uint8_t> frame;
  std::vector<std::pair<int64_t, int64_t>> times;
  while (reader.ReadFrame(frame)) {
    int64_t start = 0, stop = 0;
    ASSERT_TRUE(reader.FrameTimes(start, stop));
    times.emplace_back(start, stop);
  }
  ASSERT_GT(times.size(), 20u);
  int longerThanAFrame = 0;
  for (size_t i = 0; i + 1 < times.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(times[i].second, times[i + 1].first);
    longerThanAFrame += times[i].second - times[i].first > 166667 + 10000 ? 1 : 0;
  }
  EXPECT_GT(longerThanAFrame, 0);  // the gaps of the recording are there
  EXPECT_GT(times.back().second, times.back().first);
}

}  // namespace
