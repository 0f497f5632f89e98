/*
 * Checks the parser of the command line inside the test process, without starting the program.
 * Split cuts a line into words, ParseCommandLine turns them into a CommandOptions whose fields are
 * compared, and a wrong line must end in a MediaError with a known piece of text. No files are
 * created, so parsing has to work from the names alone, and what depends on content is left open
 * as kByContent. What is expected for containers other than avi, y4m and raw depends on
 * LibavAvailable(), so the set of cases differs between builds.
 */
#include "tools/zmfrc/cli/command_options.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tools/zmfrc/media/media_error.h"

namespace {

// Cuts at white space and knows no quotes, so a value containing a space cannot be written in
// these tables. An empty line gives no words at all, which is the case of a command without
// arguments. The program name is not among the words.
std::vector<std::string> Split(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The first line uses names whose endings tell the containers; the second uses "-" for both, where
// the format options have to do it.
TEST(CommandLine, ConversionOptions) {
  const CommandOptions o = ParseCommandLine(
      Split("in.raw out.y4m --size 64x48 --pix-fmt p010 --rate 30000/1001 --fps 23.97 --mode field "
            "--input-fps 29.97 --timecodes t.txt --stats s.json --quiet --field-order bff"));
  EXPECT_EQ(o.action, CommandOptions::Action::kConvert);
  EXPECT_EQ(o.inputContainer, Container::kRaw);
  EXPECT_EQ(o.outputContainer, Container::kY4m);
  EXPECT_EQ(o.rawWidth, 64);
  EXPECT_EQ(o.rawHeight, 48);
  EXPECT_EQ(o.rawPixelFormat, PixelFormat::kP010);
  EXPECT_EQ(o.rawRate, (Rate{30000, 1001}));
  // Decimal rates become exact fractions: 23.97 is 2397/100 and 29.97 is 2997/100. Neither is
  // moved to a nearby NTSC rate such as 30000/1001.
  EXPECT_EQ(o.converter.fps, (Rate{2397, 100}));
  EXPECT_EQ(o.converter.mode, ZMCOMBINE_Field);
  EXPECT_TRUE(o.converter.inputFpsGiven);
  EXPECT_EQ(o.converter.inputFps, (Rate{2997, 100}));
  EXPECT_EQ(o.timecodes, "t.txt");
  EXPECT_EQ(o.stats, "s.json");
  EXPECT_TRUE(o.quiet);
  EXPECT_EQ(o.fieldOrder, FieldOrder::kBottomFirst);

  const CommandOptions d = ParseCommandLine(
      Split("- - --input-format y4m --output-format avi --fill all --fill-until 2.5 --fps 24"));
  EXPECT_EQ(d.inputContainer, Container::kY4m);
  EXPECT_EQ(d.outputContainer, Container::kAvi);
  EXPECT_EQ(d.converter.fps, (Rate{24, 1}));
  EXPECT_EQ(d.converter.mode, ZMCOMBINE_Progressive);
  // The word "all" sets both flags, for gaps and for the end of the stream, which is also what
  // allows --fill-until on this line.
  EXPECT_EQ(d.converter.fillFlags, ZMFILL_Gaps | ZMFILL_EndOfStream);
  // The time is kept in units of 100 ns, as DirectShow counts it: 2.5 s x 10000000 = 25000000.
  EXPECT_EQ(d.converter.fillUntil, 25000000);
  EXPECT_FALSE(d.converter.inputFpsGiven);

  // The endings are compared without regard to letter case.
  EXPECT_EQ(ParseCommandLine(Split("IN.AVI out.Y4M --fps 24")).inputContainer, Container::kAvi);
  EXPECT_EQ(ParseCommandLine(Split("- out.y4m --fps 24")).inputContainer, Container::kByContent);
  // Standard output without --output-format: the input's container, once it is known.
  EXPECT_EQ(ParseCommandLine(Split("a.avi - --fps 24")).outputContainer, Container::kByContent);
  EXPECT_EQ(ParseCommandLine(Split("demo")).action, CommandOptions::Action::kDemo);
  EXPECT_EQ(ParseCommandLine(Split("demo build/demo")).output, "build/demo");
  // These requests win over the checks of a conversion: this line has one name and no --fps, and
  // would be an error without --help. The same holds for --version below, with two names and no
  // rate.
  EXPECT_EQ(ParseCommandLine(Split("a.avi --help")).action, CommandOptions::Action::kHelp);
  EXPECT_EQ(ParseCommandLine(Split("--version")).action, CommandOptions::Action::kVersion);
  EXPECT_EQ(ParseCommandLine(Split("a.avi b.avi --version")).action,
            CommandOptions::Action::kVersion);
}

// --mode names the combination mode and, for frames made between two input frames, the
// interpolation of the progressive road.
TEST(CommandLine, ModesAndTheirInterpolation) {
  // Blend and motion are words of --mode but not combination modes of their own: they leave the
  // mode progressive and set the interpolation. Code that looks at converter.mode alone cannot
  // tell them from plain progressive.
  const struct {
    const char* word;
    ZMCombineMode mode;
    ZMInterpolation interpolation;
  } cases[] = {{"progressive", ZMCOMBINE_Progressive, ZMINTERPOLATE_None},
               {"field", ZMCOMBINE_Field, ZMINTERPOLATE_None},
               {"blend", ZMCOMBINE_Progressive, ZMINTERPOLATE_Blend},
               {"motion", ZMCOMBINE_Progressive, ZMINTERPOLATE_Motion}};
  for (const auto& c : cases) {
    const CommandOptions o =
        ParseCommandLine(Split(std::string("a.avi b.avi --fps 60 --mode ") + c.word));
    EXPECT_EQ(o.converter.mode, c.mode) << c.word;
    EXPECT_EQ(o.converter.interpolation, c.interpolation) << c.word;
  }
  EXPECT_EQ(ParseCommandLine(Split("a.avi b.avi --fps 60")).converter.interpolation,
            ZMINTERPOLATE_None);
}

// "--name=value" means "--name value" for every option with a value, and a rate may be N:D.
TEST(CommandLine, ValuesAfterAnEqualsSignAndRatesWithAColon) {
  // The left line must parse to the same options as the right one. In "--timecodes=t=1.txt" the
  // first equals sign ends the option name and the rest belongs to the value, so the file is
  // t=1.txt.
  const std::pair<const char*, const char*> cases[] = {
      {"a.avi b.y4m --fps=24000:1001", "a.avi b.y4m --fps 24000/1001"},
      {"a.raw b.avi --size=64x48 --pix-fmt=p010 --rate=30000:1001 --fps=25",
       "a.raw b.avi --size 64x48 --pix-fmt p010 --rate 30000/1001 --fps 25"},
      {"- - --input-format=y4m --output-format=avi --mode=field --input-fps=25 --fps=50",
       "- - --input-format y4m --output-format avi --mode field --input-fps 25 --fps 50"},
      {"a.avi b.avi --fill=eos --fill-until=2.5 --timecodes=t=1.txt --stats=s.json --fps=24",
       "a.avi b.avi --fill eos --fill-until 2.5 --timecodes t=1.txt --stats s.json --fps 24"},
  };
  // Both spellings are parsed and compared with each other, so the table needs no expected values.
  // An option added to the parser is covered here after its field has been added to this list.
  for (const auto& [spelled, usual] : cases) {
    SCOPED_TRACE(spelled);
    const CommandOptions a = ParseCommandLine(Split(spelled));
    const CommandOptions b = ParseCommandLine(Split(usual));
    EXPECT_EQ(a.inputContainer, b.inputContainer);
    EXPECT_EQ(a.outputContainer, b.outputContainer);
    EXPECT_EQ(a.rawWidth, b.rawWidth);
    EXPECT_EQ(a.rawHeight, b.rawHeight);
    EXPECT_EQ(a.rawPixelFormat, b.rawPixelFormat);
    EXPECT_EQ(a.rawRate, b.rawRate);
    EXPECT_EQ(a.converter.fps, b.converter.fps);
    EXPECT_EQ(a.converter.mode, b.converter.mode);
    EXPECT_EQ(a.converter.inputFpsGiven, b.converter.inputFpsGiven);
    EXPECT_EQ(a.converter.inputFps, b.converter.inputFps);
    EXPECT_EQ(a.converter.fillFlags, b.converter.fillFlags);
    EXPECT_EQ(a.converter.fillUntil, b.converter.fillUntil);
    EXPECT_EQ(a.timecodes, b.timecodes);
    EXPECT_EQ(a.stats, b.stats);
  }
}

TEST(CommandLine, ContainersThroughFFmpegsLibraries) {
  if (!LibavAvailable()) GTEST_SKIP() << "built without FFmpeg's libraries";
  // "--codec-opt=b=0" is cut twice: at the first equals sign into option and value, then "b=0"
  // into key and value. Unlike the other options with a value in these tests, --codec-opt may be
  // repeated, and the repeated crf is kept as a second entry.
  const CommandOptions o =
      ParseCommandLine(Split("in.MP4 out.webm --fps 25 --codec libvpx-vp9 --codec-opt crf=30 "
                             "--codec-opt=b=0 --codec-opt crf=31 --no-audio"));
  EXPECT_EQ(o.inputContainer, Container::kLibav);
  EXPECT_EQ(o.outputContainer, Container::kLibav);
  EXPECT_EQ(o.inputLibavFormat, "");
  EXPECT_EQ(o.libavOutput.codec, "libvpx-vp9");
  const std::vector<std::pair<std::string, std::string>> given = {
      {"crf", "30"}, {"b", "0"}, {"crf", "31"}};
  EXPECT_EQ(o.libavOutput.codecOptions, given);  // in order: the last of a key wins
  EXPECT_FALSE(o.libavOutput.audio);

  // A format name that is not one of the command's own is handed on as text, for the input and for
  // the output separately.
  const CommandOptions p =
      ParseCommandLine(Split("- - --fps 25 --input-format mpegts --output-format matroska"));
  EXPECT_EQ(p.inputLibavFormat, "mpegts");
  EXPECT_EQ(p.libavOutput.formatName, "matroska");
  EXPECT_TRUE(p.libavOutput.audio);
  // The command's own containers keep their own readers and writers.
  const CommandOptions n =
      ParseCommandLine(Split("- - --fps 25 --input-format avi --output-format y4m"));
  EXPECT_EQ(n.inputContainer, Container::kAvi);
  EXPECT_EQ(n.outputContainer, Container::kY4m);
}

// Each line must be refused with an error whose text contains the given piece. Many lines leave
// out --fps as well and still expect another message, so the check for a missing rate has to come
// after the others; moving it forward would break those cases.
TEST(CommandLine, BadAndContradictingOptions) {
  // Some values sit close to a limit: 24/10001 is about 0.0023998, just under 0.0024. In "--fps
  // -5" the word after the option is taken as its value although it starts with a dash. The colon
  // is part of a rate but not of a time, so 1:30 is refused for --fill-until.
  const std::pair<const char*, const char*> cases[] = {
      {"", "give an INPUT and an OUTPUT"},
      {"a.avi", "give an INPUT and an OUTPUT"},
      {"a.avi b.avi c.avi", "give an INPUT and an OUTPUT"},
      {"a.avi b.avi --bogus", "unknown option --bogus"},
      {"a.avi b.avi --fps", "--fps needs a value"},
      {"a.avi b.avi --fps 0", "--fps: '0' is not a positive rate"},
      {"a.avi b.avi --fps -5", "--fps: '-5' is not a rate"},
      {"a.avi b.avi --fps 25/0", "zero denominator"},
      {"a.avi b.avi --fps abc", "--fps: 'abc' is not a rate"},
      {"a.avi b.avi --fps 24 --fps 25", "--fps is given twice"},
      {"a.avi b.avi --fps 10000001",
       "--fps must be between 0.0024 and 10000000 frames/s, not '10000001'"},
      {"a.avi b.avi --fps 0.00001", "--fps must be between 0.0024 and 10000000 frames/s"},
      {"a.avi b.avi --fps 24/10001", "--fps must be between 0.0024 and 10000000 frames/s"},
      {"a.raw b.avi --size 64x48 --pix-fmt rgb32 --rate 20000000 --fps 25",
       "--rate must be between 0.0024 and 10000000 frames/s"},
      {"a.avi b.avi --input-fps 0/1", "--input-fps"},
      {"a.avi b.avi --mode weave", "--mode must be progressive, field, blend or motion"},
      {"a.avi b.avi --fill some", "--fill must be gaps, eos or all"},
      {"a.avi b.avi --fill gaps --mode field", "progressive mode only"},
      {"a.avi b.avi --fill-until 3", "--fill-until needs --fill eos"},
      {"a.avi b.avi --fill gaps --fill-until 3", "--fill-until needs --fill eos"},
      {"a.avi b.avi --fill eos --fill-until -1", "positive number of seconds"},
      {"a.raw b.avi --size 64x48 --pix-fmt rgb32", "raw input needs --size, --pix-fmt and --rate"},
      {"a.raw b.avi --size 64 --pix-fmt rgb32 --rate 25", "--size must be WIDTHxHEIGHT"},
      {"a.raw b.avi --size 0x48 --pix-fmt rgb32 --rate 25", "--size must be WIDTHxHEIGHT"},
      {"a.raw b.avi --size 64x48 --pix-fmt yuv444 --rate 25", "unsupported pixel format 'yuv444'"},
      {"a.raw b.avi --size 64x48 --pix-fmt rgb32 --rate 0", "--rate: '0' is not a positive rate"},
      {"a.avi b.avi --size 64x48", "describe raw input only"},
      {"a.avi b.avi", "--fps is required"},
      {"a.y4m b.avi --field-order tff --fps 24", "--field-order is for AVI and raw input"},
      {"a.avi b.avi --field-order top --fps 24", "--field-order must be tff or bff, not 'top'"},
      {"a.avi b.avi --mode field", "--fps is required"},
      {"a.avi b.avi --fps=", "--fps: '' is not a rate"},
      {"a.avi b.avi --fps=24 --fps 24", "--fps is given twice"},
      {"a.avi b.avi --fps 24:0", "zero denominator"},
      {"a.avi b.avi --quiet=yes --fps 24", "--quiet takes no value"},
      {"a.avi b.avi --fill eos --fill-until 1:30 --fps 24", "positive number of seconds"},
      {"demo x y", "at most one directory"},
      {"demo x --fps 24", "no conversion options"},
      {"demo x --no-audio", "no conversion options"},
  };
  // Other containers go to FFmpeg's libraries where the build has them.
  const std::pair<const char*, const char*> libavCases[] = {
      {"a.avi b.mkv --codec-opt crf", "--codec-opt must be KEY=VALUE, not 'crf'"},
      {"a.avi b.mkv --no-audio=yes", "--no-audio takes no value"},
      {"a.avi b.mkv --codec-opt =23", "--codec-opt must be KEY=VALUE"},
      {"a.avi b.mkv --codec-opt", "--codec-opt needs a value"},
      {"a.avi b.avi --codec ffv1", "not of the uncompressed avi"},
      {"a.avi b.y4m --codec-opt g=1", "not of the uncompressed y4m"},
      {"a.avi b.mkv --no-audio --no-audio", "--no-audio is given twice"},
      {"a.avi b.mkv --codec ffv1 --codec ffv1", "--codec is given twice"},
  };
  // In a build without FFmpeg's libraries an .mp4 name tells no container, and mkv is not among
  // the formats that can be asked for.
  const std::pair<const char*, const char*> nativeCases[] = {
      {"a.mp4 b.avi", "cannot tell the container of 'a.mp4'"},
      {"a.avi b.avi --input-format mkv", "--input-format must be avi, y4m or raw"},
  };
  std::vector<std::pair<const char*, const char*>> all(std::begin(cases), std::end(cases));
  // The two extra tables exclude each other: a.mp4 is an error in one build and a usable input in
  // the other, so just the table that fits this build is added.
  if (LibavAvailable()) {
    all.insert(all.end(), std::begin(libavCases), std::end(libavCases));
  } else {
    all.insert(all.end(), std::begin(nativeCases), std::end(nativeCases));
  }
  for (const auto& [line, message] : all) {
    SCOPED_TRACE(line);
    // Reaching the line after the call means that nothing was thrown, which is reported as a
    // failure. An exception of another type is not caught here and fails the test, so the parser
    // has to report its errors as MediaError.
    try {
      ParseCommandLine(Split(line));
      ADD_FAILURE() << "no error";
    } catch (const MediaError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
