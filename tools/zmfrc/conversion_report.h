// What a conversion did, frame by frame, and the files and lines that report it.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// One input field: the frame it belongs to and which lines it has (0 top: the even lines
// counted from the top of the picture, 1 bottom: the odd lines).
struct FieldSource {
  int64_t frame = -1;
  int field = 0;
};

// One output frame: its times (100 ns units) and where its picture came from: a whole input
// frame (`frame`), or, when `woven`, the fields shown by its top lines (fields[0]) and its
// bottom lines (fields[1]). frame -1: not known.
struct OutputRecord {
  int64_t start = 0;
  int64_t stop = 0;
  int64_t frame = -1;
  bool woven = false;
  FieldSource fields[2];
};

struct ConversionReport {
  int64_t framesIn = 0;
  std::vector<OutputRecord> outputs;

  int64_t FramesOut() const { return static_cast<int64_t>(outputs.size()); }
  // Output frames that show the same source as the output before them (for woven frames, the
  // same two fields).
  int64_t Repeated() const;
  // Input frames that no output frame shows, whole or by a field.
  int64_t Dropped() const;
};

// The timestamp format v2 file that mkvmerge reads: a header line, then each output start in
// milliseconds, exact to the 100 ns unit ("41.7188").
void WriteTimecodes(std::ostream& out, const ConversionReport& report);

// The JSON statistics: frames_in, frames_out, repeated, dropped, and "output", an array with
// start and stop (100 ns units) and "frame" or "fields" per frame: the sources of its top and
// bottom lines, [{"frame": 3, "field": "bottom"}, {"frame": 4, "field": "top"}].
void WriteStatsJson(std::ostream& out, const ConversionReport& report);

// "30 frames in, 24 out, 0 repeated, 6 dropped in 0.21 s (114.3 frames/s)": the rate is output
// frames per second of wall time.
std::string SummaryLine(const ConversionReport& report, double wallSeconds);

// A start time in milliseconds with up to four decimals, trailing zeros cut ("100.1", "0").
std::string Milliseconds(int64_t units);
