/*
 * Checks that SourceMatcher names the input frame or field an output picture was made from. The
 * tests share one pattern: digest the input pictures with DigestPicture, build a matcher from
 * those digests and one start time per frame, then digest output pictures and compare what
 * Identify returns. Its boolean argument is false where whole frames are expected and true where
 * the two fields are read one by one.
 */
#include "tools/zmfrc/picture_digest.h"

#include <gtest/gtest.h>

#include "tests/zmfrc/media_fixture.h"

namespace {

// A frame whose top lines come from `top` and bottom lines from `bottom` (YUY2 or P010 luma).
std::vector<uint8_t> Weave(const VideoFormat& f, const std::vector<uint8_t>& top,
                           const std::vector<uint8_t>& bottom) {
  std::vector<uint8_t> out = top;
  const auto line = static_cast<size_t>(LineBytes(f.pixelFormat, f.width));
  for (size_t y = 1; y < static_cast<size_t>(f.height); y += 2) {
    std::copy(bottom.begin() + static_cast<std::ptrdiff_t>(y * line),
              bottom.begin() + static_cast<std::ptrdiff_t>((y + 1) * line),
              out.begin() + static_cast<std::ptrdiff_t>(y * line));
  }
  return out;
}

TEST(SourceMatcher, WholeFramesWithRepeatsAndUnknowns) {
  const VideoFormat f = MakeFormat(PixelFormat::kYuy2, 8, 4);
  const Frames in = PatternFrames(f, 4);
  std::vector<PictureDigest> digests;
  for (const auto& frame : in) digests.push_back(DigestPicture(frame, f));
  SourceMatcher m(digests, {0, 10, 20, 30});
  // Frame 0 repeats, frame 1 is dropped, and the last picture is not among the inputs, so it reads
  // as -1. Output 1 starts at 8, nearer to frame 1 at 10, yet must read as frame 0: the picture
  // decides before the time does.
  const int64_t expected[] = {0, 0, 2, 3, -1};
  const std::vector<uint8_t> outputs[] = {in[0], in[0], in[2], in[3], PatternFrame(f, 9)};
  for (size_t i = 0; i < 5; ++i) {
    const OutputRecord r = m.Identify(DigestPicture(outputs[i], f), false, int64_t(i) * 8, int64_t(i + 1) * 8);
    EXPECT_EQ(r.frame, expected[i]) << i;
    EXPECT_EQ(r.start, int64_t(i) * 8);
    EXPECT_FALSE(r.woven);
  }
}

TEST(SourceMatcher, StillSceneReadsAsTheFramesNearestInTime) {
  const VideoFormat f = MakeFormat(PixelFormat::kRgb32, 2, 2);
  // 2 x 2 pixels of 4 bytes each.
  const std::vector<uint8_t> still(16, 7);
  SourceMatcher m(std::vector<PictureDigest>(4, DigestPicture(still, f)), {0, 400, 800, 1200});
  // With equal digests only the start time can decide. 666 is 134 from frame 2 and 266 from frame
  // 1; 600 lies halfway between 400 and 800 and goes to the earlier frame; 9999 is past the end
  // and stays with the last one.
  const std::pair<int64_t, int64_t> cases[] = {{0, 0}, {666, 2}, {600, 1}, {1333, 3}, {9999, 3}};
  for (const auto& [start, frame] : cases) {
    EXPECT_EQ(m.Identify(DigestPicture(still, f), false, start, start + 1).frame, frame) << start;
  }
}

TEST(SourceMatcher, StillSceneFieldsReadAsTheFieldsNearestInTime) {
  // Flat pictures: every field of every frame has the same digest, so the nearest frame wins,
  // the earlier one on a tie, and of its two fields the top.
  const VideoFormat f = MakeFormat(PixelFormat::kYuy2, 4, 4);
  const std::vector<uint8_t> still(32, 9);
  SourceMatcher m(std::vector<PictureDigest>(4, DigestPicture(still, f)), {0, 400, 800, 1200});
  // 200 and 1000 are exact ties, and 1001 is the first start nearer to 1200 than to 800. A start
  // before the first frame, -50, still reads as frame 0.
  const std::pair<int64_t, int64_t> cases[] = {{-50, 0}, {200, 0}, {700, 2}, {1000, 2}, {1001, 3}, {5000, 3}};
  for (const auto& [start, frame] : cases) {
    const OutputRecord r = m.Identify(DigestPicture(still, f), true, start, start + 1);
    for (const FieldSource& s : r.fields) {
      EXPECT_EQ(s.frame, frame) << start;
      EXPECT_EQ(s.field, 0) << start;
    }
  }
}

TEST(SourceMatcher, WovenFieldsAreFoundWhateverLinesTheyCameFrom) {
  for (PixelFormat pf : {PixelFormat::kYuy2, PixelFormat::kP010, PixelFormat::kRgb32}) {
    SCOPED_TRACE(PixelFormatName(pf));
    const VideoFormat f = MakeFormat(pf, 8, 4);
    const Frames in = PatternFrames(f, 3);
    std::vector<PictureDigest> digests;
    for (const auto& frame : in) digests.push_back(DigestPicture(frame, f));
    SourceMatcher m(digests, {0, 10, 20});
    // Frame 0 whole, then frame 1's top lines with frame 2's bottom lines.
    OutputRecord r = m.Identify(DigestPicture(in[0], f), true, 0, 1);
    EXPECT_EQ(r.fields[0].frame, 0);
    EXPECT_EQ(r.fields[0].field, 0);
    EXPECT_EQ(r.fields[1].frame, 0);
    EXPECT_EQ(r.fields[1].field, 1);
    if (pf == PixelFormat::kRgb32) continue;  // Weave works on top-down buffers only
    r = m.Identify(DigestPicture(Weave(f, in[1], in[2]), f), true, 1, 2);
    EXPECT_EQ(r.fields[0].frame, 1);
    EXPECT_EQ(r.fields[0].field, 0);
    EXPECT_EQ(r.fields[1].frame, 2);
    EXPECT_EQ(r.fields[1].field, 1);
  }
}

}  // namespace
