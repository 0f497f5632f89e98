/*
 * Writes frames as raw video and reads them back, once for each pixel format in the fixture's
 * list, and checks the line order of RGB32. The stream has no header, so writer and reader must be
 * given the same VideoFormat, and the frame count follows from the stream's length.
 */
#include "tools/zmfrc/media/raw/raw_video.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/zmfrc/media_fixture.h"

namespace {

class RawRoundTrip : public ::testing::TestWithParam<PixelFormat> {};

TEST_P(RawRoundTrip, FramesComeBackAndAPartialTailIsAWarning) {
  const VideoFormat f = MakeFormat(GetParam(), 4, 2);
  const Frames frames = PatternFrames(f, 3);
  std::ostringstream out(std::ios::binary);
  RawWriter writer(out, f);
  for (const auto& frame : frames) writer.WriteFrame(frame);
  writer.Finish();
  const std::string bytes = out.str();
  EXPECT_EQ(bytes.size(), 3 * frames[0].size());

  std::istringstream whole(bytes, std::ios::binary);
  RawReader reader(whole, f);
  EXPECT_EQ(reader.DeclaredFrames(), 3);
  EXPECT_EQ(ReadAll(reader), frames);
  EXPECT_EQ(reader.warning(), "");

  // Two bytes short leaves the third frame partial. The two whole frames are still returned, and
  // the warning counts from 0, so it names frame 2.
  std::istringstream cut(bytes.substr(0, bytes.size() - 2), std::ios::binary);
  RawReader cutReader(cut, f);
  EXPECT_EQ(ReadAll(cutReader), Frames(frames.begin(), frames.begin() + 2));
  EXPECT_NE(cutReader.warning().find("frame 2"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(EachPixelFormat, RawRoundTrip, ::testing::ValuesIn(kPixelFormats),
                         [](const auto& info) { return PixelFormatName(info.param); });

TEST(RawRgb32, FileLinesAreTopDownFrameLinesBottomUp) {
  const VideoFormat f = MakeFormat(PixelFormat::kRgb32, 1, 2);
  std::ostringstream out(std::ios::binary);
  RawWriter writer(out, f);
  writer.WriteFrame({1, 1, 1, 1, 2, 2, 2, 2});  // bottom line 1s, top line 2s
  EXPECT_EQ(out.str(), std::string("\2\2\2\2\1\1\1\1", 8));
}

}  // namespace
