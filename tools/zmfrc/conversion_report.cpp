/*
 * Derives the repeat and drop counts from the per-frame records and writes them out as timecodes,
 * JSON or a summary line. The counts are worked out afresh on each call and the report is never
 * changed, so the writers can run in any order once the records are complete.
 */
#include "tools/zmfrc/conversion_report.h"

#include <algorithm>
#include <cstdio>

namespace {

// An unknown source (-1) matches nothing, not even another unknown one. Woven frames must agree in
// frame and field for the top and the bottom lines alike.
bool SameSource(const OutputRecord& a, const OutputRecord& b) {
  if (a.woven != b.woven) return false;
  if (!a.woven) return a.frame >= 0 && a.frame == b.frame;
  for (int i = 0; i < 2; ++i) {
    if (a.fields[i].frame < 0 || a.fields[i].frame != b.fields[i].frame ||
        a.fields[i].field != b.fields[i].field) {
      return false;
    }
  }
  return true;
}

}  // namespace

int64_t ConversionReport::Repeated() const {
  int64_t repeated = 0;
  // Each frame is compared only with its direct predecessor: sources 0, 0, 0, 1 give 2, while 0,
  // 1, 0 gives none.
  for (size_t i = 1; i < outputs.size(); ++i) {
    if (SameSource(outputs[i - 1], outputs[i])) ++repeated;
  }
  return repeated;
}

int64_t ConversionReport::Dropped() const {
  // A negative framesIn would turn into a huge size without the clamp.
  std::vector<bool> shown(static_cast<size_t>(std::max<int64_t>(framesIn, 0)));
  int64_t count = 0;
  const auto show = [&](int64_t frame) {
    // Skips unknown and out-of-range frames and those already counted, so count is the number of
    // distinct input frames shown.
    if (frame < 0 || frame >= framesIn || shown[static_cast<size_t>(frame)]) return;
    shown[static_cast<size_t>(frame)] = true;
    ++count;
  };
  for (const OutputRecord& o : outputs) {
    if (o.woven) {
      // One field is enough for its frame to count as shown.
      for (const FieldSource& f : o.fields) show(f.frame);
    } else {
      show(o.frame);
    }
  }
  return framesIn - count;
}

std::string Milliseconds(int64_t units) {
  const bool negative = units < 0;
  // Negated as unsigned, because negating the lowest int64_t would overflow.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
  std::string text = (negative ? "-" : "") + std::to_string(magnitude / 10000);
  uint64_t fraction = magnitude % 10000;
  if (fraction != 0) {
    char digits[8];
    // A millisecond has 10000 units, so the remainder is padded to four digits: 417188 gives 41
    // and ".7188", 1001000 gives 100 and ".1000", cut to ".1". The cutting loop stops because the
    // remainder is not zero.
    std::snprintf(digits, sizeof digits, ".%04u", static_cast<unsigned>(fraction));
    std::string f = digits;
    while (f.back() == '0') f.pop_back();
    text += f;
  }
  return text;
}

void WriteTimecodes(std::ostream& out, const ConversionReport& report) {
  out << "# timestamp format v2\n";
  for (const OutputRecord& o : report.outputs) out << Milliseconds(o.start) << '\n';
}

void WriteStatsJson(std::ostream& out, const ConversionReport& report) {
  out << "{\n  \"frames_in\": " << report.framesIn << ",\n  \"frames_out\": " << report.FramesOut()
      << ",\n  \"repeated\": " << report.Repeated() << ",\n  \"dropped\": " << report.Dropped()
      << ",\n  \"output\": [";
  for (size_t i = 0; i < report.outputs.size(); ++i) {
    const OutputRecord& o = report.outputs[i];
    // The separator goes before each entry but the first, since JSON allows no trailing comma.
    out << (i ? ",\n" : "\n") << "    {\"start\": " << o.start << ", \"stop\": " << o.stop;
    if (o.woven) {
      out << ", \"fields\": [";
      for (int k = 0; k < 2; ++k) {
        out << (k ? ", " : "") << "{\"frame\": " << o.fields[k].frame << ", \"field\": \""
            << (o.fields[k].field ? "bottom" : "top") << "\"}";
      }
      out << "]}";
    } else if (o.frame >= 0) {
      out << ", \"frame\": " << o.frame << "}";
    } else {
      out << ", \"frame\": null}";
    }
  }
  out << (report.outputs.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

std::string SummaryLine(const ConversionReport& report, double wallSeconds) {
  char rate[64];
  // Reports 0 rather than dividing by a zero time.
  const double fps = wallSeconds > 0 ? static_cast<double>(report.FramesOut()) / wallSeconds : 0.0;
  std::snprintf(rate, sizeof rate, " in %.2f s (%.1f frames/s)", wallSeconds, fps);
  return std::to_string(report.framesIn) + " frames in, " + std::to_string(report.FramesOut()) +
         " out, " + std::to_string(report.Repeated()) + " repeated, " +
         std::to_string(report.Dropped()) + " dropped" + rate;
}
