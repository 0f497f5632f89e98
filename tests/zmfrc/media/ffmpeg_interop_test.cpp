// Files FFmpeg writes are read as FFmpeg reads them; files we write are read back by
// ffprobe and ffmpeg with the right size, pixel format, rate, frame count and pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "tests/zmfrc/scratch_dir.h"
#include "tests/zmfrc/media_fixture.h"
#include "tools/zmfrc/media/avi/avi_reader.h"
#include "tools/zmfrc/media/avi/avi_writer.h"
#include "tools/zmfrc/media/raw/raw_video.h"
#include "tools/zmfrc/media/y4m/y4m_layout.h"
#include "tools/zmfrc/media/y4m/y4m_reader.h"
#include "tools/zmfrc/media/y4m/y4m_writer.h"

namespace {

namespace fs = std::filesystem;

// Every external command is bounded by timeout(1); paths are ours, quoted.
constexpr const char* kBound = "timeout 60 ";

// Single quotes keep spaces and shell characters in a path literal. This holds for paths that
// contain no single quote themselves, since one would end the quoting early.
std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

// The result is the raw status from std::system, not a plain exit code, so callers only compare it
// with 0. A command that timeout(1) has to stop also gives a nonzero status and so counts as
// failed. The bound covers the first program of the string, so pass one command and not a
// pipeline.
int RunBounded(const std::string& command) {
  return std::system((kBound + command + " >/dev/null 2>&1").c_str());
}

// Returns what the command prints on standard output. Its exit status is not reported: a command
// that cannot start or fails early shows up as an empty or short string, which then differs from
// the text the caller expects.
std::string Capture(const std::string& command) {
  std::string out;
  // The deleter closes the pipe and waits for the child on every return path. unique_ptr does not
  // call it when popen gave null.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(
      popen((kBound + command + " 2>/dev/null").c_str(), "r"), pclose);
  if (!pipe) return out;
  char buf[4096];
  // fread returns 0 at the end of the output or on an error, which ends the loop. Appending by
  // count keeps zero bytes.
  for (size_t n; (n = fread(buf, 1, sizeof buf, pipe.get())) > 0;) out.append(buf, n);
  return out;
}

// How a frame list is laid out to compare it with ffmpeg's rawvideo output.
enum class Layout { kSample, kPlanar };

// Turns converter frames into the byte stream that ffmpeg's rawvideo output would have, so that
// whole strings can be compared. kSample keeps the sample order of the pixel format and goes
// through RawWriter, which also turns bottom-up RGB32 lines into top-down ones. kPlanar rearranges
// each frame into Y, U and V planes, for references in a planar pixel format.
std::string Serialize(const VideoFormat& f, const Frames& frames, Layout layout) {
  std::ostringstream out(std::ios::binary);
  if (layout == Layout::kSample) {
    RawWriter writer(out, f);
    for (const auto& frame : frames) writer.WriteFrame(frame);
  } else {
    std::vector<uint8_t> planar;
    for (const auto& frame : frames) {
      // The buffer is reused from frame to frame, and its size after the call decides how many
      // bytes are written.
      FrameToPlanar(f.pixelFormat, f.width, f.height, frame.data(), planar);
      out.write(reinterpret_cast<const char*>(planar.data()),
                static_cast<std::streamsize>(planar.size()));
    }
  }
  return out.str();
}

class FfmpegInterop : public ScratchDirTest {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, so without ffmpeg no scratch directory is made here and the
    // test body does not run.
    if (RunBounded("ffmpeg -version") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    ScratchDirTest::SetUp();
  }
  // ffmpeg's decoding of file as rawvideo of pixFmt.
  std::string Decode(const fs::path& file, const std::string& pixFmt) {
    const fs::path raw = dir_ / "decoded.raw";
    // The cases of a loop all decode into the same decoded.raw, so -y is needed to overwrite the
    // last one. -nostdin keeps ffmpeg from reading the test's own input. The check is an EXPECT
    // because ASSERT macros cannot be used in a function that returns a value.
    EXPECT_EQ(RunBounded("ffmpeg -nostdin -y -i " + Quote(file) + " -f rawvideo -pix_fmt " +
                         pixFmt + " " + Quote(raw)),
              0);
    return ReadText(raw);
  }
};

// One file for ffmpeg to write and what our reader must make of it. format is what the reader has
// to report, while refPixFmt and layout must describe the same byte order as each other. For
// example, 4:2:2 Y4M is read into packed YUY2 but ffmpeg decodes it to planar yuv422p, so that row
// needs kPlanar.
struct FromFfmpeg {
  const char* name;
  const char* encode;  // ffmpeg output options
  const char* file;
  PixelFormat format;
  const char* refPixFmt;
  Layout layout;
  ChromaSiting siting = ChromaSiting::kCentre;
};

TEST_F(FfmpegInterop, FilesFfmpegWritesReadAsFfmpegReadsThem) {
  // The -vtag options choose the fourcc, which is how yuv420p can be stored as IYUV or YV12. YV12
  // keeps V before U, so its row compares as kPlanar to get the U-first order of yuv420p. FFmpeg
  // writes 10-bit Y4M only when -strict -1 allows unofficial formats.
  const FromFfmpeg cases[] = {
      {"avi bgra", "-c:v rawvideo -pix_fmt bgra", "a.avi", PixelFormat::kRgb32, "bgra",
       Layout::kSample},
      {"avi yuy2", "-c:v rawvideo -pix_fmt yuyv422 -vtag YUY2", "b.avi", PixelFormat::kYuy2,
       "yuyv422", Layout::kSample},
      {"y4m 422", "-pix_fmt yuv422p", "c.y4m", PixelFormat::kYuy2, "yuv422p", Layout::kPlanar},
      {"y4m 420p10", "-strict -1 -pix_fmt yuv420p10le", "d.y4m", PixelFormat::kP010, "p010le",
       Layout::kSample},
      {"y4m 422p10", "-strict -1 -pix_fmt yuv422p10le", "e.y4m", PixelFormat::kY210, "yuv422p10le",
       Layout::kPlanar},
      {"raw bgra", "-f rawvideo -pix_fmt bgra", "f.raw", PixelFormat::kRgb32, "bgra",
       Layout::kSample},
      {"raw p010", "-f rawvideo -pix_fmt p010le", "g.raw", PixelFormat::kP010, "p010le",
       Layout::kSample},
      {"avi i420", "-c:v rawvideo -pix_fmt yuv420p", "h.avi", PixelFormat::kI420, "yuv420p",
       Layout::kSample},
      {"avi iyuv", "-c:v rawvideo -pix_fmt yuv420p -vtag IYUV", "i.avi", PixelFormat::kI420,
       "yuv420p", Layout::kSample},
      {"avi yv12", "-c:v rawvideo -pix_fmt yuv420p -vtag YV12", "j.avi", PixelFormat::kYv12,
       "yuv420p", Layout::kPlanar},
      {"avi nv12", "-c:v rawvideo -pix_fmt nv12", "k.avi", PixelFormat::kNv12, "nv12",
       Layout::kSample},
      {"avi uyvy", "-c:v rawvideo -pix_fmt uyvy422 -vtag UYVY", "l.avi", PixelFormat::kUyvy,
       "uyvy422", Layout::kSample},
      {"y4m 420jpeg", "-pix_fmt yuv420p", "m.y4m", PixelFormat::kI420, "yuv420p", Layout::kSample},
      {"y4m 420mpeg2", "-pix_fmt yuv420p -chroma_sample_location left", "n.y4m", PixelFormat::kI420,
       "yuv420p", Layout::kSample, ChromaSiting::kLeft},
      {"y4m 420paldv", "-pix_fmt yuv420p -chroma_sample_location topleft", "o.y4m",
       PixelFormat::kI420, "yuv420p", Layout::kSample, ChromaSiting::kTopLeft},
      {"raw i420", "-f rawvideo -pix_fmt yuv420p", "p.raw", PixelFormat::kI420, "yuv420p",
       Layout::kSample},
      {"raw nv12", "-f rawvideo -pix_fmt nv12", "q.raw", PixelFormat::kNv12, "nv12",
       Layout::kSample},
      {"raw uyvy", "-f rawvideo -pix_fmt uyvy422", "r.raw", PixelFormat::kUyvy, "uyvy422",
       Layout::kSample},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir_ / c.file;
    // Both dimensions are even, as the 4:2:0 formats require. A failure here ends the whole test,
    // since there would be no file for the reader to open.
    ASSERT_EQ(
        RunBounded("ffmpeg -nostdin -y -f lavfi -i testsrc2=s=32x16:r=30000/1001 -frames:v 5 " +
                   std::string(c.encode) + " " + Quote(file)),
        0);
    std::ifstream in(file, std::ios::binary);
    // Declared after the stream it reads from, so it is destroyed first.
    std::unique_ptr<FrameReader> reader;
    const std::string ext = file.extension().string();
    if (ext == ".avi") {
      reader = std::make_unique<AviReader>(in);
    } else if (ext == ".y4m") {
      reader = std::make_unique<Y4mReader>(in);
    } else {
      // A raw file has no header, so the format, size and rate given here must repeat those of the
      // ffmpeg command above.
      reader = std::make_unique<RawReader>(in, MakeFormat(c.format, 32, 16, {30000, 1001}));
    }
    const VideoFormat f = reader->format();
    EXPECT_EQ(f.pixelFormat, c.format);
    EXPECT_EQ(f.width, 32);
    EXPECT_EQ(f.height, 16);
    EXPECT_EQ(f.rate, (Rate{30000, 1001}));
    EXPECT_EQ(f.chromaSiting, c.siting);
    const Frames frames = ReadAll(*reader);
    EXPECT_EQ(frames.size(), 5u);
    // Checked after ReadAll, because a truncated frame is noticed only while reading.
    EXPECT_EQ(reader->warning(), "");
    // A raw file already holds the bytes in refPixFmt order and serves as its own reference. The
    // containers have to be decoded first.
    const std::string ref = ext == ".raw" ? ReadText(file) : Decode(file, c.refPixFmt);
    // EXPECT_TRUE on the comparison keeps a mismatch from printing both strings, which are 32 x 16
    // x 4 x 5 = 10240 bytes each for bgra.
    EXPECT_TRUE(Serialize(f, frames, c.layout) == ref) << "pictures differ from ffmpeg's decoding";
  }
}

// FFmpeg 5.1 has no decoder mapping for the P010 and Y210 fourccs in AVI (probedPixFmt null):
// it still reads their size, rate and packets, and the packets it copies out are compared.
struct ToFfmpeg {
  PixelFormat format;
  const char* ext;
  // The pixel format ffprobe must name. It can differ from refPixFmt: P010 in Y4M is stored as
  // yuv420p10le, yet it is decoded to p010le so that the frames compare without being made planar.
  const char* probedPixFmt;
  const char* refPixFmt;
  Layout layout;
};

// -count_frames makes ffprobe decode the whole stream, so nb_read_frames counts real pictures and
// not a number from a header. nw=1 drops the section lines and leaves one key=value pair per line.
std::string Probe(const fs::path& file, const std::string& extra = "") {
  return Capture("ffprobe -v error " + extra +
                 " -count_frames -select_streams v:0 -show_entries "
                 "stream=width,height,pix_fmt,r_frame_rate,nb_read_frames -of default=nw=1 " +
                 Quote(file));
}

// The lines follow the order in which ffprobe prints its fields, whatever order they were asked
// for in. The whole text is compared, so a missing or additional line fails too.
std::string Expected(int w, int h, const char* pixFmt, const char* rate, int frames) {
  return "width=" + std::to_string(w) + "\nheight=" + std::to_string(h) + "\npix_fmt=" + pixFmt +
         "\nr_frame_rate=" + rate + "\nnb_read_frames=" + std::to_string(frames) + "\n";
}

TEST_F(FfmpegInterop, FilesWeWriteReadBackInFfmpeg) {
  const ToFfmpeg cases[] = {
      {PixelFormat::kRgb32, "avi", "bgra", "bgra", Layout::kSample},
      {PixelFormat::kYuy2, "avi", "yuyv422", "yuyv422", Layout::kSample},
      {PixelFormat::kP010, "avi", nullptr, nullptr, Layout::kSample},
      {PixelFormat::kY210, "avi", nullptr, nullptr, Layout::kSample},
      {PixelFormat::kYuy2, "y4m", "yuv422p", "yuv422p", Layout::kPlanar},
      {PixelFormat::kP010, "y4m", "yuv420p10le", "p010le", Layout::kSample},
      {PixelFormat::kY210, "y4m", "yuv422p10le", "yuv422p10le", Layout::kPlanar},
      {PixelFormat::kI420, "avi", "yuv420p", "yuv420p", Layout::kSample},
      {PixelFormat::kYv12, "avi", "yuv420p", "yuv420p", Layout::kPlanar},
      {PixelFormat::kNv12, "avi", "nv12", "nv12", Layout::kSample},
      {PixelFormat::kUyvy, "avi", "uyvy422", "uyvy422", Layout::kSample},
      {PixelFormat::kI420, "y4m", "yuv420p", "yuv420p", Layout::kSample},
      {PixelFormat::kNv12, "y4m", "yuv420p", "yuv420p", Layout::kPlanar},
      {PixelFormat::kUyvy, "y4m", "yuv422p", "yuv422p", Layout::kPlanar},
  };
  for (const auto& c : cases) {
    const std::string name = PixelFormatName(c.format) + "." + c.ext;
    SCOPED_TRACE(name);
    const VideoFormat f = MakeFormat(c.format, 32, 16, {30000, 1001});
    const Frames frames = PatternFrames(f, 6);
    const fs::path file = dir_ / name;
    {
      // The inner scope closes the file before ffprobe opens it; otherwise buffered bytes could
      // still be missing from the disk.
      std::ofstream out(file, std::ios::binary);
      std::unique_ptr<FrameWriter> writer;
      if (std::string(c.ext) == "avi") {
        writer = std::make_unique<AviWriter>(out, f);
      } else {
        writer = std::make_unique<Y4mWriter>(out, f);
      }
      for (const auto& frame : frames) writer->WriteFrame(frame);
      // Finish comes after the last frame and while the stream is still open.
      writer->Finish();
    }
    if (c.probedPixFmt == nullptr) {
      // Packets are counted instead of frames because nothing can be decoded here. ffprobe prints
      // codec_tag_string ahead of the size, so the expected text starts with it.
      EXPECT_EQ(
          Capture("ffprobe -v error -count_packets -select_streams v:0 -show_entries "
                  "stream=width,height,codec_tag_string,r_frame_rate,nb_read_packets "
                  "-of default=nw=1 " +
                  Quote(file)),
          "codec_tag_string=" +
              std::string(Compression(c.format) == FourCC('P', '0', '1', '0') ? "P010" : "Y210") +
              "\nwidth=32\nheight=16\nr_frame_rate=30000/1001\nnb_read_packets=6\n");
      const fs::path copied = dir_ / "copied.raw";
      // -c copy passes the stored packets through undecoded, so the output is the frame data
      // exactly as it lies in the file.
      EXPECT_EQ(RunBounded("ffmpeg -nostdin -y -i " + Quote(file) +
                           " -map 0:v -c copy -f rawvideo " + Quote(copied)),
                0);
      EXPECT_TRUE(ReadText(copied) == Serialize(f, frames, Layout::kSample)) << "packets differ";
      continue;
    }
    EXPECT_EQ(Probe(file), Expected(32, 16, c.probedPixFmt, "30000/1001", 6));
    EXPECT_TRUE(Decode(file, c.refPixFmt) == Serialize(f, frames, c.layout))
        << "ffmpeg decodes other pictures";
  }
}

TEST_F(FfmpegInterop, OpenDmlPartsAreAllReadByFfmpeg) {
  const VideoFormat f = MakeFormat(PixelFormat::kYuy2, 64, 32, {25, 1});  // 4 KiB frames
  const Frames frames = PatternFrames(f, 40);
  const fs::path file = dir_ / "parts.avi";
  {
    std::ofstream out(file, std::ios::binary);
    // 40 frames of 4 KiB are 160 KiB, so parts of 32 KiB give at least five RIFF chunks. The first
    // is of type AVI and the later ones are AVIX, hence the minimum of four below.
    AviWriter writer(out, f, 32 * 1024);
    for (const auto& frame : frames) writer.WriteFrame(frame);
    writer.Finish();
  }
  const std::string bytes = ReadText(file);
  // Each position is tried as the start of a four-byte tag, and stopping at end() - 4 keeps those
  // reads inside the string. The test asks for a minimum because headers and indexes also take
  // room and can raise the number of parts.
  EXPECT_GE(std::count_if(bytes.begin(), bytes.end() - 4,
                          [&](const char& c) { return std::string(&c, 4) == "AVIX"; }),
            4);
  // A part holds at most 8 of these frames, so a count of 40 shows that ffprobe went on past the
  // first RIFF chunk.
  EXPECT_EQ(Probe(file), Expected(64, 32, "yuyv422", "25/1", 40));
  EXPECT_TRUE(Decode(file, "yuyv422") == Serialize(f, frames, Layout::kSample));
}

}  // namespace
