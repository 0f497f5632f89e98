// Conversions through the graph of source, converter and sink: the outputs, their reports,
// and the failures that must leave nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>

#include "tests/golden/golden_slots.h"
#include "tests/zmfrc/scratch_dir.h"
#include "engine/frame_duration.h"
#include "formats/frame_time_rule.h"
#include "tests/support/selection_driver.h"
#include "tests/zmfrc/media_fixture.h"
#include "tools/zmfrc/media/avi/avi_reader.h"
#include "tools/zmfrc/media/avi/avi_writer.h"
#include "tools/zmfrc/cli/conversion_job.h"
#include "tools/zmfrc/media/media_error.h"
#include "tools/zmfrc/report/timecodes.h"
#include "tools/zmfrc/media/raw/raw_video.h"
#include "tests/zmfrc/demo/pattern_reader.h"
#include "tools/zmfrc/demo/test_pattern.h"
#include "tools/zmfrc/media/y4m/y4m_layout.h"
#include "tools/zmfrc/media/y4m/y4m_reader.h"
#include "tools/zmfrc/media/y4m/y4m_writer.h"

namespace {

namespace fs = std::filesystem;

// The container must be one of the three tested here: for another value w stays null and the first
// call through it is undefined.
void WriteFile(const fs::path& path, Container c, const VideoFormat& f, const Frames& frames) {
  std::ofstream out(path, std::ios::binary);
  // The stream is declared before the writer, so it is destroyed after it and the writer's
  // reference to it stays good for its whole life.
  std::unique_ptr<FrameWriter> w;
  if (c == Container::kAvi) w = std::make_unique<AviWriter>(out, f);
  if (c == Container::kY4m) w = std::make_unique<Y4mWriter>(out, f);
  if (c == Container::kRaw) w = std::make_unique<RawWriter>(out, f);
  for (const auto& frame : frames) w->WriteFrame(frame);
  w->Finish();
}

// Reads back what WriteFile or a conversion wrote. AVI and Y4M readers take their format from the
// stream; rawFormat counts only for kRaw. When format is given, it receives what the reader
// reports, so a test can check the rate and interlacing actually written.
Frames ReadFile(const fs::path& path, Container c, const VideoFormat& rawFormat,
                VideoFormat* format = nullptr) {
  std::ifstream in(path, std::ios::binary);
  std::unique_ptr<FrameReader> r;
  if (c == Container::kAvi) r = std::make_unique<AviReader>(in);
  if (c == Container::kY4m) r = std::make_unique<Y4mReader>(in);
  if (c == Container::kRaw) r = std::make_unique<RawReader>(in, rawFormat);
  if (format) *format = r->format();
  return ReadAll(*r);
}

// Every container other than AVI and Y4M gets ".raw", so a new one needs its own branch here.
const char* Extension(Container c) {
  return c == Container::kAvi ? ".avi" : c == Container::kY4m ? ".y4m" : ".raw";
}

class GraphConversion : public ScratchDirTest {
 protected:
  // Builds options that name both containers outright, so nothing depends on the file extensions.
  // The converter's settings keep their defaults; a test that wants another rate or mode sets it
  // afterwards.
  CommandOptions Options(const std::string& in, Container ic, const std::string& out,
                         Container oc) {
    CommandOptions o;
    o.input = (dir_ / in).string();
    o.inputContainer = ic;
    o.output = (dir_ / out).string();
    o.outputContainer = oc;
    o.quiet = true;
    return o;
  }
};

// The input frame times the source stamps: n × 10^7 / rate rounded, stop the next start.
std::vector<InputFrameTimes> SourceTimes(const Rate& rate, int frames) {
  std::vector<InputFrameTimes> times;
  // Both ends come from FrameStart, so rounding never leaves a gap or an overlap. At 30000/1001,
  // frame 1 runs from 333667 to 667333, which is 333666 units long, while frame 0 is 333667 long.
  for (int n = 0; n < frames; ++n) times.push_back({FrameStart(rate, n), FrameStart(rate, n + 1)});
  return times;
}

// Runs the selection rules directly on the same frame times, feeds their slots through the real
// report writers, and expects the conversion's counts and both report files to match that result.
TEST_F(GraphConversion, Progressive2997To2397FollowsTheSelectionRules) {
  const Rate ntsc{30000, 1001};
  VideoFormat f = MakeFormat(PixelFormat::kYuy2, 16, 8, ntsc);
  const int frames = 40;
  WriteFile(dir_ / "in.y4m", Container::kY4m, f, PatternFrames(f, frames));
  CommandOptions o = Options("in.y4m", Container::kY4m, "out.y4m", Container::kY4m);
  o.converter.fps = Rate{2397, 100};
  o.timecodes = (dir_ / "out.txt").string();
  o.stats = (dir_ / "out.json").string();
  const ConversionOutcome outcome = ConvertFile(o);

  const float inputFps = RateFromFrameDuration(AvgTimePerFrame(ntsc));
  const DriverRun rules =
      RunSelection(ZMCOMBINE_Progressive, 23.97f, inputFps, SourceTimes(ntsc, frames));
  // 40 frames at 29.97 last about 1.33 s, which is room for about 32 slots at 23.97. The assertion
  // also makes the index on the next line valid.
  ASSERT_GT(rules.slots.size(), 25u);
  EXPECT_EQ(rules.slots[2].frame, 3);  // frame 2 is dropped, as the rule says
  std::ostringstream stats, timecodes;
  StatsJsonWriter statsWriter(stats);
  TimecodesWriter timecodesWriter(timecodes, o.converter.fps);
  ConversionReport expected{frames, 0, 0, 0};
  std::vector<bool> shown(frames);
  for (const DrivenSlot& s : rules.slots) {
    OutputRecord r;
    r.start = s.start;
    // The stop is the slot's own start plus the nominal frame time, not the next slot's start. The
    // reports are compared as text, so this has to agree with the conversion to the unit.
    r.stop = s.start + FrameDuration(23.97f);
    r.frame = s.frame;
    statsWriter.Add(r);
    timecodesWriter.Add(r);
    // framesOut is still the index of the current slot here, because it is raised only at the end
    // of the loop. The slot before it is framesOut - 1, and the first operand keeps slot 0 from
    // reading index -1. Slots showing frames 0, 0, 1 give one repeat.
    expected.repeated += expected.framesOut > 0 &&
                         s.frame == rules.slots[static_cast<size_t>(expected.framesOut) - 1].frame;
    shown[static_cast<size_t>(s.frame)] = true;
    ++expected.framesOut;
  }
  // A frame is dropped when no slot shows it: with four input frames and slots showing 0, 1, 3,
  // the count is 1. Frames after the last one shown count too.
  expected.dropped = std::count(shown.begin(), shown.end(), false);
  // Finish takes the totals, so it has to come after the loop and after dropped is set.
  statsWriter.Finish(expected);
  EXPECT_EQ(outcome.report.framesOut, expected.framesOut);
  EXPECT_EQ(outcome.report.dropped, expected.dropped);
  EXPECT_EQ(outcome.report.repeated, expected.repeated);
  EXPECT_EQ(ReadText(o.stats), stats.str());
  EXPECT_EQ(ReadText(o.timecodes), timecodes.str());
  EXPECT_EQ(outcome.warning, "");

  VideoFormat written;
  ReadFile(o.output, Container::kY4m, f, &written);
  EXPECT_EQ(written.rate,
            (Rate{2397, 100}));  // the rate asked for, not the output type's rounded frame time
}

// Checks field mode at three levels: the records against the selection rules, the written file's
// interlace tag, and the numbers readable in the woven pictures against the records.
TEST_F(GraphConversion, FieldModeWeavesTheFieldsTheRulesChoose) {
  const Rate ntsc{30000, 1001};
  VideoFormat f = MakeFormat(PixelFormat::kYuy2, kPatternMinWidth, kPatternMinHeight, ntsc);
  f.interlaceFlags = InterlaceFlagsFromY4m('t', f.rate);
  const int frames = 12;
  Frames in;
  for (int n = 0; n < frames; ++n) in.push_back(GrayToYuy2(PatternFrame(f.width, f.height, n)));
  WriteFile(dir_ / "in.y4m", Container::kY4m, f, in);
  CommandOptions o = Options("in.y4m", Container::kY4m, "out.y4m", Container::kY4m);
  // 2997/50 is 59.94, twice the input's nominal 29.97, which gives one output frame for each input
  // field.
  o.converter.fps = Rate{2997, 50};
  o.converter.mode = ZMCOMBINE_Field;
  std::vector<OutputRecord> records;
  ConvertFile(o, [&](const OutputRecord& r) { records.push_back(r); });

  const DriverRun rules = RunSelection(ZMCOMBINE_Field, 59.94f, RateFromFrameDuration(333667),
                                       SourceTimes(ntsc, frames));
  // Fatal, like the check on out.size() below, because the loop indexes records, out and
  // rules.slots with the same i.
  ASSERT_EQ(records.size(), rules.slots.size());
  VideoFormat written;
  const Frames out = ReadFile(o.output, Container::kY4m, f, &written);
  EXPECT_EQ(Y4mInterlaceTag(written.interlaceFlags, written.rate), 't');
  ASSERT_EQ(out.size(), rules.slots.size());
  for (size_t i = 0; i < rules.slots.size(); ++i) {
    SCOPED_TRACE(i);
    const DrivenSlot& s = rules.slots[i];
    const OutputRecord& r = records[i];
    EXPECT_EQ(r.start, s.start);
    // The two frames the chosen fields belong to, and the numbers the woven picture shows.
    const int64_t chosen[2] = {s.frame + s.opening / 2, s.frame + s.closing / 2};
    const int64_t found[2] = {r.fields[0].frame, r.fields[1].frame};
    // Fields 0 and 1 belong to s.frame, 2 and 3 to the frame after it: with frame 4, opening 1 and
    // closing 2, the frames are 4 and 5. chosen is in opening and closing order while found is in
    // line order, so smaller is compared with smaller and larger with larger.
    EXPECT_EQ(std::min(found[0], found[1]), std::min(chosen[0], chosen[1]));
    EXPECT_EQ(std::max(found[0], found[1]), std::max(chosen[0], chosen[1]));
    const GrayImage picture = Yuy2ToGray(out[i], f.width, f.height);
    for (int line : {0, 1}) {
      // Each field of the pattern carries the number 2 × frame + field, so the second field of
      // frame 5 reads 11. Reading it from the decoded output ties the record to the pixels on that
      // set of lines.
      EXPECT_EQ(ReadFieldNumber(FieldOf(picture, line)),
                2 * r.fields[line].frame + r.fields[line].field);
    }
  }
}

// The golden cadences through the command's whole road: a file of pattern frames at exactly the
// case's frame time, converted, and each output record (from the pictures' digests) naming the
// golden slot's frame, or the fields of its pair on the even and the odd lines.
class GoldenCadenceThroughTheCommand : public ScratchDirTest,
                                       public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(GoldenCadenceThroughTheCommand, RecordsTheGoldenSlots) {
  const GoldenCase& c = GetParam();
  // c.t is a frame time in units of 100 ns, so the rate is exactly 10000000 / c.t; a time of
  // 400000 would be 25 frames a second.
  VideoFormat f =
      MakeFormat(PixelFormat::kYuy2, kPatternMinWidth, kPatternMinHeight, MakeRate(10000000, c.t));
  Frames in;
  for (int n = 0; n < c.frames; ++n) in.push_back(GrayToYuy2(PatternFrame(f.width, f.height, n)));
  WriteFile(dir_ / "in.y4m", Container::kY4m, f, in);
  CommandOptions o;
  o.input = (dir_ / "in.y4m").string();
  o.inputContainer = Container::kY4m;
  o.output = (dir_ / "out.y4m").string();
  o.outputContainer = Container::kY4m;
  o.quiet = true;
  std::ostringstream fps;
  // Default stream formatting keeps six significant digits, so a value such as 59.94 reaches
  // ParseRate as the short decimal text a person would type, without the tail of its binary form.
  fps << c.outputFps;
  o.converter.fps = ParseRate(fps.str());
  o.converter.mode = c.mode;
  std::vector<OutputRecord> records;
  ConvertFile(o, [&](const OutputRecord& r) { records.push_back(r); });

  const std::vector<GoldenSlot> golden = ReadGolden(c.file);
  ASSERT_EQ(records.size(), golden.size());
  for (size_t i = 0; i < golden.size(); ++i) {
    SCOPED_TRACE(i);
    const GoldenSlot& g = golden[i];
    const OutputRecord& r = records[i];
    EXPECT_EQ(r.start, g.start);
    // A progressive record names one whole frame, so the field checks below apply only to the
    // woven modes.
    if (c.mode == ZMCOMBINE_Progressive) {
      EXPECT_EQ(r.frame, g.frame);
      continue;
    }
    // Fields 0, 1 of the pair are the previous frame's first (top) and second field, 2, 3 the
    // current frame's; the opening field is on the first field's lines.
    ASSERT_TRUE(r.woven);
    // Index 0 stands for the even lines and 1 for the odd. With g.frame 7, opening 1 and closing
    // 2, the even lines must name frame 7, field 1, and the odd lines frame 8, field 0.
    const int used[2] = {g.opening, g.closing};
    for (int lines = 0; lines < 2; ++lines) {
      EXPECT_EQ(r.fields[lines].frame, g.frame + used[lines] / 2);
      EXPECT_EQ(r.fields[lines].field, used[lines] % 2);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(WorkedValues, GoldenCadenceThroughTheCommand,
                         ::testing::ValuesIn(kGoldenCases), GoldenCaseName);

struct FormatCase {
  Container in;
  PixelFormat format;
  Container out;
};

// Converts every listed combination at the converter's default rate and expects each output
// picture to be byte for byte the input frame its record names, so no pixel format may be altered
// on the way.
TEST_F(GraphConversion, EachContainerAndPixelFormatConvertsToTheChosenFrames) {
  const FormatCase cases[] = {
      {Container::kAvi, PixelFormat::kRgb32, Container::kAvi},
      {Container::kAvi, PixelFormat::kYuy2, Container::kY4m},
      {Container::kAvi, PixelFormat::kP010, Container::kAvi},
      {Container::kAvi, PixelFormat::kY210, Container::kRaw},
      {Container::kY4m, PixelFormat::kYuy2, Container::kAvi},
      {Container::kY4m, PixelFormat::kP010, Container::kY4m},
      {Container::kY4m, PixelFormat::kY210, Container::kY4m},
      {Container::kRaw, PixelFormat::kRgb32, Container::kRaw},
      // The decoder formats, which the command switches on in the converter.
      {Container::kY4m, PixelFormat::kI420, Container::kY4m},
      {Container::kAvi, PixelFormat::kI420, Container::kRaw},
      {Container::kAvi, PixelFormat::kYv12, Container::kAvi},
      {Container::kRaw, PixelFormat::kNv12, Container::kAvi},
      {Container::kAvi, PixelFormat::kUyvy, Container::kRaw},
      {Container::kRaw, PixelFormat::kYv12, Container::kRaw},
  };
  for (const FormatCase& c : cases) {
    // The name joins the pixel format and both containers, which differs for each case, so the
    // cases can share one scratch directory without overwriting each other's files.
    const std::string name = PixelFormatName(c.format) + Extension(c.in) + Extension(c.out);
    SCOPED_TRACE(name);
    const VideoFormat f = MakeFormat(c.format, 8, 6, {25, 1});
    const Frames in = PatternFrames(f, 10);
    const std::string input = "in-" + name + Extension(c.in);
    WriteFile(dir_ / input, c.in, f, in);
    CommandOptions o = Options(input, c.in, "out-" + name + Extension(c.out), c.out);
    // A raw file has no header, so its size, pixel format and rate have to come from the options.
    // They are set for every case and matter where the input is raw.
    o.rawWidth = f.width;
    o.rawHeight = f.height;
    o.rawPixelFormat = f.pixelFormat;
    o.rawRate = f.rate;
    std::vector<OutputRecord> records;
    const ConversionOutcome outcome =
        ConvertFile(o, [&](const OutputRecord& r) { records.push_back(r); });  // 25 to 15
    EXPECT_EQ(static_cast<uint64_t>(outcome.report.framesOut),
              RunSelection(ZMCOMBINE_Progressive, 15.0f, 25.0f, SourceTimes(f.rate, 10)).slotCount);
    VideoFormat outFormat = f;
    // 10000000 / 15 is 666666.67, cut here to 666666. ReadFile uses this format only for raw
    // output, where the picture size and pixel format are what split the bytes into frames.
    outFormat.rate = RateFromAvgTimePerFrame(666666);
    const Frames out = ReadFile(o.output, c.out, outFormat);
    ASSERT_EQ(out.size(), records.size());
    for (size_t i = 0; i < out.size(); ++i) {
      const int64_t source = records[i].frame;
      // Has to precede the cast below, which would turn a negative frame number into a huge index.
      ASSERT_GE(source, 0) << i;
      EXPECT_TRUE(out[i] == in[static_cast<size_t>(source)]) << i;
    }
  }
}

// Pictures of 256 KiB and more are digested on a thread of their own while the sink writes:
// the records still come in output order and name the frames the rules choose.
TEST_F(GraphConversion, LargePicturesAreNamedWhileTheSinkWrites) {
  // YUY2 takes 2 bytes a pixel, so 512 × 256 is 262144 bytes, exactly 256 KiB. A smaller picture
  // would no longer reach the threaded digest.
  const VideoFormat f = MakeFormat(PixelFormat::kYuy2, 512, 256, {25, 1});
  const int frames = 12;
  const Frames in = PatternFrames(f, frames);
  WriteFile(dir_ / "in.avi", Container::kAvi, f, in);
  CommandOptions o = Options("in.avi", Container::kAvi, "out.avi", Container::kAvi);
  // At 60 from 25, twelve frames have to fill some 28 slots, so repeats are certain and the record
  // order is tested over many identical pictures.
  o.converter.fps = Rate{60, 1};
  std::vector<OutputRecord> records;
  const ConversionOutcome outcome =
      ConvertFile(o, [&](const OutputRecord& r) { records.push_back(r); });
  const DriverRun rules =
      RunSelection(ZMCOMBINE_Progressive, 60.0f, 25.0f, SourceTimes(f.rate, frames));
  ASSERT_EQ(records.size(), rules.slots.size());
  std::set<int64_t> shown;
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].start, rules.slots[i].start) << i;
    EXPECT_EQ(records[i].frame, rules.slots[i].frame) << i;
    shown.insert(rules.slots[i].frame);
  }
  EXPECT_EQ(outcome.report.framesOut, static_cast<int64_t>(records.size()));
  EXPECT_EQ(outcome.report.dropped, frames - static_cast<int64_t>(shown.size()));
  EXPECT_GT(outcome.report.repeated, 0);
}

TEST_F(GraphConversion, InputThatEndsEarlyIsConvertedWithAWarning) {
  const VideoFormat f = MakeFormat(PixelFormat::kYuy2, 8, 4, {25, 1});
  WriteFile(dir_ / "whole.y4m", Container::kY4m, f, PatternFrames(f, 10));
  const std::string whole = ReadText(dir_ / "whole.y4m");
  { std::ofstream(dir_ / "cut.y4m", std::ios::binary) << whole.substr(0, whole.size() - 20); }
  const ConversionOutcome outcome =
      ConvertFile(Options("cut.y4m", Container::kY4m, "out.y4m", Container::kY4m));
  // A frame here is 6 bytes of "FRAME\n" and 64 of picture, so cutting 20 bytes damages only the
  // last. Frames are numbered from 0: nine whole ones, 0 to 8, are converted, and the warning
  // names frame 9.
  EXPECT_EQ(outcome.report.framesIn, 9);
  EXPECT_NE(outcome.warning.find("cut.y4m: the stream ends inside frame 9"), std::string::npos)
      << outcome.warning;
  EXPECT_TRUE(fs::exists(dir_ / "out.y4m"));
}

TEST_F(GraphConversion, BadInputFailsNamingTheFileAndLeavesNoOutput) {
  const VideoFormat f = MakeFormat(PixelFormat::kYuy2, 8, 4, {25, 1});
  WriteFile(dir_ / "good.avi", Container::kAvi, f, PatternFrames(f, 3));
  const std::string avi = ReadText(dir_ / "good.avi");
  // Overwrites bytes in a copy of the good file without changing its length, so every other offset
  // and size in it still holds and only the intended field is wrong.
  auto damaged = [&](const char* name, size_t at, const std::string& bytes) {
    std::string b = avi;
    b.replace(at, bytes.size(), bytes);
    std::ofstream(dir_ / name, std::ios::binary) << b;
  };
  { std::ofstream(dir_ / "short.avi", std::ios::binary) << avi.substr(0, 64); }
  // Past the 8 bytes of chunk id and size, the bitmap header holds its compression code at offset
  // 16 and its width at offset 4, which the next line changes.
  damaged("mjpg.avi", avi.find("strf") + 8 + 16, "MJPG");
  // The width becomes 6 instead of 8, so a 6x4 picture would need 48 bytes while the stored frames
  // have 64. The explicit length 4 keeps the zero bytes, which would otherwise end the string.
  damaged("size.avi", avi.find("strf") + 8 + 4, std::string("\x06\0\0\0", 4));
  // Offset 4 of the super index body is its count of entries in use. Raising it to 255 makes the
  // reader go on to entries that were never filled in.
  damaged("index.avi", avi.find("indx") + 8 + 4, std::string("\xFF\0\0\0", 4));
  WriteFile(dir_ / "rgb.avi", Container::kAvi, MakeFormat(PixelFormat::kRgb32, 8, 4),
            PatternFrames(MakeFormat(PixelFormat::kRgb32, 8, 4), 2));
  // Taken after the last input file is made and before the first conversion, so any later
  // difference comes from a failed run.
  const size_t before = Entries();

  const std::pair<std::string, std::string> cases[] = {
      {"missing.avi", "missing.avi: does not exist"},
      {"short.avi", "short.avi: the AVI header is truncated"},
      {"mjpg.avi", "mjpg.avi: unsupported pixel format: fourcc 'MJPG'"},
      {"size.avi", "size.avi: frame 0 has 64 bytes; the header's 6x4"},
      {"index.avi", "index.avi: the AVI super index entry 1 does not point at a standard index"},
      {"rgb.avi", "out.y4m: y4m holds yuv video, not the input's rgb32"},
  };
  for (const auto& [input, message] : cases) {
    SCOPED_TRACE(input);
    // "rgb.avi" is a sound file that Y4M cannot hold, so its message names the output; the other
    // cases name the input.
    CommandOptions o = Options(input, Container::kAvi, "out.y4m", Container::kY4m);
    o.stats = (dir_ / "stats.json").string();
    try {
      ConvertFile(o);
      // Reached only if ConvertFile returns. An exception of another type passes the handler and
      // fails the test as well.
      ADD_FAILURE() << "no error";
    } catch (const MediaError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
    }
    EXPECT_EQ(Entries(), before) << "a file was left behind";
  }
  // The output is never the input.
  CommandOptions same = Options("good.avi", Container::kAvi, "./good.avi", Container::kAvi);
  // The output path is spelled differently but leads to the same file, so comparing the two
  // strings would not catch it. The next check shows that the refusal comes before the file is
  // changed.
  EXPECT_THROW(ConvertFile(same), MediaError);
  EXPECT_EQ(ReadText(dir_ / "good.avi"), avi);
}

}  // namespace
