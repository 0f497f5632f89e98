// What a conversion did, frame by frame, and the files and lines that report it. The reports
// are written as the records arrive, so that nothing grows with the stream's length.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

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

// Called with each output record, in output order.
using OutputObserver = std::function<void(const OutputRecord&)>;

struct ConversionReport {
  int64_t framesIn = 0;
  int64_t framesOut = 0;
  // Outputs that show the same source as the output before them (for woven frames, the
  // same two fields), and input frames that no output shows, as the converter counts them.
  int64_t repeated = 0;
  int64_t dropped = 0;
  // Outputs whose two fields come from two input frames, and outputs made between two input
  // frames (blend, motion): what else makes framesOut - repeated + dropped differ from framesIn.
  int64_t woven = 0;
  int64_t made = 0;
};

// The JSON statistics: "output", an array with start and stop (100 ns units) and "frame" or
// "fields" per frame (the sources of its top and bottom lines, [{"frame": 3, "field": "bottom"},
// {"frame": 4, "field": "top"}]), then frames_in, frames_out, repeated and dropped, which are
// known only once the stream has ended.
class StatsJsonWriter {
 public:
  explicit StatsJsonWriter(std::ostream& out);  // opens the object and the array
  void Add(const OutputRecord& r);
  void Finish(const ConversionReport& report);

 private:
  std::ostream& out_;
  bool first_ = true;
};

// "30 frames in, 24 out, 0 repeated, 6 dropped in 0.21 s (114.3 frames/s)": the rate is output
// frames per second of wall time.
std::string SummaryLine(const ConversionReport& report, double wallSeconds);
