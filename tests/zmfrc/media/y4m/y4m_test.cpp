#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/zmfrc/media_fixture.h"
#include "tools/zmfrc/media/media_error.h"
#include "tools/zmfrc/media/y4m/y4m_layout.h"
#include "tools/zmfrc/media/y4m/y4m_reader.h"
#include "tools/zmfrc/media/y4m/y4m_writer.h"

namespace {

// Gives the complete stream for the frames; an empty list yields the header line alone.
std::string WriteY4m(const VideoFormat& f, const Frames& frames) {
  std::ostringstream out(std::ios::binary);
  Y4mWriter writer(out, f);
  for (const auto& frame : frames) writer.WriteFrame(frame);
  writer.Finish();
  return out.str();
}

struct Y4mCase {
  PixelFormat format;
  char interlace;
  uint32_t aspectX, aspectY;
};

class Y4mRoundTrip : public ::testing::TestWithParam<Y4mCase> {};

TEST_P(Y4mRoundTrip, FramesAndHeaderFieldsComeBack) {
  const Y4mCase c = GetParam();
  VideoFormat f = MakeFormat(c.format, 8, 4, {30000, 1001});
  // The flags depend on the rate, so f.rate has to be set by then. At 30000/1001 the tag t becomes
  // 0xA1, not 0xA5.
  f.interlaceFlags = InterlaceFlagsFromY4m(c.interlace, f.rate);
  f.aspectX = c.aspectX;
  f.aspectY = c.aspectY;
  const Frames frames = PatternFrames(f, 3);
  std::istringstream in(WriteY4m(f, frames), std::ios::binary);
  Y4mReader reader(in);
  const VideoFormat& g = reader.format();
  EXPECT_EQ(g.pixelFormat, c.format);
  EXPECT_EQ(g.width, 8);
  EXPECT_EQ(g.height, 4);
  EXPECT_EQ(g.rate, f.rate);
  // Compared as a tag, with the rate the reader found, so the check covers both directions of the
  // mapping.
  EXPECT_EQ(Y4mInterlaceTag(g.interlaceFlags, g.rate), c.interlace);
  EXPECT_EQ(g.aspectX, c.aspectX);
  EXPECT_EQ(g.aspectY, c.aspectY);
  EXPECT_EQ(reader.DeclaredFrames(), 3);  // from the stream's size
  EXPECT_EQ(ReadAll(reader), frames);
  EXPECT_EQ(reader.warning(), "");
}

INSTANTIATE_TEST_SUITE_P(EachColourSpace, Y4mRoundTrip,
                         ::testing::Values(Y4mCase{PixelFormat::kYuy2, 'p', 1, 1},
                                           Y4mCase{PixelFormat::kYuy2, 't', 10, 11},
                                           Y4mCase{PixelFormat::kP010, 'b', 1, 1},
                                           Y4mCase{PixelFormat::kY210, 'm', 4, 3},
                                           Y4mCase{PixelFormat::kI420, 't', 1, 1}));

// Each 4:2:0 tag is read as I420 and written back with the siting it named; a stream without
// a C tag is C420jpeg.
TEST(Y4mHeader, EightBit420TagsKeepTheirSiting) {
  const std::pair<const char*, const char*> cases[] = {
      {" C420jpeg", "C420jpeg"},
      {" C420mpeg2", "C420mpeg2"},
      {" C420paldv", "C420paldv"},
      {" C420", "C420jpeg"},
      {"", "C420jpeg"},
  };
  for (const auto& [tag, written] : cases) {
    SCOPED_TRACE(tag);
    // 4 × 2: 8 luma bytes, then 2 U and 2 V bytes.
    const std::string frame =
        "FRAME\n" + std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x10\x11\x20\x21");
    // The samples in the literal contain no zero byte, because building a std::string from a
    // literal stops at the first one.
    std::istringstream in("YUV4MPEG2 W4 H2 F25:1 Ip A1:1" + std::string(tag) + "\n" + frame,
                          std::ios::binary);
    Y4mReader reader(in);
    EXPECT_EQ(reader.format().pixelFormat, PixelFormat::kI420);
    const Frames frames = ReadAll(reader);
    ASSERT_EQ(frames.size(), 1u);
    // Position 6 skips the FRAME line and its line break. I420 has the same plane order as the
    // stream, so the 12 bytes must arrive unchanged.
    EXPECT_EQ(std::string(frames[0].begin(), frames[0].end()), frame.substr(6));
    // The siting travels in the reader's format, and writing with that format must produce the
    // full tag even where the input had a bare C420 or none.
    EXPECT_EQ(WriteY4m(reader.format(), frames),
              "YUV4MPEG2 W4 H2 F25:1 Ip A1:1 " + std::string(written) + "\n" + frame);
  }
}

// Odd sizes are read and written back as they are, each chroma plane of the rounded-up size
// (as FFmpeg lays them out): the frame's bytes in the file, and the same bytes written back.
TEST(Y4mHeader, OddSizesRoundTheirChromaUp) {
  struct Case {
    const char* header;
    size_t planarBytes;
  };
  const Case cases[] = {
      {"YUV4MPEG2 W4 H3 F25:1 Ip A1:1 C420jpeg", 12 + 2 * 2 * 2},
      {"YUV4MPEG2 W3 H2 F25:1 Ip A1:1 C420mpeg2", 6 + 2 * 2 * 1},
      {"YUV4MPEG2 W3 H2 F25:1 Ip A1:1 C422", 6 + 2 * 2 * 2},
      {"YUV4MPEG2 W4 H3 F25:1 Ip A1:1 C420p10", 2 * (12 + 2 * 2 * 2)},
      {"YUV4MPEG2 W3 H3 F25:1 Ip A1:1 C422p10", 2 * (9 + 2 * 2 * 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    std::string planes(c.planarBytes, '\0');
    for (size_t i = 0; i < planes.size(); ++i) planes[i] = static_cast<char>(i % 2 ? 0 : 4 * i);
    const std::string frame = "FRAME\n" + planes;
    std::istringstream in(std::string(c.header) + "\n" + frame, std::ios::binary);
    Y4mReader reader(in);
    const Frames frames = ReadAll(reader);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(WriteY4m(reader.format(), frames), std::string(c.header) + "\n" + frame);
  }
}

TEST(Y4mHeader, WrittenFieldsAndDefaultAspect) {
  VideoFormat f = MakeFormat(PixelFormat::kP010, 4, 2, {24000, 1001});
  f.interlaceFlags = InterlaceFlagsFromY4m('t', f.rate);
  const std::string bytes = WriteY4m(f, {});
  EXPECT_EQ(bytes, "YUV4MPEG2 W4 H2 F24000:1001 It A1:1 C420p10\n");
  // RGB32 has no colour space tag to be written under, so it is refused even with no frames.
  EXPECT_THROW(WriteY4m(MakeFormat(PixelFormat::kRgb32, 4, 2), {}), MediaError);
}

// DirectShow's field 1 is the top field at PAL-like rates and the bottom field at NTSC rates (the
// converter's: frame times of 166833, 333667 and 417188 units), so a tag's field-1-first bit
// depends on the rate. Flags: IsInterlaced 1, Field1First 4, both fields 0x20 (irregular 0x30),
// bob or weave 0x80.
TEST(Y4mInterlace, TagsMapToVideoInfoHeader2FlagsByTheRate) {
  struct Case {
    char tag;
    Rate rate;
    uint32_t flags;
  };
  // 0xA5 is 0x80 + 0x20 + 0x04 + 0x01, and 0xA1 is the same without the field-1-first bit. The
  // mixed tag m gives 0xB1 at both kinds of rate, since it names no first field. At 24000/1001 a
  // frame lasts 417083 units, which is not one of the NTSC times, so t keeps the bit there.
  const Case cases[] = {
      {'p', {25, 1}, 0},          {'?', {30000, 1001}, 0},    {'t', {25, 1}, 0xA5},
      {'b', {25, 1}, 0xA1},       {'t', {50, 1}, 0xA5},       {'t', {30000, 1001}, 0xA1},
      {'b', {30000, 1001}, 0xA5}, {'t', {60000, 1001}, 0xA1}, {'b', {2997, 100}, 0xA5},
      {'b', {2397, 100}, 0xA5},   {'t', {24000, 1001}, 0xA5}, {'m', {30000, 1001}, 0xB1},
      {'m', {25, 1}, 0xB1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.tag) + " at " + FormatRate(c.rate));
    EXPECT_EQ(InterlaceFlagsFromY4m(c.tag, c.rate), c.flags);
    // An unknown order, tag ?, is stored as no flags, so it comes back as p.
    EXPECT_EQ(Y4mInterlaceTag(c.flags, c.rate), c.tag == '?' ? 'p' : c.tag);
  }
  EXPECT_THROW(InterlaceFlagsFromY4m('x', Rate{25, 1}), MediaError);
  // The field-1-first bit means nothing without the interlaced bit.
  EXPECT_EQ(Y4mInterlaceTag(0x04, Rate{25, 1}), 'p');
  // The same pictures at another rate: the bit names the other field when the rate's kind changes.
  EXPECT_EQ(InterlaceFlagsAtRate(0xA1, Rate{30000, 1001}, Rate{2997, 50}), 0xA5u);
  EXPECT_EQ(InterlaceFlagsAtRate(0xA1, Rate{30000, 1001}, Rate{60000, 1001}), 0xA1u);
  EXPECT_EQ(InterlaceFlagsAtRate(0, Rate{30000, 1001}, Rate{25, 1}), 0u);
}

TEST(Y4mRepack, PlanarSamplesLandWhereTheFrameLayoutPutsThem) {
  // 2x2 pictures: Y = 1,2 / 3,4; U and V per the subsampling.
  std::vector<uint8_t> frame;
  PlanarToFrame(PixelFormat::kYuy2, 2, 2, {1, 2, 3, 4, 10, 11, 20, 21}, frame);
  // Each line is Y U Y V with its own chroma pair: 1, 10, 2, 20 and then 3, 11, 4, 21.
  EXPECT_EQ(frame, (std::vector<uint8_t>{1, 10, 2, 20, 3, 11, 4, 21}));

  // 10-bit: little-endian samples move up by 6 bits (1 → 0x40, 0x3FF → 0xFFC0).
  PlanarToFrame(PixelFormat::kP010, 2, 2, {1, 0, 2, 0, 3, 0, 0xFF, 3, 5, 0, 6, 0}, frame);
  // After the luma plane comes one interleaved chroma pair for the whole picture: U 5 becomes
  // 0x140 and V 6 becomes 0x180, low byte first.
  EXPECT_EQ(frame, (std::vector<uint8_t>{0x40, 0, 0x80, 0, 0xC0, 0, 0xC0, 0xFF, 0x40, 1, 0x80, 1}));

  PlanarToFrame(PixelFormat::kY210, 2, 1, {1, 0, 2, 0, 3, 0, 4, 0}, frame);
  // The order is Y0 U Y1 V, so U 3 (0xC0) moves ahead of the second luma 2 (0x80), and V 4 becomes
  // 0x100.
  EXPECT_EQ(frame, (std::vector<uint8_t>{0x40, 0, 0xC0, 0, 0x80, 0, 0, 1}));

  std::vector<uint8_t> planar;
  // Reads the Y210 frame just made; the samples have to come back shifted down and in plane order.
  FrameToPlanar(PixelFormat::kY210, 2, 1, frame.data(), planar);
  EXPECT_EQ(planar, (std::vector<uint8_t>{1, 0, 2, 0, 3, 0, 4, 0}));
}

// Frames of the AVI and raw formats written to Y4M: Y, then U, then V planes (4:2:0 for the
// 8-bit 4:2:0 layouts, 4:2:2 for UYVY).
TEST(Y4mRepack, EachFrameLayoutBecomesYThenUThenV) {
  // The frame bytes in the converter's layout and the planes they must become.
  struct Case {
    PixelFormat format;
    int32_t width, height;
    std::vector<uint8_t> frame, planar;
  };
  // 4 × 2 pictures with luma 1..8, U 0x10, 0x11 and V 0x20, 0x21.
  const Case cases[] = {
      {PixelFormat::kI420,
       4,
       2,
       {1, 2, 3, 4, 5, 6, 7, 8, 0x10, 0x11, 0x20, 0x21},
       {1, 2, 3, 4, 5, 6, 7, 8, 0x10, 0x11, 0x20, 0x21}},
      {PixelFormat::kYv12,
       4,
       2,
       {1, 2, 3, 4, 5, 6, 7, 8, 0x20, 0x21, 0x10, 0x11},
       {1, 2, 3, 4, 5, 6, 7, 8, 0x10, 0x11, 0x20, 0x21}},
      {PixelFormat::kNv12,
       4,
       2,
       {1, 2, 3, 4, 5, 6, 7, 8, 0x10, 0x20, 0x11, 0x21},
       {1, 2, 3, 4, 5, 6, 7, 8, 0x10, 0x11, 0x20, 0x21}},
      // 2 × 2 UYVY: U Y0 V Y1 per pair of pixels, chroma on every line.
      {PixelFormat::kUyvy,
       2,
       2,
       {0x10, 1, 0x20, 2, 0x11, 3, 0x21, 4},
       {1, 2, 3, 4, 0x10, 0x11, 0x20, 0x21}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(PixelFormatName(c.format));
    std::vector<uint8_t> planar;
    FrameToPlanar(c.format, c.width, c.height, c.frame.data(), planar);
    EXPECT_EQ(planar, c.planar);
  }
  // The opposite direction, for I420, where both orders are the same. The first case supplies the
  // data.
  std::vector<uint8_t> frame;
  PlanarToFrame(PixelFormat::kI420, 4, 2, cases[0].planar, frame);
  EXPECT_EQ(frame, cases[0].frame);
}

TEST(Y4mTruncated, StreamCutShortReadsWholeFramesWithAWarning) {
  const VideoFormat f = MakeFormat(PixelFormat::kYuy2, 4, 2);
  const Frames frames = PatternFrames(f, 3);
  const std::string whole = WriteY4m(f, frames);
  // A frame is 16 bytes after its FRAME line. The first cut removes the last sample byte; the
  // second removes all 16 and three bytes of the FRAME line, so it ends inside the marker itself.
  for (size_t cut : {whole.size() - 1, whole.size() - 16 - 3}) {
    std::istringstream in(whole.substr(0, cut), std::ios::binary);
    Y4mReader reader(in);
    EXPECT_EQ(ReadAll(reader), Frames(frames.begin(), frames.begin() + 2));
    EXPECT_NE(reader.warning().find("frame 2"), std::string::npos) << reader.warning();
  }
}

TEST(Y4mTruncated, AHeaderThatOverstatesTheFrameReadsNothingWithAWarning) {
  // 16000 × 16000 × 2 bytes announced, three bytes given.
  std::istringstream in("YUV4MPEG2 W16000 H16000 F25:1 C422\nFRAME\nabc", std::ios::binary);
  // The header is valid, so construction succeeds. The 512000000 bytes it announces are missed
  // only when the first frame is read, and that gives a warning, not an error.
  Y4mReader reader(in);
  EXPECT_TRUE(ReadAll(reader).empty());
  EXPECT_NE(reader.warning().find("frame 0"), std::string::npos);
}

TEST(Y4mBadInput, EachBrokenHeaderGivesAClearError) {
  const std::pair<std::string, const char*> cases[] = {
      {"", "missing or truncated"},
      {"RIFF\x10\x01\x02\x03"
       "AVI LIST",
       "no YUV4MPEG2 signature"},  // no line break at all
      {std::string(5000, 'x'), "no YUV4MPEG2 signature"},
      {"YUV4MPEG2 " + std::string(5000, 'x') + "\n", "header line is too long"},
      {"YUV4MPEG2 W4 H2 F25:1 C422", "missing or truncated"},
      {"YUV4MPEG W4 H2 F25:1 C422\n", "no YUV4MPEG2 signature"},
      {"YUV4MPEG2 W4 F25:1 C422\n", "lacks W, H or F"},
      {"YUV4MPEG2 W4 H2 C422\n", "lacks W, H or F"},
      {"YUV4MPEG2 W4x H2 F25:1 C422\n", "malformed W"},
      {"YUV4MPEG2 W4 H2 F25:0 C422\n", "not a positive number"},
      {"YUV4MPEG2 W4 H2 F0:1 C422\n", "not a positive number"},
      {"YUV4MPEG2 W4 H2 F25 C422\n", "F25 is malformed"},
      {"YUV4MPEG2 W4 H2 F25:1 Iz C422\n", "interlace tag Iz"},
      {"YUV4MPEG2 W4 H2 F25:1 A1 C422\n", "aspect A1 is malformed"},
      {"YUV4MPEG2 W4 H2 F25:1 C420p12\n", "unsupported pixel format: colour space C420p12"},
      {"YUV4MPEG2 W4 H2 F25:1 C444\n", "colour space C444"},
      {"YUV4MPEG2 W0 H2 F25:1 C422\n", "not positive"},
      {"YUV4MPEG2 W100000 H100000 F25:1 C422\n", "too large"},
  };
  for (const auto& [header, message] : cases) {
    SCOPED_TRACE(header);
    std::istringstream in(header, std::ios::binary);
    try {
      Y4mReader reader(in);
      ADD_FAILURE() << "no error";
    } catch (const MediaError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
  std::istringstream in("YUV4MPEG2 W2 H1 F25:1 C422\nFRAMX\n1234", std::ios::binary);
  Y4mReader reader(in);
  std::vector<uint8_t> frame;
  EXPECT_THROW(reader.ReadFrame(frame), MediaError);
}

}  // namespace
