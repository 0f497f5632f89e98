// The command line of zmfrc: what to convert, how, and which reports to write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/zmfrc/graph/graph_runner.h"
#include "tools/zmfrc/graph/media_files.h"
#include "tools/zmfrc/media/pixel_format.h"
#include "tools/zmfrc/media/rate.h"

#include "tools/zmfrc/media/media_error.h"

// A command line that cannot be run as it stands; the command exits with status 2.
struct UsageError : MediaError {
  using MediaError::MediaError;
};

struct CommandOptions {
  enum class Action { kConvert, kDemo, kHelp, kVersion };
  Action action = Action::kConvert;

  std::string input;   // a path or "-"
  std::string output;  // a path or "-"; for the demo its directory
  // kByContent: standard input told by its first bytes; standard output of the input's
  // container.
  Container inputContainer = Container::kAvi;
  Container outputContainer = Container::kAvi;

  // The picture of raw input (--size, --pix-fmt, --rate).
  int32_t rawWidth = 0;
  int32_t rawHeight = 0;
  PixelFormat rawPixelFormat = PixelFormat::kRgb32;
  Rate rawRate{25, 1};

  // --fps (required on the command line; the default is the filter's), --mode, --input-fps,
  // --fill and --fill-until (in 100 ns units; -1: the end of the segment).
  ConverterSettings converter;
  FieldOrder fieldOrder = FieldOrder::kProgressive;  // --field-order, for AVI and raw input
  std::string timecodes;                             // --timecodes FILE
  std::string stats;                                 // --stats FILE
  bool quiet = false;
  bool force = false;    // --force: convert although the output would be out of all proportion
  bool inPlace = false;  // --in-place: the output written straight into its file

  // Containers beyond the command's own, through FFmpeg's libraries: the input's demuxer
  // (--input-format; empty: told by the data) and how the output is made.
  std::string inputLibavFormat;
  LibavOutputSettings libavOutput;
};

// Parses the arguments after the program name. Throws UsageError with a one-line message for
// an unknown or repeated option, a missing or malformed value, a container that cannot be told,
// and options that contradict each other.
CommandOptions ParseCommandLine(const std::vector<std::string>& args);

// The help text.
std::string UsageText();
