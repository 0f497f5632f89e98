// The reports of a conversion: counts, statistics and summary, and the timecodes beside them.
#include <gtest/gtest.h>

#include <sstream>

#include "tools/zmfrc/report/conversion_report.h"
#include "tools/zmfrc/report/timecodes.h"

namespace {

// A record showing one input frame as it is; frame -1 stands for an output whose source was not
// found.
OutputRecord Whole(int64_t start, int64_t stop, int64_t frame) {
  OutputRecord r;
  r.start = start;
  r.stop = stop;
  r.frame = frame;
  return r;
}

// A record whose two fields are named separately: fields[0] takes a and fields[1] takes b. Each
// FieldSource is a frame number followed by a field, 0 for top and 1 for bottom.
OutputRecord Woven(int64_t start, int64_t stop, FieldSource a, FieldSource b) {
  OutputRecord r;
  r.start = start;
  r.stop = stop;
  r.woven = true;
  r.fields[0] = a;
  r.fields[1] = b;
  return r;
}

TEST(ConversionReport, TimecodesAndStatsFiles) {
  const OutputRecord records[] = {Whole(0, 417188, 0), Woven(417188, 834376, {1, 1}, {2, 0}),
                                  Whole(834376, 1251564, -1)};
  std::ostringstream timecodes, stats;
  // At 2397/100 a slot lasts 100000/2397 ms, so slots 1 and 2 print as 41.719 and 83.438, rounded
  // to the microsecond, where the raw start 417188 would give 41.7188.
  TimecodesWriter timecodesWriter(timecodes, Rate{2397, 100});
  StatsJsonWriter statsWriter(stats);
  for (const OutputRecord& r : records) {
    timecodesWriter.Add(r);
    statsWriter.Add(r);
  }
  // The totals are printed as handed in, in the order in, out, repeated, dropped; only the
  // "output" array comes from the Add calls.
  statsWriter.Finish(ConversionReport{3, 3, 0, 1});
  EXPECT_EQ(timecodes.str(), "# timestamp format v2\n0\n41.719\n83.438\n");
  EXPECT_EQ(stats.str(),
            "{\n  \"output\": [\n"
            "    {\"start\": 0, \"stop\": 417188, \"frame\": 0},\n"
            "    {\"start\": 417188, \"stop\": 834376, \"fields\": [{\"frame\": 1, \"field\": "
            "\"bottom\"}, "
            "{\"frame\": 2, \"field\": \"top\"}]},\n"
            "    {\"start\": 834376, \"stop\": 1251564, \"frame\": null}\n  ],\n"
            "  \"frames_in\": 3,\n  \"frames_out\": 3,\n  \"repeated\": 0,\n  \"dropped\": 1\n}\n");

  // With no records the array closes on its own line as [], and the timecodes still get their
  // header.
  std::ostringstream empty, noTimes;
  StatsJsonWriter(empty).Finish(ConversionReport{});
  EXPECT_EQ(empty.str(),
            "{\n  \"output\": [],\n  \"frames_in\": 0,\n  \"frames_out\": 0,\n"
            "  \"repeated\": 0,\n  \"dropped\": 0\n}\n");
  TimecodesWriter{noTimes, Rate{25, 1}};
  EXPECT_EQ(noTimes.str(), "# timestamp format v2\n");
}

TEST(ConversionReport, SummaryLine) {
  const ConversionReport report{3, 2, 1, 2};
  EXPECT_EQ(SummaryLine(report, 0.5),
            "3 frames in, 2 out, 1 repeated, 2 dropped in 0.50 s (4.0 frames/s)");
  // Zero elapsed time gives a rate of 0.0 instead of a division by zero.
  EXPECT_EQ(SummaryLine(report, 0.0),
            "3 frames in, 2 out, 1 repeated, 2 dropped in 0.00 s (0.0 frames/s)");
}

}  // namespace
