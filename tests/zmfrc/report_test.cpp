// The reports of a conversion: counts, timecodes, statistics, summary, progress and safe output.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/zmfrc/scratch_dir.h"
#include "tools/zmfrc/conversion_report.h"
#include "tools/zmfrc/media_error.h"
#include "tools/zmfrc/progress_bar.h"
#include "tools/zmfrc/safe_output.h"

namespace {

namespace fs = std::filesystem;

// A record of one whole input frame, where -1 means the source is unknown.
OutputRecord Whole(int64_t start, int64_t stop, int64_t frame) {
  OutputRecord r;
  r.start = start;
  r.stop = stop;
  r.frame = frame;
  return r;
}

// A record woven from two fields, a in fields[0] and b in fields[1]; each is {frame, field} with
// field 0 the top and 1 the bottom.
OutputRecord Woven(int64_t start, int64_t stop, FieldSource a, FieldSource b) {
  OutputRecord r;
  r.start = start;
  r.stop = stop;
  r.woven = true;
  r.fields[0] = a;
  r.fields[1] = b;
  return r;
}

TEST(ConversionReport, RepeatedAndDroppedCounts) {
  // A repeat is an output with the same source as the one before it, here the second showing of
  // frame 0. Dropped counts the inputs that no output shows.
  ConversionReport progressive{5, {Whole(0, 1, 0), Whole(1, 2, 0), Whole(2, 3, 2), Whole(3, 4, 4)}};
  EXPECT_EQ(progressive.FramesOut(), 4);
  EXPECT_EQ(progressive.Repeated(), 1);
  EXPECT_EQ(progressive.Dropped(), 2);  // frames 1 and 3

  // Only the third record is a repeat, as both its fields match the second's; the second shares
  // just {0, 1} with the first. One field is enough to count a frame as shown, so frame 1 is not
  // dropped.
  ConversionReport field{3, {Woven(0, 1, {0, 0}, {0, 1}), Woven(1, 2, {0, 1}, {1, 0}),
                             Woven(2, 3, {0, 1}, {1, 0})}};
  EXPECT_EQ(field.Repeated(), 1);
  EXPECT_EQ(field.Dropped(), 1);  // frame 2

  // Two unknown sources in a row are not a repeat of each other, and they show no input, so both
  // inputs count as dropped.
  ConversionReport unknown{2, {Whole(0, 1, -1), Whole(1, 2, -1)}};
  EXPECT_EQ(unknown.Repeated(), 0);
  EXPECT_EQ(unknown.Dropped(), 2);
}

TEST(ConversionReport, MillisecondsAreExact) {
  // Times are in 100 ns units, 10000 to the millisecond. Trailing zeros go (1001000 is 100.1) but
  // leading ones in the fraction stay (5 is 0.0005). INT64_MIN has no positive counterpart in
  // int64_t, so plainly negating it would overflow.
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0"}, {417188, "41.7188"}, {1001000, "100.1"}, {10000, "1"}, {5, "0.0005"},
      {-333667, "-33.3667"}, {INT64_MIN, "-922337203685477.5808"}};
  for (const auto& [units, text] : cases) EXPECT_EQ(Milliseconds(units), text) << units;
}

TEST(ConversionReport, TimecodesAndStatsFiles) {
  // All three inputs are shown, frame 0 whole, frame 1 by its bottom field and frame 2 by its top,
  // so dropped is 0 although the last output has no known source.
  const ConversionReport report{3, {Whole(0, 417188, 0), Woven(417188, 834376, {1, 1}, {2, 0}),
                                    Whole(834376, 1251564, -1)}};
  std::ostringstream timecodes;
  WriteTimecodes(timecodes, report);
  // Each line is the record's own start in milliseconds, with all four decimals kept.
  EXPECT_EQ(timecodes.str(), "# timestamp format v2\n0\n41.7188\n83.4376\n");

  std::ostringstream stats;
  WriteStatsJson(stats, report);
  EXPECT_EQ(stats.str(),
            "{\n  \"frames_in\": 3,\n  \"frames_out\": 3,\n  \"repeated\": 0,\n  \"dropped\": 0,\n"
            "  \"output\": [\n"
            "    {\"start\": 0, \"stop\": 417188, \"frame\": 0},\n"
            "    {\"start\": 417188, \"stop\": 834376, \"fields\": [{\"frame\": 1, \"field\": \"bottom\"}, "
            "{\"frame\": 2, \"field\": \"top\"}]},\n"
            "    {\"start\": 834376, \"stop\": 1251564, \"frame\": null}\n  ]\n}\n");

  // An empty list must still give a closed array, with no line break between its brackets.
  std::ostringstream empty;
  WriteStatsJson(empty, ConversionReport{0, {}});
  EXPECT_NE(empty.str().find("\"output\": []\n}"), std::string::npos) << empty.str();
}

TEST(ConversionReport, SummaryLine) {
  // Both outputs show frame 0, which makes one repeat and leaves frames 1 and 2 dropped; 2 outputs
  // in 0.5 s are 4.0 frames/s.
  const ConversionReport report{3, {Whole(0, 1, 0), Whole(1, 2, 0)}};
  EXPECT_EQ(SummaryLine(report, 0.5), "3 frames in, 2 out, 1 repeated, 2 dropped in 0.50 s (4.0 frames/s)");
  EXPECT_EQ(SummaryLine(report, 0.0), "3 frames in, 2 out, 1 repeated, 2 dropped in 0.00 s (0.0 frames/s)");
}

TEST(ProgressLine, BarRateAndTimeLeft) {
  // No frames in no time must give zero for both the rate and the time left, with no division by
  // zero.
  EXPECT_EQ(ProgressLine(0, 100, 0.0), "[....................] 0/100 frames  0.0 fps  0:00 left");
  EXPECT_EQ(ProgressLine(50, 100, 2.0), "[##########..........] 50/100 frames  25.0 fps  0:02 left");
  // The bar has 20 cells and fills only whole ones: 30 of 3030 is about 0.2 of a cell. The 3000
  // frames left at 30 a second take 100 s, shown as 1:40.
  EXPECT_EQ(ProgressLine(30, 3030, 1.0), "[....................] 30/3030 frames  30.0 fps  1:40 left");
  // More frames than announced keep the bar full and the time left at zero, while the count shows
  // the real number.
  EXPECT_EQ(ProgressLine(120, 100, 1.0), "[####################] 120/100 frames  120.0 fps  0:00 left");
  // A total of -1 means the length is unknown, so there is no bar and no time left.
  EXPECT_EQ(ProgressLine(42, -1, 2.0), "42 frames  21.0 fps");
}

using SafeOutputTest = ScratchDirTest;

TEST_F(SafeOutputTest, CommitReplacesTheTargetAndAFailedRunLeavesItAlone) {
  const fs::path target = dir_ / "out.avi";
  { std::ofstream(target) << "old"; }
  {
    SafeOutput out(target.string(), true);
    EXPECT_EQ(out.temporary().parent_path(), dir_);
    out.stream() << "half";
    // The old target and the temporary exist side by side, so what is written does not touch the
    // target before Commit.
    EXPECT_EQ(Entries(), 2u);
  }  // no Commit: a failed run
  // Leaving the scope has removed the temporary.
  EXPECT_EQ(Entries(), 1u);
  EXPECT_EQ(ReadText(target), "old");
  {
    SafeOutput out(target.string(), true);
    out.stream() << "new";
    out.Commit();
  }
  EXPECT_EQ(Entries(), 1u);
  EXPECT_EQ(ReadText(target), "new");
}

TEST_F(SafeOutputTest, MissingDirectoryAndSameFileAreErrors) {
  // The directory "no" was never made, and the constructor itself reports it, before anything is
  // written.
  EXPECT_THROW(SafeOutput((dir_ / "no" / "out.y4m").string(), false), MediaError);
  const fs::path input = dir_ / "in.y4m";
  { std::ofstream(input) << "x"; }
  // The extra "." makes the two strings differ though they name one file, so comparing the text
  // alone would miss it.
  EXPECT_THROW(CheckOutputIsNotInput(input.string(), (dir_ / "." / "in.y4m").string()), MediaError);
  EXPECT_NO_THROW(CheckOutputIsNotInput(input.string(), (dir_ / "other.y4m").string()));
  // A dash for both names is accepted even though the strings are equal.
  EXPECT_NO_THROW(CheckOutputIsNotInput("-", "-"));
}

}  // namespace
