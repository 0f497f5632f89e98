// Field conversions of field-marked clips: each field's lines carry the field's index in time, so
// each output frame shows which two fields it was woven from, line set by line set. The weave puts
// the earlier of its two fields on the lines of the clip's first field, the later on the others.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/zmfrc/cli/command_runner.h"

namespace {

constexpr int kWidth = 16;
constexpr int kHeight = 8;
constexpr int kFrames = 10;

uint8_t Mark(int field) { return static_cast<uint8_t>(16 + 8 * field); }

// A C422 clip whose first field (the top lines for 't', the bottom lines for 'b') of frame n is
// field 2n and whose other field is 2n + 1.
std::string FieldMarkedY4m(const std::string& rate, char tag) {
  std::string y4m = "YUV4MPEG2 W" + std::to_string(kWidth) + " H" + std::to_string(kHeight) + " F" +
                    rate + " I" + tag + " A1:1 C422\n";
  for (int n = 0; n < kFrames; ++n) {
    y4m += "FRAME\n";
    for (int line = 0; line < kHeight; ++line) {
      const bool firstFieldLine = (line % 2 == 0) == (tag == 't');
      y4m += std::string(kWidth, static_cast<char>(Mark(2 * n + (firstFieldLine ? 0 : 1))));
    }
    y4m += std::string(kWidth * kHeight, '\x80');  // U and V, half width each
  }
  return y4m;
}

struct WovenFrame {
  int even = -1;  // the field the even lines show; -1 when they do not all show one
  int odd = -1;
};

// The header line, and which field each line set of each frame shows.
std::vector<WovenFrame> ReadWoven(const std::string& y4m, std::string& header) {
  header = y4m.substr(0, y4m.find('\n'));
  std::vector<WovenFrame> frames;
  const size_t frameBytes = 6 + 2 * kWidth * kHeight;
  for (size_t at = header.size() + 1; at + frameBytes <= y4m.size(); at += frameBytes) {
    WovenFrame f;
    for (int parity = 0; parity < 2; ++parity) {
      const uint8_t mark = static_cast<uint8_t>(y4m[at + 6 + static_cast<size_t>(parity * kWidth)]);
      bool uniform = true;
      for (int line = parity; line < kHeight; line += 2) {
        for (int x = 0; x < kWidth; ++x)
          uniform &= static_cast<uint8_t>(y4m[at + 6 + line * kWidth + x]) == mark;
      }
      (parity == 0 ? f.even : f.odd) =
          uniform && mark >= 16 && (mark - 16) % 8 == 0 ? (mark - 16) / 8 : -1;
    }
    frames.push_back(f);
  }
  return frames;
}

using FieldOrderConversion = CommandRunnerTest;

TEST_F(FieldOrderConversion, EachOutputFrameWeavesTwoConsecutiveFieldsOnTheirOwnLines) {
  struct Case {
    const char* name;
    std::string rate;   // of the clip
    char tag;           // of the clip
    std::string input;  // how the clip reaches the command: "y4m", or AVI with this --field-order
    std::string fps;
    std::string warning;  // "" when the order is honoured
  };
  const Case cases[] = {
      {"NTSC top first", "30000:1001", 't', "y4m", "60000/1001", ""},
      {"NTSC bottom first", "30000:1001", 'b', "y4m", "60000/1001", ""},
      {"NTSC bottom first to a decimal rate", "30000:1001", 'b', "y4m", "59.94", ""},
      {"PAL top first", "25:1", 't', "y4m", "50", ""},
      {"NTSC bottom first from AVI", "30000:1001", 'b', "bff", "60000/1001", ""},
      {"PAL top first from AVI", "25:1", 't', "tff", "50", ""},
      {"PAL bottom first", "25:1", 'b', "y4m", "50", ""},
      {"PAL bottom first from AVI", "25:1", 'b', "bff", "50", ""},

  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    { std::ofstream(P("in.y4m"), std::ios::binary) << FieldMarkedY4m(c.rate, c.tag); }
    std::string input = "in.y4m";
    if (c.input != "y4m") {
      const std::string rate =
          c.rate.substr(0, c.rate.find(':')) + "/" + c.rate.substr(c.rate.find(':') + 1);
      ASSERT_EQ(Zmfrc("in.y4m in.avi --quiet --fps " + rate).status, 0);
      input = "in.avi --field-order " + c.input;
    }
    const Result r = Zmfrc(input + " out.y4m --mode field --quiet --fps " + c.fps);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, c.warning);
    std::string header;
    const std::vector<WovenFrame> frames = ReadWoven(ReadText(P("out.y4m")), header);
    EXPECT_NE(header.find(std::string(" I") + c.tag + " "), std::string::npos) << header;
    ASSERT_GT(frames.size(), static_cast<size_t>(kFrames));
    if (!c.warning.empty()) continue;
    for (size_t k = 0; k < frames.size(); ++k) {
      SCOPED_TRACE(k);
      const WovenFrame& f = frames[k];
      ASSERT_GE(f.even, 0);
      ASSERT_GE(f.odd, 0);
      // The earlier field on the lines of the clip's first field, the next one on the others.
      const int earlier = c.tag == 't' ? f.even : f.odd;
      const int later = c.tag == 't' ? f.odd : f.even;
      EXPECT_EQ(later, earlier + 1);
    }
  }
}

}  // namespace

namespace {

// Field mode asked of a progressive clip: a note says what the weave does before it runs, the
// output is marked interlaced (top field first, the weave's order), and the summary names the
// frames woven from two pictures, so that its counts add up: 60 in, 48 out, none repeated or
// dropped, and 36 of the 48 woven from two frames (three of every four).
class ProgressiveFieldMode : public CommandRunnerTest {};

TEST_F(ProgressiveFieldMode, IsNotedMarkedInterlacedAndCounted) {
  std::string y4m = "YUV4MPEG2 W16 H8 F60:1 Ip A1:1 C422\n";
  for (int n = 0; n < 60; ++n) y4m += "FRAME\n" + std::string(256, static_cast<char>(16 + 3 * n));
  { std::ofstream(P("p60.y4m"), std::ios::binary) << y4m; }
  const Result r = Zmfrc("p60.y4m out.y4m --fps 48 --mode field");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.substr(0, r.err.rfind(" in ")),  // the time it took left out
            "zmfrc: note: p60.y4m: the input is progressive (it names no field order), so --mode "
            "field weaves lines of two different pictures into most output frames\n"
            "zmfrc: 60 frames in, 48 out, 0 repeated, 0 dropped, 36 woven from two frames");
  const std::string out = ReadText(P("out.y4m"));
  EXPECT_EQ(out.substr(0, out.find('\n')), "YUV4MPEG2 W16 H8 F48:1 It A1:1 C422");
}

}  // namespace
