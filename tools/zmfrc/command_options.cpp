/*
 * Turns the argument list into CommandOptions in two passes. The first sorts the arguments into
 * flags, option values and positionals, and catches unknown, repeated and incomplete options; the
 * second interprets the values and checks them against each other. The order of the second pass
 * matters: the containers come first because the raw picture options depend on the input's, --mode
 * precedes --fill, and --fill precedes --fill-until, since each check reads fields set before it.
 * Bad input is reported as MediaError, with the option named where one is to blame.
 */
#include "tools/zmfrc/command_options.h"

#include <cctype>
#include <filesystem>
#include <map>
#include <set>

#include "tools/zmfrc/media_error.h"

namespace {

// The match is exact, so "AVI" is refused here although the extension .AVI is accepted.
Container ParseContainer(const std::string& name, const std::string& option) {
  if (name == "avi") return Container::kAvi;
  if (name == "y4m") return Container::kY4m;
  if (name == "raw") return Container::kRaw;
  throw MediaError(option + " must be avi, y4m or raw, not '" + name + "'");
}

// The container named by an explicit option, else by the file's extension.
Container ResolveContainer(const std::string& path, const std::string& explicitName,
                           const std::string& option) {
  // An explicit option wins over the extension, whatever the file is called.
  if (!explicitName.empty()) return ParseContainer(explicitName, option);
  std::string ext = std::filesystem::path(path).extension().string();
  // The cast to unsigned char is needed because tolower is undefined for negative char values.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // "-" has no extension to go by, so standard input and output need the explicit option.
  if (path != "-") {
    if (ext == ".avi") return Container::kAvi;
    if (ext == ".y4m") return Container::kY4m;
    if (ext == ".raw" || ext == ".yuv") return Container::kRaw;
  }
  throw MediaError("cannot tell the container of '" + path + "' from its name; use " + option);
}

void ParseSize(const std::string& text, int32_t& w, int32_t& h) {
  const auto x = text.find('x');
  const std::string bad = "--size must be WIDTHxHEIGHT, not '" + text + "'";
  // x is also the number of width digits. At most six digits a side keeps std::stoi in range, and
  // the character check refuses signs and spaces that stoi would accept. "1920x1080" has x = 4 and
  // 9 - 4 - 1 = 4 height digits.
  if (x == std::string::npos || x == 0 || x + 1 == text.size() || x > 6 || text.size() - x - 1 > 6 ||
      text.find_first_not_of("0123456789x") != std::string::npos ||
      text.find('x', x + 1) != std::string::npos) {
    throw MediaError(bad);
  }
  w = std::stoi(text.substr(0, x));
  h = std::stoi(text.substr(x + 1));
  if (w <= 0 || h <= 0) throw MediaError(bad);
}

// Puts the option's name in front of the parser's message, since several options take a rate.
Rate ParseRateOption(const std::string& option, const std::string& value) {
  try {
    return ParseRate(value);
  } catch (const MediaError& e) {
    throw MediaError(option + ": " + e.what());
  }
}

}  // namespace

CommandOptions ParseCommandLine(const std::vector<std::string>& args) {
  CommandOptions o;
  static const std::set<std::string> kWithValue = {
      "--input-format", "--output-format", "--size", "--pix-fmt", "--rate", "--fps", "--mode",
      "--input-fps", "--fill", "--fill-until", "--timecodes", "--stats"};
  std::map<std::string, std::string> values;
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-h" || a == "--help") {
      // Returns at once, so nothing after the help option is checked; an error before it is still
      // thrown.
      o.action = CommandOptions::Action::kHelp;
      return o;
    }
    if (a == "--quiet" || a == "-q") {
      if (o.quiet) throw MediaError("--quiet is given twice");
      o.quiet = true;
    } else if (kWithValue.count(a)) {
      if (i + 1 >= args.size()) throw MediaError(a + " needs a value");
      // The next argument is taken as the value even when it starts with a dash, so in "--fps -h"
      // the -h is not a call for help. emplace keeps the first value and reports a repeat through
      // second.
      if (!values.emplace(a, args[++i]).second) throw MediaError(a + " is given twice");
    } else if (a.size() > 1 && a[0] == '-') {
      throw MediaError("unknown option " + a + " (see --help)");
    } else {
      // A lone "-" ends up here too, as the name for standard input or output.
      positional.push_back(a);
    }
  }
  // Gives an empty string for an option that is absent, so code that must tell absent from empty
  // asks values.count first.
  auto take = [&](const char* name) {
    const auto it = values.find(name);
    return it == values.end() ? std::string() : it->second;
  };

  // Only the first positional is compared, so options such as --quiet may come before it; an input
  // file called demo has to be written as ./demo.
  if (!positional.empty() && positional[0] == "demo") {
    if (positional.size() > 2) throw MediaError("demo takes at most one directory");
    if (!values.empty()) throw MediaError("demo takes no conversion options");
    o.action = CommandOptions::Action::kDemo;
    o.output = positional.size() == 2 ? positional[1] : "zmfrc-demo";
    return o;
  }
  if (positional.size() != 2) throw MediaError("give an INPUT and an OUTPUT (see --help)");
  o.input = positional[0];
  o.output = positional[1];
  // Compares the names as text only. "-" twice is allowed, being two different streams.
  if (o.input != "-" && o.input == o.output) {
    throw MediaError("the output is the input file; the input is never written");
  }
  o.inputContainer = ResolveContainer(o.input, take("--input-format"), "--input-format");
  o.outputContainer = ResolveContainer(o.output, take("--output-format"), "--output-format");

  const bool rawOptions = values.count("--size") || values.count("--pix-fmt") || values.count("--rate");
  if (o.inputContainer == Container::kRaw) {
    // All three are required because raw frames carry no header that could supply them.
    if (!values.count("--size") || !values.count("--pix-fmt") || !values.count("--rate")) {
      throw MediaError("raw input needs --size, --pix-fmt and --rate");
    }
    ParseSize(take("--size"), o.rawWidth, o.rawHeight);
    o.rawPixelFormat = ParsePixelFormat(take("--pix-fmt"));
    o.rawRate = ParseRateOption("--rate", take("--rate"));
  } else if (rawOptions) {
    throw MediaError("--size, --pix-fmt and --rate describe raw input only; the input is not raw");
  }

  if (values.count("--fps")) o.fps = ParseRateOption("--fps", take("--fps"));
  if (values.count("--input-fps")) {
    o.inputFps = ParseRateOption("--input-fps", take("--input-fps"));
    // Kept as a separate flag because inputFps has a default of its own and cannot show whether
    // the option was given.
    o.inputFpsGiven = true;
  }
  if (values.count("--mode")) {
    const std::string m = take("--mode");
    if (m == "progressive") {
      o.mode = ZMCOMBINE_Progressive;
    } else if (m == "field") {
      o.mode = ZMCOMBINE_Field;
    } else {
      throw MediaError("--mode must be progressive or field, not '" + m + "'");
    }
  }
  if (values.count("--fill")) {
    const std::string f = take("--fill");
    if (f == "gaps") {
      o.fillFlags = ZMFILL_Gaps;
    } else if (f == "eos") {
      o.fillFlags = ZMFILL_EndOfStream;
    } else if (f == "all") {
      o.fillFlags = ZMFILL_Gaps | ZMFILL_EndOfStream;
    } else {
      throw MediaError("--fill must be gaps, eos or all, not '" + f + "'");
    }
    // Works whatever the order on the command line, because o.mode was settled above.
    if (o.mode == ZMCOMBINE_Field) {
      throw MediaError("--fill works in progressive mode only, not with --mode field");
    }
  }
  if (values.count("--fill-until")) {
    // Also catches --fill-until without any --fill, since fillFlags is then 0.
    if ((o.fillFlags & ZMFILL_EndOfStream) == 0) {
      throw MediaError("--fill-until needs --fill eos or --fill all");
    }
    try {
      // The rate parser is reused to read a positive number exactly; 2.5 seconds becomes 25000000
      // units of 100 ns.
      o.fillUntil = SecondsToUnits(ParseRate(take("--fill-until")));
    } catch (const MediaError&) {
      throw MediaError("--fill-until must be a positive number of seconds, not '" +
                       take("--fill-until") + "'");
    }
  }
  o.timecodes = take("--timecodes");
  o.stats = take("--stats");
  const std::string reports[] = {o.timecodes, o.stats};
  for (const std::string& r : reports) {
    // An empty name means the report was not asked for.
    if (r.empty()) continue;
    if (r == o.output || r == o.input) {
      throw MediaError("a report cannot be written to '" + r + "': it is the input or the output");
    }
  }
  if (!o.timecodes.empty() && o.timecodes == o.stats) {
    throw MediaError("--timecodes and --stats name the same file");
  }
  return o;
}

// The text is kept by hand: the default of 15 repeats CommandOptions::fps, and the option names
// repeat those in ParseCommandLine, so change them together.
std::string UsageText() {
  return R"(usage: zmfrc INPUT OUTPUT [options]
       zmfrc demo [DIR]

Converts the frame rate of uncompressed video with the Zelmar Frame Rate Converter.
INPUT and OUTPUT are files or - (standard input / output); the container follows the
extension (.avi, .y4m, .raw or .yuv) or --input-format / --output-format.

  avi   uncompressed RIFF AVI: RGB32, YUY2, P010 or Y210, OpenDML beyond 4 GiB
  y4m   YUV4MPEG2: C422 (as YUY2), C420p10 (as P010), C422p10 (as Y210)
  raw   frames back to back: --size WxH --pix-fmt rgb32|yuy2|p010|y210 --rate R
        (rgb32 lines top-down, as FFmpeg's rawvideo bgra; p010 and y210 in their
        DirectShow layouts, 10 bits in the high bits of 16)

Options:
  --fps R                  output rate (default 15)
  --mode progressive|field whole frames, or fields woven into each output frame
  --input-fps R            take the input as this rate whatever the file says
  --fill gaps|eos|all      repeat frames into empty slots, at the end, or both
                           (progressive mode, equal input and output rates)
  --fill-until SECONDS     end-of-stream filling goes on up to this time
  --timecodes FILE         output start times, timestamp format v2 (mkvmerge)
  --stats FILE             JSON: each output frame's times and source, then counts
  --quiet                  no progress bar and no summary line

A rate is a whole number, a decimal or a fraction: 25, 23.976, 24000/1001. A decimal
means exactly its digits (29.97 is 2997/100); write 30000/1001 for NTSC.
The output is written beside its target and renamed when complete; the input is never
written. AVI read from standard input or written to standard output goes through a
temporary file (the format needs to seek).
)";
}
