// The timestamp format v2 file that mkvmerge reads: a header line, then each output frame's
// start in milliseconds. The start is the frame's slot on the exact grid of the output rate
// (slot k at k × den / num seconds), written to the microsecond, so that the file agrees with
// the rate in the container's header and does not drift from it however long the stream.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "tools/zmfrc/media/rate.h"
#include "tools/zmfrc/report/conversion_report.h"

class TimecodesWriter {
 public:
  TimecodesWriter(std::ostream& out, const Rate& rate);  // writes the header line
  // The record's slot: the one nearest its start for the first record, then the previous
  // record's slot plus the slots nearest the time since its start, so that the filter's
  // frame time, rounded to 100 ns units, never adds up to a slot too many or too few.
  void Add(const OutputRecord& r);

 private:
  std::ostream& out_;
  Rate rate_;
  bool first_ = true;
  int64_t lastStart_ = 0;
  int64_t lastSlot_ = 0;
};

// The slot of rate's grid nearest to a time in 100 ns units (halves up; before 0, negative).
int64_t NearestSlot(const Rate& rate, int64_t units);

// The start of slot k of rate's grid in milliseconds, rounded to the microsecond (halves up),
// trailing zeros cut: "41.708", "40", "0", "-33.367".
std::string SlotMilliseconds(const Rate& rate, int64_t slot);
