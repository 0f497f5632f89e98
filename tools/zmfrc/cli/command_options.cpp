/*
 * Turns the words of a command line into a CommandOptions and builds the help text. Reading goes
 * in passes: ParseArguments first sorts the words into flags, option values kept as text, and
 * positional words, then resolves the two containers, and only then interprets the values through
 * the kValueOptions table. The values wait because some of them are judged against the containers
 * or against options applied earlier. Problems are thrown as MediaError inside and leave
 * ParseCommandLine as UsageError.
 */
#include "tools/zmfrc/cli/command_options.h"

#include <cctype>
#include <filesystem>
#include <map>

#include "tools/zmfrc/media/media_error.h"

namespace {

// A word an option takes and what it stands for.
template <typename T>
struct Keyword {
  const char* word;
  T value;
};

// The value of option that word names in keywords; else a MediaError that lists them.
template <typename T, size_t N>
T ParseKeyword(const std::string& option, const std::string& word,
               const Keyword<T> (&keywords)[N]) {
  // The comparison is exact, case included, so "AVI" does not match "avi" here.
  for (const Keyword<T>& k : keywords) {
    if (word == k.word) return k.value;
  }
  std::string list;
  // The separator depends on the place in the list: none before the first word, " or " before the
  // last, a comma otherwise. For --fill this gives "gaps, eos or all"; for --field-order, with two
  // words, "tff or bff".
  for (size_t i = 0; i < N; ++i)
    list += std::string(i == 0 ? "" : i + 1 == N ? " or " : ", ") + keywords[i].word;
  throw MediaError(option + " must be " + list + ", not '" + word + "'");
}

// Container::kLibav and Container::kByContent have no word here: the first is reached through a
// name or extension not listed, the second when a standard stream has no format option.
const Keyword<Container> kContainers[] = {
    {"avi", Container::kAvi}, {"y4m", Container::kY4m}, {"raw", Container::kRaw}};
// --mode: the combination mode and, in progressive mode, the frame interpolation.
struct ModeChoice {
  ZMCombineMode mode;
  ZMInterpolation interpolation;
};
// "blend" and "motion" are progressive mode with an interpolation, so a check on the mode alone,
// like the one in --fill, treats them as progressive.
const Keyword<ModeChoice> kModes[] = {{"progressive", {ZMCOMBINE_Progressive, ZMINTERPOLATE_None}},
                                      {"field", {ZMCOMBINE_Field, ZMINTERPOLATE_None}},
                                      {"blend", {ZMCOMBINE_Progressive, ZMINTERPOLATE_Blend}},
                                      {"motion", {ZMCOMBINE_Progressive, ZMINTERPOLATE_Motion}}};
const Keyword<FieldOrder> kFieldOrders[] = {{"tff", FieldOrder::kTopFirst},
                                            {"bff", FieldOrder::kBottomFirst}};
// The values are bit flags, and "all" sets both. Test them with &, as --fill-until does, not with
// ==.
const Keyword<int> kFills[] = {
    {"gaps", ZMFILL_Gaps}, {"eos", ZMFILL_EndOfStream}, {"all", ZMFILL_Gaps | ZMFILL_EndOfStream}};

// The name used in the message that refuses encoder options. A container without a keyword, such
// as kByContent for standard output with no --output-format, falls back to the plain word
// "container".
std::string ContainerWord(Container c) {
  for (const Keyword<Container>& k : kContainers) {
    if (k.value == c) return k.word;
  }
  return "container";
}

// The container named by an explicit option, else by the file's extension. Where the build
// has FFmpeg's libraries, any other name is theirs (libavName gets an explicit one) and any
// other file goes to them.
Container ResolveContainer(const std::string& path, const std::string& explicitName,
                           const std::string& option, std::string& libavName) {
  // An explicit name beats the extension: "film.avi" with the name "raw" is raw. An empty name
  // counts as none given, which is what take returns for an absent option.
  if (!explicitName.empty()) {
    for (const Keyword<Container>& k : kContainers) {
      if (explicitName == k.word) return k.value;
    }
    // The loop above has already failed to match, so this call cannot return a value; it is made
    // for its error, which lists the accepted words.
    if (!LibavAvailable()) return ParseKeyword(option, explicitName, kContainers);
    // The name is handed on unchecked; nothing here tells whether FFmpeg knows it.
    libavName = explicitName;
    return Container::kLibav;
  }
  std::string ext = std::filesystem::path(path).extension().string();
  // Extensions match in any case, so "CLIP.AVI" is AVI. The cast to unsigned char is needed
  // because std::tolower is undefined for negative char values, which bytes outside ASCII can be.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // "-" has no extension to judge by and must not drop through to FFmpeg's libraries, so it goes
  // straight to the error.
  if (path != "-") {
    if (ext == ".avi") return Container::kAvi;
    if (ext == ".y4m") return Container::kY4m;
    if (ext == ".raw" || ext == ".yuv") return Container::kRaw;
    if (LibavAvailable()) return Container::kLibav;
  }
  throw MediaError("cannot tell the container of '" + path + "' from its name; use " + option);
}

void ParseSize(const std::string& text, int32_t& w, int32_t& h) {
  const auto x = text.find('x');
  const std::string bad = "--size must be WIDTHxHEIGHT, not '" + text + "'";
  // Only digits and a single 'x' with something on both sides get through, which also rules out
  // signs and spaces. At most six digits a side keeps std::stoi from overflowing. "1920x1080" has
  // x at 4 and four digits after it, so it passes; "1920x" and "1x2x3" fail.
  if (x == std::string::npos || x == 0 || x + 1 == text.size() || x > 6 ||
      text.size() - x - 1 > 6 || text.find_first_not_of("0123456789x") != std::string::npos ||
      text.find('x', x + 1) != std::string::npos) {
    throw MediaError(bad);
  }
  w = std::stoi(text.substr(0, x));
  h = std::stoi(text.substr(x + 1));
  // Zero is made of digits and passes the test above, so "0x480" is caught only here.
  if (w <= 0 || h <= 0) throw MediaError(bad);
}

// Puts the option's name before ParseRate's message, which cannot know which option the text came
// from.
Rate ParseRateOption(const std::string& option, const std::string& value) {
  try {
    return ParseRate(value);
  } catch (const MediaError& e) {
    throw MediaError(option + ": " + e.what());
  }
}

// A rate the converter can run and a container can carry: a frame of at least 100 ns (the
// converter's unit) and at most 416 s (its frame time in 100 ns units within 32 bits).
Rate ParseRunnableRate(const std::string& option, const std::string& value) {
  const Rate r = ParseRateOption(option, value);
  // Both limits are cross-multiplied to stay in whole numbers, 24/10000 being 0.0024. A rate of
  // 1/416 gives 10000 against 9984 and passes; 1/417 gives 10000 against 10008 and is refused.
  if (r.num * 10000 < 24 * r.den || r.num > 10000000 * r.den) {
    throw MediaError(option + " must be between 0.0024 and 10000000 frames/s, not '" + value + "'");
  }
  return r;
}

// An option that takes a value: its name, whether it describes raw input (taken only when the
// input is raw), and how its value goes into the options (none: read while the containers are
// resolved). The options are applied in this order, so that one may check those before it.
struct ValueOption {
  const char* name;
  bool raw;
  // A plain function pointer, so the lambdas in the table cannot capture; what one option needs to
  // know of another it must read from o.
  void (*apply)(CommandOptions& o, const std::string& value);
};

// The order of entries matters: --mode stands before --fill, which checks the mode, and --fill
// before --fill-until, which checks the flags. A new option that depends on another belongs after
// it.
const ValueOption kValueOptions[] = {
    {"--input-format", false, nullptr},
    {"--output-format", false, nullptr},
    {"--size", true,
     [](CommandOptions& o, const std::string& v) { ParseSize(v, o.rawWidth, o.rawHeight); }},
    {"--pix-fmt", true,
     [](CommandOptions& o, const std::string& v) { o.rawPixelFormat = ParsePixelFormat(v); }},
    {"--rate", true,
     [](CommandOptions& o, const std::string& v) { o.rawRate = ParseRunnableRate("--rate", v); }},
    {"--fps", false,
     [](CommandOptions& o, const std::string& v) {
       o.converter.fps = ParseRunnableRate("--fps", v);
     }},
    {"--input-fps", false,
     [](CommandOptions& o, const std::string& v) {
       // Unlike --fps and --rate, this rate is not held to the limits of ParseRunnableRate.
       o.converter.inputFps = ParseRateOption("--input-fps", v);
       o.converter.inputFpsGiven = true;
     }},
    {"--mode", false,
     [](CommandOptions& o, const std::string& v) {
       const ModeChoice choice = ParseKeyword("--mode", v, kModes);
       o.converter.mode = choice.mode;
       o.converter.interpolation = choice.interpolation;
     }},
    {"--fill", false,
     [](CommandOptions& o, const std::string& v) {
       o.converter.fillFlags = ParseKeyword("--fill", v, kFills);
       // The mode is already final here, wherever --mode stood on the command line, so "--fill
       // gaps --mode field" is refused as well.
       if (o.converter.mode == ZMCOMBINE_Field) {
         throw MediaError("--fill works in progressive mode only, not with --mode field");
       }
     }},
    {"--fill-until", false,
     [](CommandOptions& o, const std::string& v) {
       if ((o.converter.fillFlags & ZMFILL_EndOfStream) == 0)
         throw MediaError("--fill-until needs --fill eos or --fill all");
       try {
         // ParseRate takes ':' as a fraction sign, so "1:30" would otherwise pass as a thirtieth
         // of a second. The exception is caught just below and its text replaced.
         if (v.find(':') != std::string::npos)
           throw MediaError("not a number of seconds");  // not mm:ss
         // ParseRate is borrowed for its number formats, so seconds may be whole, decimal or a
         // fraction.
         o.converter.fillUntil = SecondsToUnits(ParseRate(v));
       } catch (const MediaError&) {
         throw MediaError("--fill-until must be a positive number of seconds, not '" + v + "'");
       }
     }},
    {"--field-order", false,
     [](CommandOptions& o, const std::string& v) {
       o.fieldOrder = ParseKeyword("--field-order", v, kFieldOrders);
       if (o.inputContainer != Container::kAvi && o.inputContainer != Container::kRaw &&
           o.inputContainer != Container::kByContent) {  // checked once the first bytes are read
         throw MediaError("--field-order is for AVI and raw input; other inputs give their own");
       }
     }},
    {"--timecodes", false, [](CommandOptions& o, const std::string& v) { o.timecodes = v; }},
    {"--stats", false, [](CommandOptions& o, const std::string& v) { o.stats = v; }},
    {"--codec", false, [](CommandOptions& o, const std::string& v) { o.libavOutput.codec = v; }},
};

// --codec-opt KEY=VALUE, which may be given again and again.
void AddCodecOption(CommandOptions& o, const std::string& text) {
  // Only the first '=' splits, so a value may hold more of them: "params=a=1" gives the key
  // "params" and the value "a=1". An empty key is refused, an empty value is kept.
  const auto eq = text.find('=');
  if (eq == std::string::npos || eq == 0)
    throw MediaError("--codec-opt must be KEY=VALUE, not '" + text + "'");
  o.libavOutput.codecOptions.emplace_back(text.substr(0, eq), text.substr(eq + 1));
}

// The pointer leads into the static table and stays valid; null means the name is not an option
// with a value.
const ValueOption* FindValueOption(const std::string& name) {
  for (const ValueOption& option : kValueOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

}  // namespace

namespace {

CommandOptions ParseArguments(const std::vector<std::string>& args) {
  CommandOptions o;
  std::map<std::string, std::string> values;
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    // "--name=value" is "--name value" in one word.
    const size_t equals = args[i].rfind("--", 0) == 0 ? args[i].find('=') : std::string::npos;
    // Without an '=' to split at, equals is npos and substr gives the whole word. Only words
    // starting with "--" are split, so a file named "a=b.avi" stays in one piece.
    const std::string a = args[i].substr(0, equals);
    if (a == "-h" || a == "--help" || a == "--version" || a == "--quiet" || a == "-q" ||
        a == "--no-audio" || a == "--force" || a == "--in-place") {
      if (equals != std::string::npos) throw MediaError(a + " takes no value");
    }
    // Help and version return at once: words after them are not looked at, but an error in a word
    // before them is still thrown first.
    if (a == "-h" || a == "--help") {
      o.action = CommandOptions::Action::kHelp;
      return o;
    }
    if (a == "--version") {
      o.action = CommandOptions::Action::kVersion;
      return o;
    }
    if (a == "--quiet" || a == "-q") {
      if (o.quiet) throw MediaError("--quiet is given twice");
      o.quiet = true;
    } else if (a == "--force") {
      if (o.force) throw MediaError("--force is given twice");
      o.force = true;
    } else if (a == "--in-place") {
      if (o.inPlace) throw MediaError("--in-place is given twice");
      o.inPlace = true;
    } else if (a == "--no-audio") {
      // Audio is on until this option clears it, so finding it off means the option was already
      // seen.
      if (!o.libavOutput.audio) throw MediaError("--no-audio is given twice");
      o.libavOutput.audio = false;
    } else if (a == "--codec-opt") {
      // The split was made at the first '=', so "--codec-opt=crf=20" leaves "crf=20" whole for
      // AddCodecOption.
      if (equals != std::string::npos) {
        AddCodecOption(o, args[i].substr(equals + 1));
      } else if (i + 1 < args.size()) {
        AddCodecOption(o, args[++i]);
      } else {
        throw MediaError(a + " needs a value");
      }
    } else if (FindValueOption(a)) {
      std::string value;
      if (equals != std::string::npos) {
        value = args[i].substr(equals + 1);
      } else if (i + 1 < args.size()) {
        // The next word is taken whatever it looks like, even with a leading '-', and the
        // increment keeps the loop from reading it again as an option.
        value = args[++i];
      } else {
        throw MediaError(a + " needs a value");
      }
      // emplace does not overwrite, so a repeated option is reported instead of the later value
      // silently winning.
      if (!values.emplace(a, value).second) throw MediaError(a + " is given twice");
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" is one character long and falls through to the positional words, where it means
      // standard input or output.
      throw MediaError("unknown option " + a + " (see --help)");
    } else {
      positional.push_back(a);
    }
  }
  auto take = [&](const char* name) {
    const auto it = values.find(name);
    return it == values.end() ? std::string() : it->second;
  };

  // Only the first positional word counts, so options may come before it. An input file really
  // named "demo" can be given as "./demo".
  if (!positional.empty() && positional[0] == "demo") {
    if (positional.size() > 2) throw MediaError("demo takes at most one directory");
    // Codec options, --no-audio and --force are not kept in values, so each has to be tested by
    // itself.
    if (!values.empty() || !o.libavOutput.codecOptions.empty() || !o.libavOutput.audio || o.force) {
      throw MediaError("demo takes no conversion options");
    }
    o.action = CommandOptions::Action::kDemo;
    o.output = positional.size() == 2 ? positional[1] : "zmfrc-demo";
    return o;
  }
  if (positional.size() != 2) throw MediaError("give an INPUT and an OUTPUT (see --help)");
  o.input = positional[0];
  o.output = positional[1];
  // Standard input without --input-format is told by its first bytes.
  o.inputContainer =
      o.input == "-" && !values.count("--input-format")
          ? Container::kByContent
          : ResolveContainer(o.input, take("--input-format"), "--input-format", o.inputLibavFormat);
  // Standard output without --output-format takes the input's container (kByContent).
  o.outputContainer = o.output == "-" && !values.count("--output-format")
                          ? Container::kByContent
                          : ResolveContainer(o.output, take("--output-format"), "--output-format",
                                             o.libavOutput.formatName);
  // Standard output without --output-format is kByContent at this point, so encoder options are
  // refused there too; naming a format of FFmpeg's, such as matroska, lets them in.
  const bool encoderOptions = values.count("--codec") || !o.libavOutput.codecOptions.empty();
  if (encoderOptions && o.outputContainer != Container::kLibav) {
    throw MediaError(
        "--codec and --codec-opt choose the encoder of a compressed output (mkv, mp4, ...), "
        "not of the uncompressed " +
        ContainerWord(o.outputContainer));
  }

  // Raw input must have all three raw options and other input none of them, so one mismatch is
  // enough to refuse. Standard input told by its first bytes does not count as raw here, so raw
  // frames on it need --input-format raw.
  const bool rawInput = o.inputContainer == Container::kRaw;
  for (const ValueOption& option : kValueOptions) {
    const bool given = values.count(option.name) > 0;
    if (option.raw && given != rawInput) {
      throw MediaError(
          rawInput ? "raw input needs --size, --pix-fmt and --rate"
                   : "--size, --pix-fmt and --rate describe raw input only; the input is not raw");
    }
  }
  // The loop runs over the table and not over values, whose alphabetical order would apply --fill
  // before --mode. The two format options have no apply because the containers are already
  // resolved.
  for (const ValueOption& option : kValueOptions) {
    const auto it = values.find(option.name);
    if (it != values.end() && option.apply) option.apply(o, it->second);
  }

  // Tested last, so a mistake in another option's value is reported before a missing --fps.
  if (!values.count("--fps")) {
    throw MediaError("--fps is required: give the output rate, for example --fps 24000/1001");
  }
  return o;
}

}  // namespace

// The one way in from outside. A UsageError passes through as it is; any other MediaError is
// turned into one with the same text, so callers can tell a bad command line from a failure while
// converting.
CommandOptions ParseCommandLine(const std::vector<std::string>& args) {
  try {
    return ParseArguments(args);
  } catch (const UsageError&) {
    throw;
  } catch (const MediaError& e) {
    throw UsageError(e.what());
  }
}

// The part on FFmpeg is added only where LibavAvailable holds, the same test ResolveContainer
// uses, so the help offers other containers only when they are accepted. The raw strings are
// printed with their line breaks and spacing as they stand.
std::string UsageText() {
  return std::string(R"(usage: zmfrc INPUT OUTPUT [options]
       zmfrc demo [DIR]

Converts the frame rate of uncompressed video with the Zelmar Frame Rate Converter.
INPUT and OUTPUT are files or - (standard input / output); the container follows the
extension (.avi, .y4m, .raw or .yuv) or --input-format / --output-format; standard input
is told by its first bytes when --input-format is not given, and standard output without
--output-format is of the input's container.

  avi   uncompressed RIFF AVI: RGB32, YUY2, P010, Y210, I420 (or IYUV), YV12, NV12
        or UYVY, OpenDML beyond 4 GiB
  y4m   YUV4MPEG2: C422 (as YUY2), C420p10 (as P010), C422p10 (as Y210), C420jpeg,
        C420mpeg2, C420paldv and C420 (as I420)
  raw   frames back to back: --size WxH --rate R
        --pix-fmt rgb32|yuy2|p010|y210|i420|yv12|nv12|uyvy
        (rgb32 lines top-down, as FFmpeg's rawvideo bgra; p010 and y210 in their
        DirectShow layouts, 10 bits in the high bits of 16)

Options:
  --version                the version of zmfrc
  --fps R                  output rate (required)
  --mode progressive|field|blend|motion
                           whole frames, fields woven into each output frame, or
                           frames made between two input frames: blended, or motion
                           compensated
  --input-fps R            the input rate the converter assumes when it decides on
                           pass-through (within 0.1 of --fps: every frame is put on the
                           output grid); frame times stay the file's: it does
                           not restamp (for that, FFmpeg's setpts before zmfrc)
  --field-order tff|bff    AVI and raw input: interlaced, top or bottom field first
  --fill gaps|eos|all      repeat frames into empty slots, at the end, or both
                           (progressive mode, equal input and output rates)
  --fill-until SECONDS     end-of-stream filling goes on up to this time
  --timecodes FILE         output start times, timestamp format v2 (mkvmerge)
  --stats FILE             JSON: each output frame's start and stop (in 100 ns
                           units, 10000000 to the second) and source, then counts
  --quiet                  no progress bar and no summary line
  --force                  convert even when the output would have more than 100
                           frames for each input frame, or would not fit in the free
                           space of its disk (both checked before converting)
  --in-place               write the output straight into its file, for a file in a
                           folder where the temporary file cannot be made; its old
                           contents are gone from the start, and a run that fails or
                           is interrupted leaves it cut short

An option's value follows it as the next word or after '=' (--fps=24). A rate is a
whole number, a decimal or a fraction: 25, 23.976, 24000/1001 or 24000:1001. A decimal
means exactly its digits (29.97 is 2997/100); write 30000/1001 for NTSC.
The output is written beside its target and renamed when complete; the input is never
written. AVI read from standard input or written to standard output goes through a
temporary file (the format needs to seek).
)") + (LibavAvailable() ? R"(
Any other file goes through FFmpeg's libraries (mkv, mp4, mov, webm, ts, mxf, ...): the
best video stream is decoded and stamped from its presentation times, the output encoded
at the exact --fps, and every audio and subtitle stream copied where the container takes
its codec (else audio is re-encoded to the container's own, said on one line).
--input-format and --output-format take FFmpeg's names too (matroska, mp4, mpegts).
  --codec NAME             video encoder (default: the container's, libx264 for mp4)
  --codec-opt KEY=VALUE    an encoder option (crf=20, preset=slow, g=48); repeatable
  --no-audio               leave the audio out
MP4 and MOV written to standard output go through a temporary file as AVI does.
)"
                        : "");
}
