/*
 * Formats a conversion's results as streamed JSON and as one line of text. The JSON writer is used
 * in order: construction opens the array, Add appends a record, and Finish closes the array and
 * adds the totals.
 */
#include "tools/zmfrc/report/conversion_report.h"

#include <cstdio>

StatsJsonWriter::StatsJsonWriter(std::ostream& out) : out_(out) { out_ << "{\n  \"output\": ["; }

void StatsJsonWriter::Add(const OutputRecord& o) {
  // The separator goes before a record, so the last one needs no trailing comma.
  out_ << (first_ ? "\n" : ",\n") << "    {\"start\": " << o.start << ", \"stop\": " << o.stop;
  first_ = false;
  if (o.woven) {
    out_ << ", \"fields\": [";
    for (int k = 0; k < 2; ++k) {
      out_ << (k ? ", " : "") << "{\"frame\": " << o.fields[k].frame << ", \"field\": \""
           << (o.fields[k].field ? "bottom" : "top") << "\"}";
    }
    out_ << "]}";
  } else if (o.frame >= 0) {
    out_ << ", \"frame\": " << o.frame << "}";
  } else {
    out_ << ", \"frame\": null}";
  }
}

void StatsJsonWriter::Finish(const ConversionReport& report) {
  // With no records the array closes on the same line, as [].
  out_ << (first_ ? "]" : "\n  ]") << ",\n  \"frames_in\": " << report.framesIn
       << ",\n  \"frames_out\": " << report.framesOut << ",\n  \"repeated\": " << report.repeated
       << ",\n  \"dropped\": " << report.dropped << "\n}\n";
}

std::string SummaryLine(const ConversionReport& report, double wallSeconds) {
  char rate[64];
  // Zero or negative time gives a rate of 0.0 instead of a division by zero; 48 frames in 2 s give
  // 24.0.
  const double fps = wallSeconds > 0 ? static_cast<double>(report.framesOut) / wallSeconds : 0.0;
  std::snprintf(rate, sizeof rate, " in %.2f s (%.1f frames/s)", wallSeconds, fps);
  return std::to_string(report.framesIn) + " frames in, " + std::to_string(report.framesOut) +
         " out, " + std::to_string(report.repeated) + " repeated, " +
         std::to_string(report.dropped) + " dropped" +
         (report.woven > 0 ? ", " + std::to_string(report.woven) + " woven from two frames" : "") +
         (report.made > 0 ? ", " + std::to_string(report.made) + " made between two frames" : "") +
         rate;
}
