#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "tests/zmfrc/media_fixture.h"
#include "tools/zmfrc/media/avi/avi_layout.h"
#include "tools/zmfrc/media/avi/avi_reader.h"
#include "tools/zmfrc/media/avi/avi_writer.h"
#include "tools/zmfrc/media/byte_order.h"
#include "tools/zmfrc/media/media_error.h"

namespace {

std::string WriteAvi(const VideoFormat& f, const Frames& frames,
                     uint32_t riffLimit = AviWriter::kDefaultRiffLimit) {
  std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
  AviWriter writer(out, f, riffLimit);
  for (const auto& frame : frames) writer.WriteFrame(frame);
  writer.Finish();
  return out.str();
}

struct ReadResult {
  VideoFormat format;
  Frames frames;
  int64_t declared = -1;
  std::string warning;
};

// Reads every frame, and checks that reading in place (into buffers of the caller's, as the
// file source does) gives the same frames and warning.
ReadResult ReadAvi(const std::string& bytes) {
  std::istringstream in(bytes, std::ios::binary);
  AviReader reader(in);
  ReadResult r{reader.format(), ReadAll(reader), reader.DeclaredFrames(), ""};
  r.warning = reader.warning();

  std::istringstream again(bytes, std::ios::binary);
  AviReader inPlace(again);
  Frames frames;
  std::vector<uint8_t> buffer(static_cast<size_t>(FrameBytes(r.format)));
  while (inPlace.ReadFrameInto(buffer.data(), buffer.size())) frames.push_back(buffer);
  EXPECT_EQ(frames, r.frames);
  EXPECT_EQ(inPlace.warning(), r.warning);
  return r;
}

size_t Find(const std::string& bytes, const char* fourcc, size_t from = 0) {
  const size_t at = bytes.find(std::string(fourcc, 4), from);
  EXPECT_NE(at, std::string::npos) << fourcc;
  return at;
}

size_t Count(const std::string& bytes, const char* fourcc) {
  size_t n = 0;
  for (size_t at = bytes.find(fourcc); at != std::string::npos; at = bytes.find(fourcc, at + 4))
    ++n;
  return n;
}

// Offsets of the data of every "00dc" chunk of frameBytes bytes.
std::vector<size_t> FrameDataOffsets(const std::string& bytes, uint32_t frameBytes) {
  std::vector<size_t> offsets;
  const std::string id("00dc", 4);
  for (size_t at = bytes.find(id); at != std::string::npos; at = bytes.find(id, at + 4)) {
    if (at + 8 <= bytes.size() &&
        ReadLE32(reinterpret_cast<const uint8_t*>(bytes.data()) + at + 4) == frameBytes) {
      offsets.push_back(at + 8);
    }
  }
  return offsets;
}

void PutLE32(std::string& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}

class AviRoundTrip : public ::testing::TestWithParam<PixelFormat> {};

TEST_P(AviRoundTrip, FramesFormatAndRateComeBack) {
  const VideoFormat f = MakeFormat(GetParam(), 16, 6, {30000, 1001});
  const Frames frames = PatternFrames(f, 4);
  const ReadResult r = ReadAvi(WriteAvi(f, frames));
  EXPECT_EQ(r.format.pixelFormat, f.pixelFormat);
  EXPECT_EQ(r.format.width, 16);
  EXPECT_EQ(r.format.height, 6);
  EXPECT_EQ(r.format.rate, f.rate);
  EXPECT_EQ(r.declared, 4);
  EXPECT_EQ(r.frames, frames);
  EXPECT_EQ(r.warning, "");
}

INSTANTIATE_TEST_SUITE_P(EachPixelFormat, AviRoundTrip, ::testing::ValuesIn(kPixelFormats),
                         [](const auto& info) { return PixelFormatName(info.param); });

// Rates far from the usual ones write and read back: avih's microseconds per frame is only a
// hint, held at its largest value where the true one does not fit in 32 bits.
TEST(AviRates, ExtremeRatesWriteAndReadBack) {
  const struct {
    Rate rate;
    uint32_t microSecPerFrame;
  } cases[] = {
      {{30000, 1001}, 33367},        {{100000, 1}, 10},
      {{1, 4294}, 4294000000u},      {{1, 10000}, UINT32_MAX},
      {{1, 4294967295}, UINT32_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate.num) + "/" + std::to_string(c.rate.den));
    const VideoFormat f = MakeFormat(PixelFormat::kYuy2, 16, 6, c.rate);
    const Frames frames = PatternFrames(f, 2);
    const std::string bytes = WriteAvi(f, frames);
    EXPECT_EQ(ReadLE32(reinterpret_cast<const uint8_t*>(bytes.data()) + Find(bytes, "avih") + 8),
              c.microSecPerFrame);
    const ReadResult r = ReadAvi(bytes);
    EXPECT_EQ(r.format.rate, c.rate);
    EXPECT_EQ(r.frames, frames);
  }
}

TEST(AviOpenDml, SmallPartLimitSpreadsFramesOverAvixPartsAndReadsBack) {
  const VideoFormat f = MakeFormat(PixelFormat::kRgb32, 32, 24);  // 3 KiB frames
  const Frames frames = PatternFrames(f, 20);
  const std::string bytes = WriteAvi(f, frames, 16 * 1024);
  EXPECT_GE(Count(bytes, "AVIX"), 3u);
  EXPECT_EQ(Count(bytes, "ix00"), Count(bytes, "AVIX") + 1);
  EXPECT_EQ(Count(bytes, "idx1"), 1u);
  const ReadResult r = ReadAvi(bytes);
  EXPECT_EQ(r.declared, 20);
  EXPECT_EQ(r.frames, frames);
  // avih counts the first part only, as OpenDML asks.
  const uint32_t firstPart =
      ReadLE32(reinterpret_cast<const uint8_t*>(bytes.data()) + Find(bytes, "avih") + 8 + 16);
  EXPECT_LT(firstPart, 20u);
  EXPECT_GT(firstPart, 0u);
}

// Audio copied beside the video over several parts: the reader finds every chunk again, in
// order and whole, the frames come back, each part has an index per stream, and the video data
// stays aligned after audio chunks of odd sizes.
TEST(AviAudio, ChunksInterleavedOverAvixPartsReadBack) {
  const VideoFormat f = MakeFormat(PixelFormat::kRgb32, 32, 24, {25, 1});  // 3 KiB frames
  const Frames frames = PatternFrames(f, 20);
  // The input's audio: 8000 Hz 16-bit mono PCM, 41 chunks of 401 bytes (odd, to need padding).
  const std::string source =
      testing::TempDir() + "zmfrc_avi_audio_" + std::to_string(std::random_device{}()) + ".bin";
  std::string audioBytes;
  AviAudioTrack track;
  for (int k = 0; k < 41; ++k) {
    track.chunks.emplace_back(audioBytes.size(), 401);
    for (int b = 0; b < 401; ++b) audioBytes += static_cast<char>(k * 7 + b);
  }
  { std::ofstream(source, std::ios::binary) << audioBytes; }
  track.header.assign(56, 0);
  std::memcpy(track.header.data(), "auds", 4);
  const uint32_t words[][2] = {{20, 1}, {24, 8000}, {44, 2}};  // dwScale, dwRate, dwSampleSize
  for (const auto& [at, v] : words) std::memcpy(track.header.data() + at, &v, 4);
  track.format = {1,    0, 1, 0, 0x40, 0x1F, 0, 0, 0x80,
                  0x3E, 0, 0, 2, 0,    16,   0, 0, 0};  // PCM 8000 Hz mono 16 bit

  std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
  {
    AviWriter writer(out, f, 16 * 1024,
                     std::make_unique<AviAudioCopy>(std::vector<AviAudioTrack>{track}, source));
    for (const auto& frame : frames) writer.WriteFrame(frame);
    writer.Finish();
  }
  std::remove(source.c_str());
  const std::string bytes = out.str();
  EXPECT_GE(Count(bytes, "AVIX"), 3u);
  EXPECT_EQ(Count(bytes, "ix01"), Count(bytes, "ix00"));
  EXPECT_EQ(ReadAvi(bytes).frames, frames);

  std::istringstream in(bytes, std::ios::binary);
  AviReader reader(in);
  ASSERT_EQ(reader.AudioTracks().size(), 1u);
  const AviAudioTrack& back = reader.AudioTracks()[0];
  EXPECT_EQ(back.header, track.header);
  EXPECT_EQ(back.format, track.format);
  ASSERT_EQ(back.chunks.size(), track.chunks.size());
  std::string read;
  for (const auto& [offset, size] : back.chunks) read += bytes.substr(offset, size);
  EXPECT_EQ(read, audioBytes);
  // Interleaved: the first second of audio (20 chunks of 25 ms) lies before the last frame.
  const size_t lastFrame = bytes.rfind("00dc");
  EXPECT_LT(back.chunks[19].first, lastFrame);
  EXPECT_GT(back.chunks[40].first, bytes.find("00dc"));
  for (size_t at = bytes.find("00dc"); at != std::string::npos; at = bytes.find("00dc", at + 1)) {
    if (ReadLE32(reinterpret_cast<const uint8_t*>(bytes.data()) + at + 4) == FrameBytes(f)) {
      EXPECT_EQ((at + 8) % 64, 0u);
    }
  }
}

// Frame data starts at multiples of 64 bytes in every part, whatever the frame size, so that
// writes from aligned buffers stay aligned in the file; the padding is JUNK that readers skip.
TEST(AviLayout, FrameDataIsAlignedInEveryPart) {
  const VideoFormat formats[] = {
      MakeFormat(PixelFormat::kYuy2, 8, 4), MakeFormat(PixelFormat::kYuy2, 6, 2),
      MakeFormat(PixelFormat::kYuy2, 14, 2), MakeFormat(PixelFormat::kP010, 16, 6),
      MakeFormat(PixelFormat::kRgb32, 30, 20)};
  for (const VideoFormat& f : formats) {
    const uint32_t frameBytes = static_cast<uint32_t>(FrameBytes(f));
    SCOPED_TRACE(frameBytes);
    const Frames frames = PatternFrames(f, 30);
    const std::string bytes = WriteAvi(f, frames, 16 * 1024);
    const std::vector<size_t> offsets = FrameDataOffsets(bytes, frameBytes);
    ASSERT_EQ(offsets.size(), frames.size());
    for (size_t at : offsets) EXPECT_EQ(at % 64, 0u) << at;
    EXPECT_EQ(ReadAvi(bytes).frames, frames);
    std::string unindexed = bytes;
    for (const char* index : {"indx", "idx1"}) unindexed.replace(Find(unindexed, index), 4, "JUNK");
    EXPECT_EQ(ReadAvi(unindexed).frames, frames) << "movi scan";
  }
}

TEST(AviIndexes, LegacyIndexAndPlainMoviScanGiveTheSameFrames) {
  const VideoFormat f = MakeFormat(PixelFormat::kYuy2, 8, 4);
  const Frames frames = PatternFrames(f, 3);
  std::string bytes = WriteAvi(f, frames);
  bytes.replace(Find(bytes, "indx"), 4, "JUNK");
  EXPECT_EQ(ReadAvi(bytes).frames, frames) << "idx1";
  bytes.replace(Find(bytes, "idx1"), 4, "JUNK");
  EXPECT_EQ(ReadAvi(bytes).frames, frames) << "movi scan";
}

// The indexes are written and read a block of entries at a time: a stream longer than a block
// comes back whole through either index.
// Index entries without data repeat the frame before them; one at the start has none to
// repeat and is skipped.
TEST(AviIndexes, EntriesWithoutDataRepeatTheFrameBefore) {
  const VideoFormat f = MakeFormat(PixelFormat::kYuy2, 8, 4);
  const Frames frames = PatternFrames(f, 4);
  std::string bytes = WriteAvi(f, frames);
  bytes.replace(Find(bytes, "indx"), 4, "JUNK");  // read by idx1
  const size_t entries = Find(bytes, "idx1") + 8;
  for (size_t entry : {0, 2}) PutLE32(bytes, entries + entry * 16 + 12, 0);
  EXPECT_EQ(ReadAvi(bytes).frames, (Frames{frames[1], frames[1], frames[3]}));
}

TEST(AviIndexes, IndexesLongerThanABlockReadWhole) {
  const VideoFormat f = MakeFormat(PixelFormat::kYuy2, 2, 2);
  const Frames frames = PatternFrames(f, 1300);
  std::string bytes = WriteAvi(f, frames);
  EXPECT_EQ(ReadAvi(bytes).frames, frames) << "ix00";
  bytes.replace(Find(bytes, "indx"), 4, "JUNK");
  EXPECT_EQ(ReadAvi(bytes).frames, frames) << "idx1";
}

// The list of type `type` (from "LIST" to its end) or the chunk `id` in bytes.
std::string ChunkBytes(const std::string& bytes, const char* fourcc, bool list) {
  const size_t at = Find(bytes, fourcc) - (list ? 8 : 0);
  const uint32_t size = ReadLE32(reinterpret_cast<const uint8_t*>(bytes.data()) + at + 4);
  return bytes.substr(at, 8 + size + (size & 1));
}

std::string Chunk(const char* id, const std::string& data) {
  std::string c(id, 4);
  for (int i = 0; i < 4; ++i) c += static_cast<char>(data.size() >> (8 * i));
  return c + data + (data.size() % 2 ? std::string(1, '\0') : "");
}

TEST(AviLayout, JunkAndOtherListsAnywhereAreSkipped) {
  const VideoFormat f = MakeFormat(PixelFormat::kYuy2, 8, 4);
  const Frames frames = PatternFrames(f, 3);
  std::string ours = WriteAvi(f, frames);
  ours.replace(Find(ours, "indx"), 4, "JUNK");  // its offsets are absolute; idx1's are not
  const std::string info = Chunk("LIST", "INFO" + Chunk("ISFT", "test"));
  const std::string body = "AVI " + Chunk("JUNK", std::string(7, 'j')) +
                           ChunkBytes(ours, "hdrl", true) + info +
                           Chunk("JUNK", std::string(30, '\0')) + ChunkBytes(ours, "movi", true) +
                           ChunkBytes(ours, "idx1", false) + info;
  const ReadResult r = ReadAvi(Chunk("RIFF", body));
  EXPECT_EQ(r.frames, frames);
  EXPECT_EQ(r.warning, "");
}

TEST(AviRgb, NegativeHeightMeansTopDownAndIsTurnedBottomUp) {
  const VideoFormat f = MakeFormat(PixelFormat::kRgb32, 2, 3);
  const Frames frames = PatternFrames(f, 1);
  std::string bytes = WriteAvi(f, frames);
  PutLE32(bytes, Find(bytes, "strf") + 8 + 8, static_cast<uint32_t>(-3));
  const ReadResult r = ReadAvi(bytes);
  ASSERT_EQ(r.frames.size(), 1u);
  EXPECT_EQ(r.format.height, 3);
  const size_t line = 8;
  for (size_t row = 0; row < 3; ++row) {
    EXPECT_EQ(
        0, std::memcmp(r.frames[0].data() + row * line, frames[0].data() + (2 - row) * line, line))
        << row;
  }
}

TEST(AviTruncated, StreamCutShortReadsWhatIsThereWithAWarning) {
  const VideoFormat f = MakeFormat(PixelFormat::kYuy2, 8, 4);  // 64-byte frames
  const Frames frames = PatternFrames(f, 5);
  for (uint32_t limit : {AviWriter::kDefaultRiffLimit, 4096u + 200u}) {
    SCOPED_TRACE(limit);
    const std::string whole = WriteAvi(f, frames, limit);
    // Cut inside the fourth frame's data: frames 0..2 remain, the indexes are lost.
    const ReadResult r = ReadAvi(whole.substr(0, FrameDataOffsets(whole, 64).at(3) + 10));
    EXPECT_EQ(r.frames, Frames(frames.begin(), frames.begin() + 3));
    EXPECT_NE(r.warning.find("3 of the 5"), std::string::npos) << r.warning;
  }
}

struct BadAvi {
  const char* name;
  void (*damage)(std::string& bytes);
  const char* message;
};

TEST(AviBadInput, EachDamageGivesAClearError) {
  const BadAvi cases[] = {
      {"empty", [](std::string& b) { b.clear(); }, "not an AVI file"},
      {"not riff", [](std::string& b) { b.replace(0, 4, "RIFX"); }, "not an AVI file"},
      {"cut in header", [](std::string& b) { b.resize(100); }, "header"},
      {"no header list", [](std::string& b) { b.replace(Find(b, "hdrl"), 4, "xxxx"); },
       "before the header"},
      {"short avih", [](std::string& b) { PutLE32(b, Find(b, "avih") + 4, 20); },
       "main header is too short"},
      {"audio only", [](std::string& b) { b.replace(Find(b, "vids"), 4, "auds"); },
       "no video stream"},
      {"zero rate", [](std::string& b) { PutLE32(b, Find(b, "strh") + 8 + 24, 0); },
       "not a positive number"},
      {"mjpeg",
       [](std::string& b) { PutLE32(b, Find(b, "strf") + 8 + 16, FourCC('M', 'J', 'P', 'G')); },
       "unsupported pixel format: fourcc 'MJPG'"},
      {"24-bit rgb",
       [](std::string& b) {
         PutLE32(b, Find(b, "strf") + 8 + 16, 0);
         b[Find(b, "strf") + 8 + 14] = 24;
       },
       "24-bit RGB"},
      {"odd width", [](std::string& b) { PutLE32(b, Find(b, "strf") + 8 + 4, 7); }, "even width"},
      {"frame size disagrees", [](std::string& b) { PutLE32(b, Find(b, "strf") + 8 + 4, 4); },
       "frame 0 has 64 bytes"},
      // A picture no file of this size holds, and index entries without data that need none
      // of it: refused from the header, before a buffer of the picture's size is made.
      {"picture larger than the file",
       [](std::string& b) {
         PutLE32(b, Find(b, "strf") + 8 + 8, 1u << 16);
         for (size_t entry : {0, 1}) PutLE32(b, Find(b, "ix00") + 8 + 24 + entry * 8 + 4, 0);
       },
       "8x65536 yuy2 picture needs 1048576 bytes, more than the"},
      {"super index type", [](std::string& b) { b[Find(b, "indx") + 8 + 3] = 1; },
       "super index is corrupt"},
      {"super index count", [](std::string& b) { PutLE32(b, Find(b, "indx") + 8 + 4, 1000); },
       "more parts than it holds"},
      {"super index target", [](std::string& b) { PutLE32(b, Find(b, "indx") + 8 + 24, 16); },
       "does not point at a standard index"},
      {"standard index count", [](std::string& b) { PutLE32(b, Find(b, "ix00") + 8 + 4, 99); },
       "standard index 0 is corrupt"},
      {"standard index size", [](std::string& b) { PutLE32(b, Find(b, "ix00") + 8 + 24 + 4, 63); },
       "frame 0 has 63 bytes"},
      {"legacy index target",
       [](std::string& b) {
         b.replace(Find(b, "indx"), 4, "JUNK");
         PutLE32(b, Find(b, "idx1") + 8 + 8, 5);
       },
       "index does not point at frames"},
  };
  const VideoFormat f = MakeFormat(PixelFormat::kYuy2, 8, 4);
  const std::string good = WriteAvi(f, PatternFrames(f, 2));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = good;
    c.damage(bytes);
    try {
      ReadAvi(bytes);
      ADD_FAILURE() << "no error";
    } catch (const MediaError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(AviReadInPlace, ABufferSmallerThanAPictureIsAnError) {
  const VideoFormat f = MakeFormat(PixelFormat::kYuy2, 8, 4);
  std::istringstream in(WriteAvi(f, PatternFrames(f, 1)), std::ios::binary);
  AviReader reader(in);
  std::vector<uint8_t> buffer(static_cast<size_t>(FrameBytes(f)) - 1);
  EXPECT_THROW(reader.ReadFrameInto(buffer.data(), buffer.size()), MediaError);
}

TEST(AviWriterChecks, RejectsWrongFrameSizeAndUnusableFormat) {
  const VideoFormat f = MakeFormat(PixelFormat::kRgb32, 4, 4);
  std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
  AviWriter writer(out, f);
  EXPECT_THROW(writer.WriteFrame(std::vector<uint8_t>(10)), MediaError);
  std::stringstream out2(std::ios::in | std::ios::out | std::ios::binary);
  EXPECT_THROW(AviWriter(out2, MakeFormat(PixelFormat::kP010, 4, 3)), MediaError);
}

}  // namespace
