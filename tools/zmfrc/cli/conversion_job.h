// One conversion as the command runs it: open the input, run the graph, write the output and
// the reports only when all went well.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/zmfrc/cli/command_options.h"
#include "tools/zmfrc/report/conversion_report.h"

struct ConversionOutcome {
  ConversionReport report;
  std::string warning;  // the input ended early; empty otherwise
  // One line each for what the conversion changes beyond the rate: pictures converted on
  // their way to the filter, streams left out or re-encoded.
  std::vector<std::string> notes;
  double wallSeconds = 0;
};

// Throws UsageError, before any file is opened, when a file the run writes is one it reads or
// writes already (SameFile, or standard output twice).
void CheckFilesDoNotClash(const CommandOptions& options);

// Runs CheckFilesDoNotClash first. Throws MediaError with a message that starts with the file
// it concerns ("in.avi: ..."), UnusableError for an input or output that cannot be used at
// all, found before the run.
// Nothing is left at the output, timecodes or stats paths when it throws. observe, when given,
// is also passed every output frame's record, as the reports are.
// notify, when given, is passed each of the outcome's notes as soon as it is known, most before
// the conversion runs (a field order the converter cannot honour, streams left out).
using NoticeCallback = std::function<void(const std::string&)>;
ConversionOutcome ConvertFile(const CommandOptions& options, const OutputObserver& observe = {},
                              const NoticeCallback& notify = {});
