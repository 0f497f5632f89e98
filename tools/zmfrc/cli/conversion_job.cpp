#include "tools/zmfrc/cli/conversion_job.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>

#include "tools/zmfrc/graph/graph_runner.h"
#include "tools/zmfrc/media/media_error.h"
#include "tools/zmfrc/graph/media_files.h"
#include "tools/zmfrc/cli/progress_bar.h"
#include "tools/zmfrc/report/timecodes.h"
#include "tools/zmfrc/media/safe_output.h"
#include "tools/zmfrc/media/same_file.h"

namespace {

namespace fs = std::filesystem;

// Two functions because "-" means a different stream for a path that is read and for one that is
// written.
std::string Name(const std::string& path) { return path == "-" ? "standard input" : path; }
std::string OutName(const std::string& path) { return path == "-" ? "standard output" : path; }

// The error again with the file it concerns in front, of the same kind (an unusable input or
// setting stays one).
[[noreturn]] void Rethrow(const MediaError& e, const std::string& file) {
  // The callers catch by reference, so the cast still sees the kind that was thrown. Any kind
  // other than UnusableError comes out as a plain MediaError.
  if (dynamic_cast<const UnusableError*>(&e) != nullptr)
    throw UnusableError(file + ": " + e.what());
  throw MediaError(file + ": " + e.what());
}

// A report file, written as the records arrive and kept only if the conversion completes: a
// report to standard output or a pipe goes through a temporary file too, so that a failed run
// writes none of it.
std::unique_ptr<SafeOutput> OpenReport(const std::string& path) {
  if (path.empty()) return nullptr;
  try {
    return std::make_unique<SafeOutput>(path, true);
  } catch (const MediaError& e) {
    Rethrow(e, OutName(path));
  }
}

// The picture of raw input, which its file does not carry.
VideoFormat RawInputFormat(const CommandOptions& o) {
  // Built for every input. For one that is not raw it holds just the option defaults, such as a
  // size of 0 x 0.
  VideoFormat f;
  f.pixelFormat = o.rawPixelFormat;
  f.width = o.rawWidth;
  f.height = o.rawHeight;
  f.rate = o.rawRate;
  return f;
}

// Sizes for a message: "34.2 GB".
std::string Gigabytes(double bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f GB", bytes / 1e9);
  return text;
}

// Stops a run whose output would dwarf its input, before anything is written (unless
// --force): more than kMaxGrowth output frames for each input frame (an output rate far above
// the input's, or an input rate that is not what the stream is), or an uncompressed output to a
// file that would not fit in the free space of its disk.
void CheckOutputSize(const CommandOptions& o, Container outputContainer,
                     const FrameReader& reader) {
  constexpr double kMaxGrowth = 100;
  if (o.force) return;
  const VideoFormat& in = reader.format();
  const double growth = RateValue(o.converter.fps) / RateValue(in.rate);
  if (growth > kMaxGrowth) {
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.0f", growth);
    throw UnusableError("--fps " + FormatRate(o.converter.fps) + " makes about " + ratio +
                        " output frames of each input frame (the input's rate is " +
                        FormatRate(in.rate) +
                        " frames/s; more than 100 is refused): nothing was written; give "
                        "--force to convert anyway");
  }
  const bool uncompressed = outputContainer != Container::kLibav;
  std::error_code ec;
  if (!uncompressed || reader.DeclaredFrames() < 0 || o.output == "-" ||
      (fs::exists(o.output, ec) && !fs::is_regular_file(o.output, ec))) {
    return;
  }
  const double frames = std::ceil(static_cast<double>(reader.DeclaredFrames()) * growth);
  const double bytes = frames * static_cast<double>(FrameBytes(in));
  const fs::path folder = fs::absolute(o.output, ec).parent_path();
  const fs::space_info space = fs::space(folder, ec);
  // A file system of no size (/proc) tells nothing of what fits.
  if (ec || space.capacity == 0 || bytes <= static_cast<double>(space.available)) return;
  throw UnusableError(OutName(o.output) + ": the output would take about " + Gigabytes(bytes) +
                      " (" + std::to_string(static_cast<int64_t>(frames)) + " frames of " +
                      std::to_string(in.width) + "x" + std::to_string(in.height) + " " +
                      PixelFormatName(in.pixelFormat) + "), more than the " +
                      Gigabytes(static_cast<double>(space.available)) +
                      " free on its disk: nothing was written; give --force to convert anyway");
}

}  // namespace

void CheckFilesDoNotClash(const CommandOptions& o) {
  struct Role {
    const char* name;
    // Refers to the string inside the options, which outlive the table.
    const std::string& path;
    bool written;
  };
  const Role roles[] = {{"the input", o.input, false},
                        {"the output", o.output, true},
                        {"--timecodes", o.timecodes, true},
                        {"--stats", o.stats, true}};
  for (size_t i = 0; i < std::size(roles); ++i) {
    // Compares each pair once, the later role against the earlier. The input comes first and so is
    // only ever `a`, which keeps the messages in the form "the output ... is the same file as the
    // input".
    for (size_t j = 0; j < i; ++j) {
      const Role& a = roles[j];
      const Role& b = roles[i];
      if (!b.written || a.path.empty() || b.path.empty()) continue;
      // Two written roles would mix their data in one stream. Requiring a.written keeps standard
      // input paired with standard output out of this refusal.
      if (a.written && a.path == "-" && b.path == "-") {
        throw UsageError(std::string(b.name) + " and " + a.name +
                         " both go to standard output; nothing was written");
      }
      if (SameFile(a.path, b.path)) {
        throw UsageError(std::string(b.name) + " " + OutName(b.path) + " is the same file as " +
                         a.name + " " + (a.written ? OutName(a.path) : Name(a.path)) +
                         "; nothing was written");
      }
    }
  }
}

ConversionOutcome ConvertFile(const CommandOptions& o, const OutputObserver& observe,
                              const NoticeCallback& notify) {
  const auto started = std::chrono::steady_clock::now();
  CheckFilesDoNotClash(o);
  std::unique_ptr<InputMedia> input;
  try {
    input = std::make_unique<InputMedia>(o.input, o.inputContainer, RawInputFormat(o),
                                         o.inputLibavFormat);
  } catch (const MediaError& e) {
    Rethrow(e, Name(o.input));
  }
  FrameReader& reader = input->reader();
  if (o.fieldOrder != FieldOrder::kProgressive) {
    if (input->container() != Container::kAvi && input->container() != Container::kRaw) {
      throw UsageError("--field-order is for AVI and raw input; " + Name(o.input) +
                       " gives its own");
    }
    reader.SetFieldOrder(o.fieldOrder);
  }
  ConversionOutcome outcome;
  const auto note = [&](const std::string& text) {
    outcome.notes.push_back(text);
    if (notify) notify(text);
  };
  if (o.converter.mode == ZMCOMBINE_Field &&
      FieldOrderOf(reader.format().interlaceFlags, reader.format().rate) ==
          FieldOrder::kProgressive) {
    const bool orderOption =
        input->container() == Container::kAvi || input->container() == Container::kRaw;
    note(Name(o.input) +
         ": the input is progressive (it names no field order), so --mode field "
         "weaves lines of two different pictures into most output frames" +
         (orderOption ? "; give --field-order if it is interlaced" : ""));
  }
  // Standard output without --output-format takes the input's container.
  const Container outputContainer =
      o.outputContainer == Container::kByContent ? input->container() : o.outputContainer;
  if (outputContainer == Container::kLibav && o.outputContainer == Container::kByContent) {
    throw UsageError("standard output needs --output-format: " + Name(o.input) +
                     " is read through FFmpeg's libraries");
  }
  if (outputContainer == Container::kY4m && reader.format().pixelFormat == PixelFormat::kRgb32) {
    throw MediaError(OutName(o.output) + ": y4m holds yuv video, not the input's rgb32");
  }

  CheckOutputSize(o, outputContainer, reader);

  const bool libavOutput = outputContainer == Container::kLibav;
  bool seekable = outputContainer == Container::kAvi;
  if (!reader.note().empty()) note(Name(o.input) + ": " + reader.note());
  try {
    if (libavOutput) {
      CheckLibavOutput(o.output, o.libavOutput);
      seekable = LibavOutputNeedsSeek(o.output, o.libavOutput);
    }
  } catch (const MediaError& e) {
    Rethrow(e, OutName(o.output));
  }
  // A writer through FFmpeg's libraries copies other streams from a reader through them, and
  // an AVI file's audio (unless --no-audio, which leaves it out without a note); an AVI output
  // copies an AVI input's audio.
  if (!libavOutput || input->container() != Container::kLibav) {
    const bool audioCopied = InputAudioCopied(*input, outputContainer);
    for (const std::string& stream : reader.SideStreamNames()) {
      if (audioCopied && stream.rfind("audio ", 0) == 0) continue;
      note(Name(o.input) + ": " + stream + " is left out: " +
           (libavOutput ? "the reader of this input gives the video only"
                        : "the output holds video only"));
    }
  }

  std::unique_ptr<SafeOutput> out;
  std::unique_ptr<FrameWriter> writer;
  try {
    out = std::make_unique<SafeOutput>(
        o.output, seekable,
        o.inPlace ? SafeOutput::Placement::kInPlace : SafeOutput::Placement::kBeside);
  } catch (const MediaError& e) {
    Rethrow(e, OutName(o.output));
  }
  const std::unique_ptr<SafeOutput> timecodesFile = OpenReport(o.timecodes);
  const std::unique_ptr<SafeOutput> statsFile = OpenReport(o.stats);
  std::unique_ptr<TimecodesWriter> timecodes;
  if (timecodesFile)
    timecodes = std::make_unique<TimecodesWriter>(timecodesFile->stream(), o.converter.fps);
  std::unique_ptr<StatsJsonWriter> stats;
  if (statsFile) stats = std::make_unique<StatsJsonWriter>(statsFile->stream());
  // Outputs are named, their pictures digested, only for a report that shows them.
  OutputObserver record;
  if (timecodes || stats || observe) {
    record = [&](const OutputRecord& r) {
      if (timecodes) timecodes->Add(r);
      if (stats) stats->Add(r);
      if (observe) observe(r);
    };
  }
  const WriterFactory makeWriter = [&](const VideoFormat& format) -> FrameWriter& {
    std::vector<std::string> notes;
    if (libavOutput) {
      writer = MakeLibavWriter(*out, o.output, o.libavOutput, format, *input, notes);
    } else {
      writer = MakeWriter(outputContainer, *out, format, *input);
    }
    for (const std::string& text : notes) note(OutName(o.output) + ": " + text);
    return *writer;
  };

  ProgressBar bar(reader.DeclaredFrames());
  const ProgressCallback progress = [&](int64_t sent) {
    if (o.quiet) return;
    bar.Update(sent,
               std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  };

  try {
    outcome.report = RunConversionGraph(reader, o.converter, makeWriter, progress, record);
    if (!writer) throw GraphError(GraphError::Side::kOutput, "no output stream was set up");
    writer->Finish();
  } catch (const MediaError& e) {
    bar.Finish();
    // What --in-place risks, said when it happened.
    const std::string cut = o.inPlace && out->temporary().empty() && o.output != "-"
                                ? " (written in place: " + o.output + " is cut short)"
                                : "";
    // A write the system refused: its reason, whichever writer met it.
    const std::string reason = out->WriteError();
    if (!reason.empty()) throw MediaError(OutName(o.output) + ": cannot write: " + reason + cut);
    const auto* graph = dynamic_cast<const GraphError*>(&e);
    if (graph == nullptr && cut.empty()) Rethrow(e, OutName(o.output));
    const std::string where = graph != nullptr && graph->side == GraphError::Side::kInput
                                  ? Name(o.input) + ": "
                              : graph != nullptr && graph->side == GraphError::Side::kConverter
                                  ? std::string()
                                  : OutName(o.output) + ": ";
    throw MediaError(where + e.what() + cut);
  }
  bar.Finish();
  outcome.warning = reader.warning().empty() ? "" : Name(o.input) + ": " + reader.warning();
  if (!writer->warning().empty()) {
    outcome.warning +=
        (outcome.warning.empty() ? "" : "; ") + OutName(o.output) + ": " + writer->warning();
  }

  if (stats) stats->Finish(outcome.report);
  try {
    out->Commit();
  } catch (const MediaError& e) {
    throw MediaError(OutName(o.output) + ": " + e.what());
  }
  // The output is whole by now: a report that cannot be written says so.
  const std::pair<SafeOutput*, const std::string&> reports[] = {{timecodesFile.get(), o.timecodes},
                                                                {statsFile.get(), o.stats}};
  for (const auto& [report, path] : reports) {
    try {
      if (report) report->Commit();
    } catch (const MediaError& e) {
      throw MediaError(OutName(path) + ": " + e.what() + " (" + OutName(o.output) +
                       " was written)");
    }
  }
  outcome.wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return outcome;
}
