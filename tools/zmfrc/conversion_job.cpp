/*
 * Runs one conversion from opening the input to committing the results. The graph pulls from the
 * input's reader and asks for a writer once it knows the output format; the writer fills a
 * SafeOutput that stays uncommitted until the graph, the writer and both reports have finished.
 * Each stage catches its own errors and throws them again with the name of the file concerned.
 */
#include "tools/zmfrc/conversion_job.h"

#include <chrono>
#include <memory>

#include "tools/zmfrc/graph_runner.h"
#include "tools/zmfrc/media_error.h"
#include "tools/zmfrc/media_files.h"
#include "tools/zmfrc/progress_bar.h"
#include "tools/zmfrc/safe_output.h"

namespace {

std::string Name(const std::string& path) { return path == "-" ? "standard input" : path; }
std::string OutName(const std::string& path) { return path == "-" ? "standard output" : path; }

// Writes a report through a temporary file.
template <typename Write>
std::unique_ptr<SafeOutput> PrepareReport(const std::string& path, Write write) {
  // A null result stands for a report not asked for; the commit loop skips it.
  if (path.empty()) return nullptr;
  try {
    auto out = std::make_unique<SafeOutput>(path, false);
    write(out->stream());
    // Returned written but not committed, so the caller decides when it takes its final name.
    return out;
  } catch (const MediaError& e) {
    throw MediaError(OutName(path) + ": " + e.what());
  }
}

}  // namespace

ConversionOutcome ConvertFile(const CommandOptions& o) {
  const auto started = std::chrono::steady_clock::now();
  try {
    CheckOutputIsNotInput(o.input, o.output);
  } catch (const MediaError& e) {
    throw MediaError(OutName(o.output) + ": " + e.what());
  }
  std::unique_ptr<InputMedia> input;
  try {
    input = std::make_unique<InputMedia>(o);
  } catch (const MediaError& e) {
    throw MediaError(Name(o.input) + ": " + e.what());
  }
  FrameReader& reader = input->reader();
  // Checked before the output is opened, so a refusal creates nothing.
  if (o.outputContainer == Container::kY4m && reader.format().pixelFormat == PixelFormat::kRgb32) {
    throw MediaError(OutName(o.output) + ": y4m holds yuy2, p010 or y210 video, not the input's rgb32");
  }

  std::unique_ptr<SafeOutput> out;
  // Declared after out, so it is destroyed before the output it writes to.
  std::unique_ptr<FrameWriter> writer;
  try {
    // The flag is true for AVI, the format that needs to seek.
    out = std::make_unique<SafeOutput>(o.output, o.outputContainer == Container::kAvi);
  } catch (const MediaError& e) {
    throw MediaError(OutName(o.output) + ": " + e.what());
  }
  // Ownership stays here in writer; the graph only gets a reference.
  const WriterFactory makeWriter = [&](const VideoFormat& format) -> FrameWriter& {
    writer = MakeWriter(o.outputContainer, *out, format);
    return *writer;
  };

  ConverterSettings settings;
  settings.fps = o.fps;
  settings.mode = o.mode;
  settings.inputFpsGiven = o.inputFpsGiven;
  settings.inputFps = o.inputFps;
  settings.fillFlags = o.fillFlags;
  settings.fillUntil = o.fillUntil;

  ProgressBar bar(reader.DeclaredFrames());
  const ProgressCallback progress = [&](int64_t sent) {
    if (o.quiet) return;
    bar.Update(sent, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  };

  ConversionOutcome outcome;
  try {
    outcome.report = RunConversionGraph(reader, settings, makeWriter, progress);
    // The graph can end without calling makeWriter, which would leave writer null for Finish.
    if (!writer) throw GraphError(GraphError::Side::kOutput, "no output stream was set up");
    writer->Finish();
  } catch (const GraphError& e) {
    // Clears the progress line first, so the error message starts on a clean line.
    bar.Finish();
    const std::string where = e.side == GraphError::Side::kInput    ? Name(o.input) + ": "
                              : e.side == GraphError::Side::kOutput ? OutName(o.output) + ": "
                                                                    : std::string();
    throw MediaError(where + e.what());
  } catch (const MediaError& e) {
    bar.Finish();
    throw MediaError(OutName(o.output) + ": " + e.what());
  }
  bar.Finish();
  // Input that ended early is only a warning: what was converted is still committed.
  outcome.warning = reader.warning().empty() ? "" : Name(o.input) + ": " + reader.warning();

  // Both reports are written in full before the first Commit, so a failure here leaves no output
  // behind either.
  auto timecodes = PrepareReport(o.timecodes, [&](std::ostream& s) { WriteTimecodes(s, outcome.report); });
  auto stats = PrepareReport(o.stats, [&](std::ostream& s) { WriteStatsJson(s, outcome.report); });
  try {
    out->Commit();
  } catch (const MediaError& e) {
    throw MediaError(OutName(o.output) + ": " + e.what());
  }
  for (auto* report : {timecodes.get(), stats.get()}) {
    if (report) report->Commit();
  }
  // Counts from the entry of this function, so opening the files and committing them are included.
  outcome.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return outcome;
}
