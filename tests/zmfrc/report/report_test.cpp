// The reports of a conversion: counts, statistics and summary, and the timecodes beside them.
#include <gtest/gtest.h>

#include <sstream>

#include "tools/zmfrc/report/conversion_report.h"
#include "tools/zmfrc/report/timecodes.h"

namespace {

OutputRecord Whole(int64_t start, int64_t stop, int64_t frame) {
  OutputRecord r;
  r.start = start;
  r.stop = stop;
  r.frame = frame;
  return r;
}

OutputRecord Woven(int64_t start, int64_t stop, FieldSource a, FieldSource b) {
  OutputRecord r;
  r.start = start;
  r.stop = stop;
  r.woven = true;
  r.fields[0] = a;
  r.fields[1] = b;
  return r;
}

TEST(OutputTally, RepeatsAreOutputsThatShowTheSourceBeforeThem) {
  struct Case {
    const char* name;
    std::vector<OutputRecord> outputs;
    int64_t repeated;
  };
  const Case cases[] = {
      {"whole frames", {Whole(0, 1, 0), Whole(1, 2, 0), Whole(2, 3, 2), Whole(3, 4, 4), Whole(4, 5, 4)}, 2},
      {"woven fields",
       {Woven(0, 1, {0, 0}, {0, 1}), Woven(1, 2, {0, 1}, {1, 0}), Woven(2, 3, {0, 1}, {1, 0}),
        Woven(3, 4, {0, 1}, {1, 1})},
       1},
      {"unknown sources are never repeats", {Whole(0, 1, -1), Whole(1, 2, -1)}, 0},
      {"a whole frame after a weave of its fields", {Woven(0, 1, {0, 0}, {0, 1}), Whole(1, 2, 0)}, 0},
  };
  for (const Case& c : cases) {
    OutputTally tally;
    for (const OutputRecord& r : c.outputs) tally.Add(r);
    EXPECT_EQ(tally.framesOut(), static_cast<int64_t>(c.outputs.size())) << c.name;
    EXPECT_EQ(tally.repeated(), c.repeated) << c.name;
  }
}

TEST(ConversionReport, TimecodesAndStatsFiles) {
  const OutputRecord records[] = {Whole(0, 417188, 0), Woven(417188, 834376, {1, 1}, {2, 0}),
                                  Whole(834376, 1251564, -1)};
  std::ostringstream timecodes, stats;
  TimecodesWriter timecodesWriter(timecodes, Rate{2397, 100});
  StatsJsonWriter statsWriter(stats);
  for (const OutputRecord& r : records) {
    timecodesWriter.Add(r);
    statsWriter.Add(r);
  }
  statsWriter.Finish(ConversionReport{3, 3, 0, 1});
  EXPECT_EQ(timecodes.str(), "# timestamp format v2\n0\n41.719\n83.438\n");
  EXPECT_EQ(stats.str(),
            "{\n  \"output\": [\n"
            "    {\"start\": 0, \"stop\": 417188, \"frame\": 0},\n"
            "    {\"start\": 417188, \"stop\": 834376, \"fields\": [{\"frame\": 1, \"field\": \"bottom\"}, "
            "{\"frame\": 2, \"field\": \"top\"}]},\n"
            "    {\"start\": 834376, \"stop\": 1251564, \"frame\": null}\n  ],\n"
            "  \"frames_in\": 3,\n  \"frames_out\": 3,\n  \"repeated\": 0,\n  \"dropped\": 1\n}\n");

  std::ostringstream empty, noTimes;
  StatsJsonWriter(empty).Finish(ConversionReport{});
  EXPECT_EQ(empty.str(), "{\n  \"output\": [],\n  \"frames_in\": 0,\n  \"frames_out\": 0,\n"
                         "  \"repeated\": 0,\n  \"dropped\": 0\n}\n");
  TimecodesWriter{noTimes, Rate{25, 1}};
  EXPECT_EQ(noTimes.str(), "# timestamp format v2\n");
}

TEST(ConversionReport, SummaryLine) {
  const ConversionReport report{3, 2, 1, 2};
  EXPECT_EQ(SummaryLine(report, 0.5), "3 frames in, 2 out, 1 repeated, 2 dropped in 0.50 s (4.0 frames/s)");
  EXPECT_EQ(SummaryLine(report, 0.0), "3 frames in, 2 out, 1 repeated, 2 dropped in 0.00 s (0.0 frames/s)");
}

}  // namespace
