// zmfrc on compressed files through FFmpeg's libraries, against FFmpeg's own commands: clips
// made by ffmpeg, outputs read back by ffprobe and ffmpeg.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "tests/zmfrc/cli/command_runner.h"

namespace {

namespace fs = std::filesystem;

class LibavCommand : public CommandRunnerTest {
 protected:
  void SetUp() override {
    CommandRunnerTest::SetUp();
    if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  }
  void Make(const std::string& ffmpegArgs, const std::string& file) {
    ASSERT_EQ(Shell("ffmpeg -nostdin -loglevel error " + ffmpegArgs + " " + file).status, 0)
        << file;
  }
  // ffprobe's csv line of the first video stream's entries (frames counted).
  std::string Probe(const std::string& file, const std::string& entries) {
    std::string text = Output(
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=" + entries +
        " -of csv=p=0 " + file);
    while (!text.empty() && (text.back() == '\n' || text.back() == ',')) text.pop_back();
    return text.substr(text.rfind('\n') + 1);  // an MPEG-TS program lists its streams first
  }
  // The first audio stream's span (end of its last packet minus start of its first) and its
  // longest packet, in seconds.
  struct AudioSpan {
    double seconds = 0;
    double frame = 0;
  };
  AudioSpan Audio(const std::string& file) {
    std::istringstream in(
        Output("ffprobe -v error -select_streams a:0 -show_entries packet=pts_time,duration_time "
               "-of csv=p=0 " +
               file));
    double first = NAN, end = 0;
    AudioSpan span;
    for (std::string line; std::getline(in, line);) {
      double pts = 0, duration = 0;
      if (std::sscanf(line.c_str(), "%lf,%lf", &pts, &duration) != 2) continue;
      if (std::isnan(first)) first = pts;
      end = std::max(end, pts + duration);
      span.frame = std::max(span.frame, duration);
    }
    span.seconds = std::isnan(first) ? 0 : end - first;
    return span;
  }
  // The MD5 of each decoded picture, in order.
  std::vector<std::string> PictureDigests(const std::string& file) {
    std::istringstream in(
        Output("ffmpeg -nostdin -loglevel error -i " + file + " -map 0:v:0 -f framemd5 -"));
    std::vector<std::string> digests;
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      digests.push_back(line.substr(line.rfind(',') + 1));
    }
    return digests;
  }
  static int64_t FramesOut(const std::string& summary) {
    const size_t at = summary.find(" frames in, ");
    return at == std::string::npos ? -1 : std::atoll(summary.c_str() + at + 12);
  }
};

constexpr const char* kH264Aac =
    "-f lavfi -i testsrc2=s=96x64:r=30000/1001:d=2 -f lavfi -i sine=d=2 -c:v libx264 -pix_fmt "
    "yuv420p -c:a aac "
    "-color_primaries bt709 -color_trc bt709 -colorspace bt709";

// Each output: the codec the container or --codec chose, the exact rate asked for, as many
// frames as the converter made, the field order of interlaced output, and the audio as long
// as the input's within one audio frame.
TEST_F(LibavCommand, ConvertsFfmpegMadeClipsToTheRequestedRate) {
  struct Case {
    const char* make;
    const char* in;
    const char* args;
    const char* out;
    const char* expected;  // codec_name,field_order,avg_frame_rate
  };
  const Case cases[] = {
      {kH264Aac, "h264.mp4", "--fps 24000/1001", "film.mkv", "h264,progressive,24000/1001"},
      {kH264Aac, "h264.mp4", "--fps 60000/1001", "ntsc.mp4", "h264,progressive,60000/1001"},
      {"-f lavfi -i testsrc2=s=96x64:r=60000/1001:d=1 -f lavfi -i sine=d=1 -vf "
       "tinterlace=merge,setfield=tff "
       "-c:v mpeg2video -flags +ilme+ildct -c:a mp2",
       "interlaced.ts", "--fps 60000/1001 --mode field", "fields.ts", "mpeg2video,tt,60000/1001"},
      {"-f lavfi -i testsrc2=s=96x64:r=50:d=1 -vf tinterlace=merge,setfield=bff -c:v mpeg2video "
       "-flags +ilme+ildct",
       "pal.ts", "--fps 50 --mode field", "pal-fields.mkv", "h264,bb,50/1"},
      {"-f lavfi -i testsrc2=s=96x64:r=30:d=2 -vf setpts='N/30/TB+gt(N\\,20)*0.3/TB' -fps_mode vfr "
       "-c:v libx264",
       "phone.mp4", "--fps 25", "phone.mkv", "h264,progressive,25/1"},
      {kH264Aac, "h264.mp4", "--fps 25 --codec mpeg4 --codec-opt g=5 --codec-opt bf=0", "mpeg4.mkv",
       "mpeg4,progressive,25/1"},
      // MP4 does not take PCM audio: it is re-encoded to AAC.
      {"-f lavfi -i testsrc2=s=96x64:r=25:d=2 -f lavfi -i sine=d=2 -c:v mpeg4 -c:a pcm_s16le",
       "pcm.mov", "--fps 30", "pcm.mp4", "h264,progressive,30/1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    if (!fs::exists(P(c.in))) Make(c.make, c.in);
    const Result r = Zmfrc(std::string(c.in) + " " + c.out + " " + c.args + " --timecodes tc.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("through libswscale"), std::string::npos) << r.err;  // 4:2:0 goes as it is
    const int64_t made = FramesOut(r.err);
    ASSERT_GT(made, 0) << r.err;
    EXPECT_EQ(Probe(c.out, "codec_name,field_order,avg_frame_rate,nb_read_frames"),
              std::string(c.expected) + "," + std::to_string(made));
    std::istringstream tc(ReadText(P("tc.txt")));
    int64_t lines = -1;  // the header line
    for (std::string line; std::getline(tc, line);) ++lines;
    EXPECT_EQ(lines, made);
    const AudioSpan in = Audio(c.in), out = Audio(c.out);
    EXPECT_NEAR(out.seconds, in.seconds, std::max(in.frame, 1e-3));
  }
  EXPECT_EQ(Probe("ntsc.mp4", "time_base"), "1/60000");
  // The colour description goes with the pictures.
  EXPECT_EQ(Probe("film.mkv", "color_range,color_space,color_transfer,color_primaries"),
            "tv,bt709,bt709,bt709");
  EXPECT_EQ(Output("ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of "
                   "csv=p=0 pcm.mp4"),
            "aac\n");
}

// At the input's own average rate the converter keeps a variable-rate recording's times: a
// pause stays a pause, so the video stays as long as the sound; two frames the converter puts
// at one time cannot both be written at the exact rate, and the ones left out are counted.
TEST_F(LibavCommand, PassThroughKeepsTheTimesOfAVariableRateRecording) {
  Make(
      "-f lavfi -i testsrc2=s=64x48:r=30:d=2 -vf setpts='N/30/TB+gt(N\\,20)*0.3/TB' -fps_mode vfr "
      "-c:v libx264",
      "phone.mp4");
  const std::string rate = Probe("phone.mp4", "avg_frame_rate");
  const Result r = Zmfrc("phone.mp4 same.mkv --fps " + rate);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lastFrame = [&](const std::string& file) {
    std::istringstream in(Output(
        "ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 " + file));
    double last = 0;
    for (std::string line; std::getline(in, line);) last = std::max(last, std::atof(line.c_str()));
    return last;
  };
  EXPECT_NE(r.err.find("zmfrc: warning: same.mkv: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("stamped into a frame time already written and left out"), std::string::npos)
      << r.err;
  EXPECT_GT(lastFrame("phone.mp4"), 2.2);
  EXPECT_NEAR(lastFrame("same.mkv"), lastFrame("phone.mp4"), 0.05);
}

// Lossless codecs in and out (FFV1, and raw video in NUT for the layouts FFV1 does not have):
// every output picture is the input picture the stats name, bit for bit, in the input's pixel
// format (FFV1 has no yuvj420p: the same samples as yuv420p, marked full range), and no
// conversion is noted on the way.
TEST_F(LibavCommand, LosslessCodecsKeepEveryPicture) {
  struct Case {
    const char* make;  // the input's codec and pixel format
    const char* in;
    const char* args;
    const char* out;
    const char* probed;  // the output's pixel format and range
  };
  const Case cases[] = {
      {"-c:v ffv1 -pix_fmt yuv420p", "yuv420p.mkv", "--codec ffv1 --fps 30", "yuv420p-out.mkv",
       "yuv420p"},
      {"-c:v ffv1 -pix_fmt yuv422p", "yuv422p.mkv", "--codec ffv1 --fps 30", "yuv422p-out.mkv",
       "yuv422p"},
      {"-c:v ffv1 -pix_fmt yuv422p10le", "yuv422p10le.mkv", "--codec ffv1 --fps 50",
       "yuv422p10le-out.mkv", "yuv422p10le"},
      {"-c:v ffv1 -pix_fmt bgr0", "bgr0.mkv", "--codec ffv1 --fps 20", "bgr0-out.mkv", "bgr0"},
      {"-c:v rawvideo -pix_fmt nv12", "nv12.nut", "--codec rawvideo --fps 30", "nv12-out.nut",
       "nv12"},
      {"-c:v rawvideo -pix_fmt uyvy422", "uyvy422.nut", "--codec rawvideo --fps 50",
       "uyvy422-out.nut", "uyvy422"},
      {"-c:v mjpeg -pix_fmt yuvj420p", "yuvj420p.mkv", "--codec ffv1 --fps 24000/1001",
       "yuvj420p-out.mkv", "yuv420p,pc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    Make(std::string("-f lavfi -i testsrc2=s=64x48:r=25:d=1 ") + c.make, c.in);
    const Result r = Zmfrc(std::string(c.in) + " " + c.out + " --stats stats.json " + c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("note:"), std::string::npos) << r.err;  // no lossy conversion on the way
    const std::string probed = c.probed;
    EXPECT_EQ(
        Probe(c.out, probed.find(',') == std::string::npos ? "pix_fmt" : "pix_fmt,color_range"),
        probed);
    const std::vector<std::string> before = PictureDigests(c.in), after = PictureDigests(c.out);
    const std::vector<int> sources = StatsSources(ReadText(P("stats.json")));
    ASSERT_EQ(after.size(), sources.size());
    ASSERT_EQ(before.size(), 25u);
    for (size_t k = 0; k < after.size(); ++k) {
      ASSERT_LT(static_cast<size_t>(sources[k]), before.size());
      EXPECT_EQ(after[k], before[sources[k]]) << "output frame " << k;
    }
  }
}

// Pictures of a format the filter has no layout for go through libswscale to the nearest one,
// said on one line (4:2:0 pictures of an odd height keep theirs: OddSizesAreCarriedWhole).
// The picture keeps its size.
TEST_F(LibavCommand, ConversionsThroughLibswscaleAreNoted) {
  struct Case {
    const char* make;
    const char* in;
    const char* note;
    const char* probed;  // the output's width, height and pixel format
  };
  const Case cases[] = {
      {"-f lavfi -i testsrc2=s=64x48:r=25:d=1 -c:v rawvideo -pix_fmt nv21", "nv21.nut",
       "zmfrc: note: nv21.nut: nv21 video goes to the converter as i420 through libswscale\n",
       "64,48,yuv420p"},
      {"-f lavfi -i testsrc2=s=64x48:r=25:d=1 -c:v ffv1 -pix_fmt yuv444p", "yuv444p.mkv",
       "zmfrc: note: yuv444p.mkv: yuv444p video goes to the converter as yuy2 through libswscale\n",
       "64,48,yuv444p"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    Make(c.make, c.in);
    const std::string out = std::string("out-") + c.in + ".mkv";
    const Result r = Zmfrc(std::string(c.in) + " " + out + " --codec ffv1 --fps 30");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(c.note), std::string::npos) << r.err;
    EXPECT_EQ(Probe(out, "width,height,pix_fmt,nb_read_frames"),
              std::string(c.probed) + "," + std::to_string(FramesOut(r.err)));
  }
}

// Standard streams where the container allows a pipe; MP4 to a pipe goes through a temporary
// file. The audio survives both ways, or is dropped when asked.
TEST_F(LibavCommand, PipesAndAudioChoices) {
  Make(kH264Aac, "h264.mp4");
  Make("-i h264.mp4 -c copy -f mpegts", "h264.ts");
  const Result piped =
      Zmfrc("- - --input-format mpegts --output-format matroska --fps 25 < h264.ts > piped.mkv");
  ASSERT_EQ(piped.status, 0) << piped.err;
  // A pipe's last command gives the status: zmfrc's standard error tells instead.
  Zmfrc("h264.ts - --output-format mp4 --fps 25 2>mp4.txt | cat > piped.mp4");
  const std::string mp4 = ReadText(P("mp4.txt"));
  ASSERT_EQ(FramesOut(mp4), FramesOut(piped.err)) << mp4;
  const Result silent =
      Zmfrc("h264.mp4 silent.webm --fps 25 --no-audio --codec-opt deadline=realtime -q");
  ASSERT_EQ(silent.status, 0) << silent.err;
  for (const char* f : {"piped.mkv", "piped.mp4"}) {
    SCOPED_TRACE(f);
    EXPECT_EQ(Probe(f, "codec_name,avg_frame_rate,nb_read_frames"),
              "h264,25/1," + std::to_string(FramesOut(mp4)));
    EXPECT_NEAR(Audio(f).seconds, Audio("h264.mp4").seconds, Audio("h264.mp4").frame);
  }
  EXPECT_EQ(Probe("silent.webm", "codec_name,avg_frame_rate"), "vp9,25/1");
  EXPECT_EQ(Audio("silent.webm").seconds, 0);
  // An uncompressed output holds the video only, and says so.
  const Result avi = Zmfrc("h264.mp4 out.avi --fps 25 -q");
  ASSERT_EQ(avi.status, 0) << avi.err;
  EXPECT_NE(avi.err.find("zmfrc: note: h264.mp4: audio stream 1 (aac) is left out"),
            std::string::npos)
      << avi.err;
}

// Subtitles are copied where the container takes their codec, and left out, with a note, where
// it does not.
TEST_F(LibavCommand, SubtitlesAreCopiedWhereTheContainerTakesThem) {
  {
    std::ofstream(P("subs.srt"))
        << "1\n00:00:00,200 --> 00:00:00,800\nfirst\n\n2\n00:00:01,000 --> 00:00:01,500\nsecond\n";
  }
  Make("-f lavfi -i testsrc2=s=64x48:r=25:d=2 -i subs.srt -c:v libx264 -c:s srt", "subtitled.mkv");
  const Result mkv = Zmfrc("subtitled.mkv out.mkv --fps 30");
  ASSERT_EQ(mkv.status, 0) << mkv.err;
  EXPECT_EQ(
      Output(
          "ffprobe -v error -select_streams s -show_entries packet=pts_time -of csv=p=0 out.mkv"),
      "0.200000\n1.000000\n");
  const Result mp4 = Zmfrc("subtitled.mkv out.mp4 --fps 30");
  ASSERT_EQ(mp4.status, 0) << mp4.err;
  EXPECT_NE(mp4.err.find("zmfrc: note: out.mp4: subtitle stream 1 (subrip) is left out: the mp4 "
                         "container does not take it"),
            std::string::npos)
      << mp4.err;
}

// Inputs and settings that cannot be used: one line naming the file, exit status 2, and
// nothing written, not even a temporary file.
TEST_F(LibavCommand, UnusableInputsAndSettings) {
  Make("-f lavfi -i testsrc2=s=64x48:r=25:d=1 -c:v libx264", "good.mp4");
  Make("-f lavfi -i sine=d=1", "sound.m4a");
  Make("-f lavfi -i testsrc2=s=32x32:r=25:d=0.2 -c:v ffv1", "ffv1.mkv");
  Make("-f lavfi -i testsrc=s=321x241:r=25:d=0.2 -pix_fmt yuv420p -strict -1", "odd.y4m");
  Make("-f lavfi -i testsrc=s=320x241:r=25:d=0.2 -pix_fmt yuv420p -strict -1", "tall.y4m");
  {
    const std::string good = ReadText(P("good.mp4"));
    std::ofstream(P("cut.mp4"), std::ios::binary) << good.substr(0, good.size() / 2);
    std::string unknown =
        ReadText(P("ffv1.mkv"));  // its video's codec tag changed to one no decoder has
    ASSERT_NE(unknown.find("FFV1"), std::string::npos);
    unknown.replace(unknown.find("FFV1"), 4, "QQQ9");
    std::ofstream(P("unknown.mkv"), std::ios::binary) << unknown;
    std::string junk(4096, '\0');
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>(i * 7919 % 251);
    std::ofstream(P("junk.mkv"), std::ios::binary) << junk;
  }
  const std::pair<std::string, std::string> cases[] = {
      {"cut.mp4 out.mkv", "zmfrc: cut.mp4: cannot be read as a video file: "},
      {"junk.mkv out.mkv",
       "zmfrc: junk.mkv: cannot be read as a video file: Invalid data found when processing "
       "input\n"},
      {"sound.m4a out.mkv", "zmfrc: sound.m4a: has no video stream\n"},
      {"unknown.mkv out.mkv",
       "zmfrc: unknown.mkv: FFmpeg's libraries have no decoder for its video (unknown, tag "
       "QQQ9)\n"},
      {"- out.mkv --input-format nosuch < good.mp4",
       "zmfrc: standard input: FFmpeg's libraries read no container named 'nosuch'\n"},
      {"good.mp4 out.mkv --codec nosuch",
       "zmfrc: out.mkv: FFmpeg's libraries have no video encoder named 'nosuch'\n"},
      {"good.mp4 out.mkv --codec aac",
       "zmfrc: out.mkv: FFmpeg's libraries have no video encoder named 'aac'\n"},
      {"good.mp4 out.mkv --codec-opt nosuch=1",
       "zmfrc: out.mkv: the libx264 encoder has no option 'nosuch'\n"},
      {"good.mp4 out.mkv --codec-opt crf=soft",
       "zmfrc: out.mkv: --codec-opt crf=soft: Invalid argument\n"},
      {"good.mp4 out.mkv --codec-opt preset=nosuch",
       "zmfrc: out.mkv: the libx264 encoder does not start: Invalid argument\n"},
      {"good.mp4 out.mp4 --codec ffv1",
       "zmfrc: out.mp4: the mp4 container does not take ffv1 video\n"},
      {"good.mp4 out.nosuch",
       "zmfrc: out.nosuch: cannot tell the container from the name; use --output-format\n"},
      {"good.mp4 - --output-format nosuch",
       "zmfrc: standard output: FFmpeg's libraries write no container named 'nosuch'\n"},
      {"odd.y4m out.mkv",
       "zmfrc: out.mkv: libx264 needs an even width for yuv420p (not 321x241): crop or scale "
       "first\n"},
      {"tall.y4m out.mp4",
       "zmfrc: out.mp4: libx264 needs an even height for yuv420p (not 320x241): crop or scale "
       "first\n"},
  };
  const size_t before = Entries();
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(args);
    const Result r = Zmfrc(args + " --fps 25 > stdout.bin");
    EXPECT_EQ(r.status, 2);
    // libx264 prints its own line for a preset it does not know; ours is the last.
    const std::string last = r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1);
    EXPECT_EQ(last.rfind(message, 0), 0u) << r.err;
    EXPECT_EQ(ReadText(P("stdout.bin")), "");
    fs::remove(P("stdout.bin"));
    EXPECT_EQ(Entries(), before);
  }
}

// A recording in a container of millisecond times (Matroska: 0, 33, 67, 100 ms at 30000/1001)
// converts as its uncompressed twin of exact times does: the same frames and, in a field
// conversion, the same field pairs (a field skipped and one repeated every few frames before).
TEST_F(LibavCommand, MillisecondTimesConvertAsTheExactOnes) {
  Make("-f lavfi -i testsrc2=s=128x96:r=30000/1001:d=1 -vf setfield=tff -pix_fmt yuv422p",
       "exact.y4m");
  Make("-i exact.y4m -c:v ffv1 -field_order tt", "ms.mkv");
  for (const std::string args : {"--mode field --fps 60000/1001", "--fps 24000/1001", "--fps 25"}) {
    SCOPED_TRACE(args);
    ASSERT_EQ(Zmfrc("exact.y4m exact-out.y4m " + args).status, 0);
    ASSERT_EQ(Zmfrc("ms.mkv ms-out.y4m " + args).status, 0);
    EXPECT_TRUE(ReadText(P("exact-out.y4m")) == ReadText(P("ms-out.y4m")));
  }
}

// A stream damaged in the middle: the frames that decode are converted, the loss is counted.
TEST_F(LibavCommand, DamageInMidStreamLosesOnlyTheDamagedFrames) {
  Make("-f lavfi -i testsrc2=s=64x48:r=25:d=2 -c:v ffv1 -slicecrc 1 -pix_fmt yuv422p", "clean.mkv");
  std::string data = ReadText(P("clean.mkv"));
  for (size_t i = data.size() / 2; i < data.size() / 2 + 3000; i += 7)
    data[i] = static_cast<char>(data[i] ^ 0x55);
  std::ofstream(P("damaged.mkv"), std::ios::binary) << data;
  const Result r = Zmfrc("damaged.mkv out.mkv --fps 25 --codec ffv1");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("zmfrc: warning: damaged.mkv: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("frames were read where its duration holds 50 at 25 frames/s"),
            std::string::npos)
      << r.err;
  const int64_t made = FramesOut(r.err);
  EXPECT_GT(made, 20);
  EXPECT_LT(made, 50);
}

}  // namespace

namespace {

// An uncompressed AVI's audio into FFmpeg's containers: copied sample for sample where the
// container takes PCM (Matroska), re-encoded with a note where it does not (MP4), as long as
// the video either way; --no-audio leaves it out without a note.
TEST_F(LibavCommand, AudioOfAnUncompressedAviGoesIntoOtherContainers) {
  Make(
      "-f lavfi -i testsrc2=s=32x16:r=25:d=2 -f lavfi -i sine=r=48000:d=2 -map 0:v -map 1:a "
      "-c:a pcm_s16le -c:v rawvideo -pix_fmt yuyv422",
      "in.avi");
  struct Case {
    const char* output;
    const char* options;
    const char* note;  // "" for none
    const char* audioCodec;
  };
  const Case cases[] = {
      {"out.mkv", "", "", "pcm_s16le"},
      {"out.mp4", "",
       "zmfrc: note: out.mp4: audio stream 1 (pcm_s16le) is re-encoded to aac: the mp4 "
       "container does not take it\n",
       "aac"},
      {"none.mkv", " --no-audio", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const Result r =
        Zmfrc(std::string("in.avi ") + c.output + " --fps 24000/1001 --codec mpeg4" + c.options);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.substr(0, r.err.find("zmfrc: 50 frames in")), c.note);
    EXPECT_EQ(Output("ffprobe -v error -select_streams a -show_entries stream=codec_name -of "
                     "csv=p=0 " +
                     std::string(c.output)),
              std::string(c.audioCodec) + (c.audioCodec[0] ? "\n" : ""));
    if (c.audioCodec[0] == '\0') continue;
    EXPECT_NEAR(Audio(c.output).seconds, 2.0, 0.05);
  }
  // Matroska holds the PCM as it was.
  ASSERT_EQ(Shell("ffmpeg -nostdin -y -i in.avi -map 0:a -c copy -f data a.bin").status, 0);
  ASSERT_EQ(Shell("ffmpeg -nostdin -y -i out.mkv -map 0:a -c copy -f data b.bin").status, 0);
  EXPECT_GT(ReadText(P("a.bin")).size(), 100000u);
  EXPECT_EQ(ReadText(P("b.bin")), ReadText(P("a.bin")));
}

}  // namespace

namespace {

// Audio stamps that jump 2040 s ahead in mid-stream (a damaged stamp; FFmpeg's setts moves the
// packets after it too): the conversion goes on with every packet, those from the jump on
// following the packet before it, and a warning names the stream and the time; the muxer
// refused the whole conversion before.
TEST_F(LibavCommand, AnAudioTimeStampThatJumpsIsWarnedOfAndFollowsOn) {
  Make("-f lavfi -i testsrc2=s=64x48:r=25:d=3 -f lavfi -i sine=d=3 -c:v mpeg2video -c:a mp2",
       "good.ts");
  Make(
      "-i good.ts -map 0 -c copy -bsf:a "
      "\"setts=pts='if(eq(N,30),PTS+90000000,PTS)':dts='if(eq(N,30),DTS+90000000,DTS)'\" -f nut",
      "bad.nut");
  const Result r = Zmfrc("bad.nut out.mkv --fps 30 --codec mpeg4 --quiet");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("out.mkv: audio stream 1 (mp2): its time stamps jump 1 time (the packets "
                       "after a jump follow on), first at 2041."),
            std::string::npos)
      << r.err;
  const auto packets = [&](const std::string& file) {
    return Output("ffprobe -v error -select_streams a -show_entries packet=size -of csv=p=0 " +
                  file);
  };
  EXPECT_EQ(packets("out.mkv"), packets("bad.nut"));
  EXPECT_LT(Audio("out.mkv").seconds, 3.1);  // no packet 2040 s away
}

}  // namespace

namespace {

// The chroma siting and the range a Y4M header names come out in every mode, into Y4M as the
// same tags and into Matroska as FFmpeg's chroma_location and color_range; and an FFmpeg input's
// back into Y4M's tags.
TEST_F(LibavCommand, ChromaSitingAndRangeAreKept) {
  struct Case {
    const char* tags;     // of the input's header
    const char* written;  // of the Y4M output's header, after the rate
    const char* probed;   // color_range,chroma_location of the Matroska output
  };
  const Case cases[] = {
      {"C420mpeg2", "Ip A1:1 C420mpeg2", "unknown,left"},
      {"C420paldv", "Ip A1:1 C420paldv", "unknown,topleft"},
      {"C420jpeg", "Ip A1:1 C420jpeg", "unknown,center"},
      {"C420mpeg2 XCOLORRANGE=FULL", "Ip A1:1 C420mpeg2 XCOLORRANGE=FULL", "pc,left"},
      {"C420jpeg XCOLORRANGE=LIMITED", "Ip A1:1 C420jpeg XCOLORRANGE=LIMITED", "tv,center"},
  };
  const std::string frame = "FRAME\n" + std::string(16 * 8 + 2 * 8 * 4, '\x80');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tags);
    std::string clip = std::string("YUV4MPEG2 W16 H8 F25:1 Ip A1:1 ") + c.tags + "\n";
    for (int n = 0; n < 4; ++n) clip += frame;
    std::ofstream(P("in.y4m"), std::ios::binary) << clip;
    for (const char* mode : {"progressive", "blend", "motion", "field"}) {
      SCOPED_TRACE(mode);
      ASSERT_EQ(Zmfrc(std::string("in.y4m out.y4m --fps 50 --quiet --mode ") + mode).status, 0);
      const std::string out = ReadText(P("out.y4m"));
      EXPECT_EQ(out.substr(0, out.find('\n')), std::string("YUV4MPEG2 W16 H8 F50:1 ") +
                                                   (std::string(mode) == "field" ? "It" : "Ip") +
                                                   std::string(c.written).substr(2));
    }
    ASSERT_EQ(Zmfrc("in.y4m out.mkv --fps 50 --quiet --codec ffv1").status, 0);
    EXPECT_EQ(Probe("out.mkv", "chroma_location,color_range"), c.probed);
    // Back from Matroska into Y4M: the same tags.
    ASSERT_EQ(Zmfrc("out.mkv back.y4m --fps 25 --quiet").status, 0);
    const std::string back = ReadText(P("back.y4m"));
    EXPECT_NE(back.substr(0, back.find('\n')).find(std::string(c.written).substr(5)),
              std::string::npos)
        << back.substr(0, back.find('\n'));
  }
}

}  // namespace

namespace {

// Odd sizes are carried whole where the format and the codec take them (4:2:0 and 4:2:2 with
// their chroma rounded up, as FFmpeg lays them out; FFV1 in Matroska): every picture is the one
// FFmpeg's fps filter gives, so the padding to the converter's sizes and the crop back lose
// nothing.
TEST_F(LibavCommand, OddSizesAreCarriedWhole) {
  struct Case {
    const char* make;  // ffmpeg's arguments for the input
    const char* in;
    const char* out;
    const char* options;
  };
  const Case cases[] = {
      {"-f lavfi -i testsrc=s=321x241:r=25:d=0.4 -pix_fmt yuv420p -strict -1", "odd420.y4m",
       "odd420-out.y4m", ""},
      {"-f lavfi -i testsrc=s=321x241:r=25:d=0.4 -pix_fmt yuv422p -strict -1", "odd422.y4m",
       "odd422-out.y4m", ""},
      {"-f lavfi -i testsrc=s=63x48:r=25:d=0.4 -pix_fmt yuv420p -c:v ffv1", "odd.mkv",
       "odd-out.mkv", "--codec ffv1"},
      {"-f lavfi -i testsrc=s=64x47:r=25:d=0.4 -pix_fmt yuv420p -c:v ffv1", "tall.mkv",
       "tall-out.mkv", "--codec ffv1"},
      {"-f lavfi -i testsrc=s=321x241:r=25:d=0.4 -pix_fmt yuv420p -strict -1", "odd420b.y4m",
       "odd420b-out.mkv", "--codec ffv1"},
      {"-f lavfi -i testsrc=s=63x47:r=25:d=0.4 -pix_fmt bgra -c:v ffv1", "oddrgb.mkv",
       "oddrgb-out.mkv", "--codec ffv1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    Make(c.make, c.in);
    const Result r = Zmfrc(std::string(c.in) + " " + c.out + " --fps 50 --quiet " + c.options);
    ASSERT_EQ(r.status, 0) << r.err;
    Make(std::string("-i ") + c.in + " -vf fps=50 -c:v ffv1", std::string("ref-") + c.in + ".mkv");
    EXPECT_EQ(Probe(c.out, "width,height"), Probe(c.in, "width,height"));
    const std::vector<std::string> made = PictureDigests(c.out);
    EXPECT_EQ(made.size(), 20u);
    EXPECT_EQ(made, PictureDigests(std::string("ref-") + c.in + ".mkv"));
  }
}

}  // namespace
