// The command line of zmfrc: what to convert, how, and which reports to write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/zmfrc/pixel_format.h"
#include "tools/zmfrc/rate.h"

enum class Container { kAvi, kY4m, kRaw };
enum class CombineChoice { kField = 0, kProgressive = 1 };  // the filter's combine modes

// The fill-frame flags of the filter: bit 0 gaps, bit 1 end of stream.
inline constexpr int kFillGaps = 1;
inline constexpr int kFillEndOfStream = 2;

struct CommandOptions {
  enum class Action { kConvert, kDemo, kHelp };
  Action action = Action::kConvert;

  std::string input;   // a path or "-"
  std::string output;  // a path or "-"; for the demo its directory
  Container inputContainer = Container::kAvi;
  Container outputContainer = Container::kAvi;

  // The picture of raw input (--size, --pix-fmt, --rate).
  int32_t rawWidth = 0;
  int32_t rawHeight = 0;
  PixelFormat rawPixelFormat = PixelFormat::kRgb32;
  Rate rawRate{25, 1};

  Rate fps{15, 1};             // --fps, the filter's own default
  CombineChoice mode = CombineChoice::kProgressive;
  bool inputFpsGiven = false;  // --input-fps
  Rate inputFps{25, 1};
  int fillFlags = 0;           // --fill
  int64_t fillUntil = -1;      // --fill-until in 100 ns units; -1: the end of the segment
  std::string timecodes;       // --timecodes FILE
  std::string stats;           // --stats FILE
  bool quiet = false;
};

// Parses the arguments after the program name. Throws MediaError with a one-line message for
// an unknown or repeated option, a missing or malformed value, a container that cannot be told,
// and options that contradict each other.
CommandOptions ParseCommandLine(const std::vector<std::string>& args);

// The help text.
std::string UsageText();
