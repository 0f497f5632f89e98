/*
 * Builds a synthetic interlaced clip, sends it twice through ConvertFile and draws a contact sheet
 * of each result. The generated gray frames stay in memory while each conversion reads the clip
 * back from disk, so a sheet sets the source pictures beside what the output file really holds.
 * The records gathered by the observer go to the sheet with them. The clip must be committed
 * before the first conversion opens it.
 */
#include "tools/zmfrc/cli/demo_command.h"

#include <filesystem>
#include <fstream>

#include "tools/zmfrc/demo/contact_sheet.h"
#include "tools/zmfrc/cli/conversion_job.h"
#include "tools/zmfrc/media/media_error.h"
#include "tools/zmfrc/demo/png_writer.h"
#include "tools/zmfrc/media/safe_output.h"
#include "tools/zmfrc/demo/test_pattern.h"
#include "tools/zmfrc/media/y4m/y4m_layout.h"
#include "tools/zmfrc/media/y4m/y4m_reader.h"
#include "tools/zmfrc/media/y4m/y4m_writer.h"

namespace fs = std::filesystem;

namespace {

// Even, because YUY2 stores pixels in pairs. ReadOutput unpacks with these sizes too, so it suits
// only files made from this pattern.
constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 144;
constexpr int kFrames = 30;  // one second at 29.97

struct DemoConversion {
  const char* name;
  const char* how;  // for the contact sheet's title
  Rate fps;
  ZMCombineMode mode;
};

std::vector<GrayImage> WritePattern(const fs::path& path) {
  VideoFormat f;
  f.pixelFormat = PixelFormat::kYuy2;
  f.width = kWidth;
  f.height = kHeight;
  f.rate = Rate{30000, 1001};
  // The y4m letter t means top field first; RunDemo's printed line and sheet titles say the same
  // in fixed text, so change them together.
  f.interlaceFlags = InterlaceFlagsFromY4m('t', f.rate);
  f.aspectX = f.aspectY = 1;
  std::vector<GrayImage> frames;
  SafeOutput out(path.string(), false);
  Y4mWriter writer(out.stream(), f);
  for (int n = 0; n < kFrames; ++n) {
    frames.push_back(PatternFrame(kWidth, kHeight, n));
    writer.WriteFrame(GrayToYuy2(frames.back()));
  }
  // Finish ends the stream before Commit keeps the file; an exception on the way here skips
  // Commit.
  writer.Finish();
  out.Commit();
  return frames;
}

std::vector<GrayImage> ReadOutput(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  Y4mReader reader(in);
  std::vector<GrayImage> frames;
  std::vector<uint8_t> frame;
  while (reader.ReadFrame(frame)) frames.push_back(Yuy2ToGray(frame, kWidth, kHeight));
  return frames;
}

void WritePng(const fs::path& path, const RgbImage& image) {
  const std::vector<uint8_t> png = EncodePng(image);
  SafeOutput out(path.string(), false);
  out.stream().write(reinterpret_cast<const char*>(png.data()),
                     static_cast<std::streamsize>(png.size()));
  out.Commit();
}

}  // namespace

void RunDemo(const std::string& dirName, std::ostream& out) {
  const fs::path dir(dirName);
  std::error_code ec;
  // The outcome is judged by is_directory below, not by ec, so a directory that already exists
  // passes.
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir)) throw MediaError(dirName + ": cannot make the demo directory");

  const fs::path pattern = dir / "pattern-29.97i.y4m";
  const std::vector<GrayImage> inputs = WritePattern(pattern);
  out << "test pattern: " << pattern.string() << " (" << kFrames
      << " interlaced frames, 30000/1001, top field first)\n";

  // The pattern's 30 frames last 30 * 1001 / 30000 = 1.001 s, which spans 24 frames at the first
  // rate and 60 at the second.
  const DemoConversion conversions[] = {
      {"progressive-23.97", "whole frames", Rate{24000, 1001}, ZMCOMBINE_Progressive},
      {"field-59.94", "fields woven", Rate{60000, 1001}, ZMCOMBINE_Field},
  };
  for (const DemoConversion& c : conversions) {
    CommandOptions o;
    o.input = pattern.string();
    o.inputContainer = Container::kY4m;
    o.output = (dir / (std::string(c.name) + ".y4m")).string();
    o.outputContainer = Container::kY4m;
    o.converter.fps = c.fps;
    o.converter.mode = c.mode;
    o.timecodes = (dir / (std::string(c.name) + ".timecodes.txt")).string();
    o.stats = (dir / (std::string(c.name) + ".stats.json")).string();
    o.quiet = true;
    std::vector<OutputRecord> records;
    // ConvertFile commits the output before it returns, so ReadOutput below opens a finished file.
    // The observer copies each record into this conversion's own list.
    const ConversionOutcome outcome =
        ConvertFile(o, [&](const OutputRecord& r) { records.push_back(r); });
    const fs::path sheet = dir / (std::string(c.name) + ".png");
    const std::string title = "30000/1001 top field first -> " + FormatRate(c.fps) + ", " + c.how;
    WritePng(sheet, ContactSheet(title, inputs, ReadOutput(o.output), records));
    out << c.name << ": " << SummaryLine(outcome.report, outcome.wallSeconds) << "\n  " << o.output
        << "\n  " << sheet.string() << "\n  " << o.timecodes << "\n  " << o.stats << "\n";
  }
}
