// The zmfrc program as a person runs it: exit codes, one-line errors, standard streams, and
// files that FFmpeg reads back with the frames the stats name.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <tuple>

#include "tests/zmfrc/cli/command_runner.h"

namespace {

namespace fs = std::filesystem;

class CommandLine : public CommandRunnerTest {};

// Runs a table of command lines against three tiny inputs and compares the whole of standard
// error, so a changed word or a second line fails. The inputs are written inside their own braces
// because the stream has to be closed, and so flushed, before the program opens the file.
TEST_F(CommandLine, ErrorsAreOneLineNamingTheFileWithANonZeroExit) {
  { std::ofstream(P("bad.y4m")) << "YUV4MPEG2 W8 H4 F25:1 C444\n"; }
  {
    // One 8x4 frame in 4:2:2 is 32 bytes of luma and two chroma planes of 16 bytes, 64 in all. A
    // header with another size or colour space needs another count here, or the frame is cut
    // short.
    std::ofstream(P("good.y4m")) << "YUV4MPEG2 W8 H4 F25:1 C422\nFRAME\n"
                                 << std::string(64, '\x80');
  }
  {  // a damaged rate: one frame every 136 years
    // The rate 1/4294967295 puts the largest 32-bit number in the denominator. At --fps 25 one
    // input frame would span 25 x 4294967295 = 107374182375 output frames, the number the message
    // below must show, so the ratio has to be worked out in more than 32 bits.
    std::ofstream(P("stamp.y4m")) << "YUV4MPEG2 W8 H4 F1:4294967295 C422\nFRAME\n"
                                  << std::string(64, '\x80');
  }
  // Status 2: nothing was tried (the command line is wrong, a file cannot be used); 1: the
  // conversion failed.
  const std::tuple<std::string, int, std::string> cases[] = {
      {"missing.avi out.avi --fps 24", 2, "zmfrc: missing.avi: does not exist\n"},
      {"bad.y4m out.y4m --fps 24", 1,
       "zmfrc: bad.y4m: unsupported pixel format: colour space C444 (C422, C420p10, C422p10, "
       "C420jpeg, C420mpeg2, C420paldv and C420 are supported)\n"},
      {"bad.y4m out.y4m --fps 0", 2, "zmfrc: --fps: '0' is not a positive rate\n"},
      {"good.y4m out.y4m --fps 10000001", 2,
       "zmfrc: --fps must be between 0.0024 and 10000000 frames/s, not '10000001'\n"},
      {"good.y4m out.y4m --fps 0.00001", 2,
       "zmfrc: --fps must be between 0.0024 and 10000000 frames/s, not '0.00001'\n"},
      {"bad.y4m out.y4m --fill gaps --mode field", 2,
       "zmfrc: --fill works in progressive mode only, not with --mode field\n"},
      {"bad.y4m out.y4m", 2,
       "zmfrc: --fps is required: give the output rate, for example --fps 24000/1001\n"},
      {"good.y4m out.y4m --fps 10000", 2,
       "zmfrc: --fps 10000 makes about 400 output frames of each input frame (the input's rate "
       "is 25 frames/s; more than 100 is refused): nothing was written; give --force to convert "
       "anyway\n"},
      {"stamp.y4m out.y4m --fps 25", 2,
       "zmfrc: --fps 25 makes about 107374182375 output frames of each input frame (the input's "
       "rate is 1/4294967295 frames/s; more than 100 is refused): nothing was written; give "
       "--force to convert anyway\n"},
      {"good.y4m nodir/out.y4m --fps 24", 2,
       "zmfrc: nodir/out.y4m: directory nodir does not exist\n"},
  };
  // The outputs are looked for after each case, so a conversion that fails after it has started
  // (status 1) must leave as little behind as a command line that is refused (status 2). A
  // leftover would also make the cases after it fail.
  for (const auto& [args, status, message] : cases) {
    SCOPED_TRACE(args);
    const Result r = Zmfrc(args);
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(r.err, message);
    EXPECT_FALSE(fs::exists(P("out.avi")) || fs::exists(P("out.y4m")));
  }
  // --force goes on (two frames at 10000/s: small)
  EXPECT_EQ(Zmfrc("good.y4m out.y4m --fps 10000 --force --quiet").status, 0);
  // The single input frame lasts 1/25 s, which is 400 slots at 10000 frames/s. Each y4m frame is
  // the 6 bytes of "FRAME\n" and 64 bytes of picture, 70 in all; the stream header comes on top,
  // hence "at least" and not "equal".
  EXPECT_GE(fs::file_size(P("out.y4m")), 400 * 70u);  // 400 frames of 8x4 4:2:2
  fs::remove(P("out.y4m"));
  EXPECT_EQ(Zmfrc("--help >/dev/null").status, 0);
  EXPECT_EQ(Zmfrc("--version > version.txt").status, 0);
  // rfind with position 0 can match at the very start and nowhere else, so comparing its result
  // with 0 asks whether the text begins with the given words. The same idiom is used for prefixes
  // throughout these tests.
  EXPECT_EQ(ReadText(P("version.txt")).rfind("zmfrc ", 0), 0u);
}

// An uncompressed output that cannot fit in the free space of its disk is refused before
// anything is written: a sparse raw input of 4 TB.
TEST_F(CommandLine, AnOutputLargerThanTheFreeSpaceIsRefused) {
  std::error_code ec;
  const fs::space_info space = fs::space(dir_, ec);
  // The refusal depends on the machine: with more than 4 TB free the output would fit and the
  // program would be right to start writing it. An error from fs::space skips the test too, since
  // the free space is then unknown.
  if (ec || space.available > (4ull << 40)) GTEST_SKIP() << "more than 4 TB free";
  { std::ofstream touch(P("huge.raw")); }
  // Growing an empty file by resize_file sets its length without writing data where the file
  // system has sparse files, so the input takes next to no room. A file system or limit that
  // refuses such a length reports it in ec, and the test is skipped.
  fs::resize_file(P("huge.raw"), 4ull << 40, ec);
  if (ec) GTEST_SKIP() << "no sparse file of 4 TB here";
  const Result r = Zmfrc("huge.raw out.raw --size 64x48 --pix-fmt yuy2 --rate 25 --fps 25");
  EXPECT_EQ(r.status, 2);
  // A 64x48 yuy2 frame is 64 x 48 x 2 = 6144 bytes, and 4398046511104 / 6144 leaves 715827882
  // whole frames. The rate stays at 25, so as many come out, about 4398.0 GB in decimal units. The
  // free space differs between machines, so the message is checked in two parts around that
  // figure.
  EXPECT_EQ(r.err.rfind("zmfrc: out.raw: the output would take about 4398.0 GB (715827882 "
                        "frames of 64x48 yuy2), more than the ",
                        0),
            0u)
      << r.err;
  EXPECT_NE(r.err.find(" free on its disk: nothing was written; give --force to convert "
                       "anyway\n"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(P("out.raw")));
}

// Every file a run writes is checked against every file it reads or writes, by identity, before
// anything is written: a clash is one line and status 2, and every file stays as it was.
TEST_F(CommandLine, FilesThatAreOneFileAreRefusedBeforeAnyWork) {
  const std::string clip =
      std::string("YUV4MPEG2 W8 H4 F25:1 C422\n") + "FRAME\n" + std::string(64, '\x80');
  { std::ofstream(P("victim.y4m"), std::ios::binary) << clip; }
  // The folder and the link to it give one place two names. The case with d/t.tc and dlink/t.tc
  // names a file that does not exist yet, so the clash cannot be found by looking at the file
  // itself; it has to come from the folder and the name in it.
  fs::create_directory(P("d"));
  fs::create_directory_symlink("d", P("dlink"));
  // A relative link target is resolved from the folder holding the link, so "victim.y4m" means the
  // clip beside it wherever the test process was started. The hard link made next has no target to
  // follow: it is told by identity alone.
  fs::create_symlink("victim.y4m", P("link.y4m"));
  fs::create_hard_link(P("victim.y4m"), P("hard.y4m"));
  // The target o.y4m is written right after this link, so when the program runs the link leads to
  // an existing file holding "old". That text is what the loop looks for to prove that nothing was
  // written through the link.
  fs::create_symlink("o.y4m", P("dangling.tc"));
  { std::ofstream(P("o.y4m")) << "old"; }
  // The pairs cover the ways two names meet: a leading ./, an absolute path, a detour through
  // "..", a symbolic link, a hard link, a linked folder and standard output named twice. The
  // message quotes each path as it was typed, not in a resolved form.
  const std::pair<std::string, std::string> cases[] = {
      {"victim.y4m out.y4m --fps 24 --stats ./victim.y4m",
       "--stats ./victim.y4m is the same file as the input victim.y4m"},
      {"victim.y4m out.y4m --fps 24 --timecodes " + Q("victim.y4m"),
       "--timecodes " + P("victim.y4m").string() + " is the same file as the input victim.y4m"},
      {"victim.y4m o.y4m --fps 24 --timecodes ./o.y4m",
       "--timecodes ./o.y4m is the same file as the output o.y4m"},
      {"victim.y4m out.y4m --fps 24 --timecodes t.tc --stats ./t.tc",
       "--stats ./t.tc is the same file as --timecodes t.tc"},
      {"victim.y4m victim.y4m --fps 24",
       "the output victim.y4m is the same file as the input victim.y4m"},
      {"victim.y4m d/../victim.y4m --fps 24",
       "the output d/../victim.y4m is the same file as the input victim.y4m"},
      {"victim.y4m link.y4m --fps 24",
       "the output link.y4m is the same file as the input victim.y4m"},
      {"victim.y4m hard.y4m --fps 24",
       "the output hard.y4m is the same file as the input victim.y4m"},
      {"victim.y4m out.y4m --fps 24 --timecodes d/t.tc --stats dlink/t.tc",
       "--stats dlink/t.tc is the same file as --timecodes d/t.tc"},
      {"victim.y4m o2.y4m --fps 24 --timecodes dangling.tc --stats o.y4m --quiet",
       "--stats o.y4m is the same file as --timecodes dangling.tc"},
      {"victim.y4m - --output-format y4m --fps 24 --stats -",
       "--stats and the output both go to standard output"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(args);
    std::set<std::string> before;
    // The folder is listed before and after the run, so a stray output, statistics or temporary
    // file shows up whatever its name is. The listing must come before Zmfrc(), as the shell
    // creates stdout.txt for the redirection.
    for (const auto& e : fs::directory_iterator(dir_)) before.insert(e.path().filename().string());
    const Result r = Zmfrc(args + " > stdout.txt");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "zmfrc: " + message + "; nothing was written\n");
    EXPECT_EQ(ReadText(P("stdout.txt")), "");
    // stdout.txt comes from the shell and not from the program, so it is removed before the second
    // listing; left in place, it would make the two sets differ in each case.
    fs::remove(P("stdout.txt"));
    std::set<std::string> after;
    for (const auto& e : fs::directory_iterator(dir_)) after.insert(e.path().filename().string());
    EXPECT_EQ(after, before);
    EXPECT_EQ(ReadText(P("victim.y4m")), clip);
    EXPECT_EQ(ReadText(P("o.y4m")), "old");
  }
  // Devices are not files to lose, and standard input is not standard output.
  EXPECT_EQ(
      Zmfrc("victim.y4m out.y4m --fps 24 --stats /dev/null --timecodes /dev/null --quiet").status,
      0);
  EXPECT_EQ(
      Zmfrc("- - --input-format y4m --output-format y4m --fps 24 --quiet < victim.y4m > /dev/null")
          .status,
      0);
}

// Standard output without --output-format is of the input's container, from standard input
// as from a file.
TEST_F(CommandLine, StandardOutputTakesTheInputsContainer) {
  std::string clip = "YUV4MPEG2 W8 H4 F25:1 C422\n";
  // Each frame is one flat value (0, 16, 32, 48), so no two frames are alike and a frame taken
  // from the wrong place changes the output bytes.
  for (int n = 0; n < 4; ++n) clip += "FRAME\n" + std::string(64, static_cast<char>(16 * n));
  { std::ofstream(P("in.y4m"), std::ios::binary) << clip; }
  // The AVI input is made by the program itself at an unchanged 25 frames/s, so this test runs on
  // machines without FFmpeg.
  ASSERT_EQ(Zmfrc("in.y4m in.avi --fps 25 --quiet").status, 0);
  const std::pair<const char*, const char*> cases[] = {
      {"- - --fps 24 --quiet < in.y4m", "YUV4MPEG2 W8 H4 F24:1"},
      {"in.avi - --fps 24 --quiet", "RIFF"},
  };
  for (const auto& [args, start] : cases) {
    SCOPED_TRACE(args);
    const Result r = Zmfrc(std::string(args) + " > out.bin");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadText(P("out.bin")).rfind(start, 0), 0u);
  }
}

// An AVI from a named pipe is copied to a temporary file first, as from standard input (its
// index lies at its end), and converted as the file itself is.
TEST_F(CommandLine, AviFromANamedPipeIsConverted) {
  std::string clip = "YUV4MPEG2 W8 H4 F25:1 C422\n";
  for (int n = 0; n < 4; ++n) clip += "FRAME\n" + std::string(64, static_cast<char>(16 * n));
  { std::ofstream(P("in.y4m"), std::ios::binary) << clip; }
  ASSERT_EQ(Zmfrc("in.y4m in.avi --fps 25 --quiet").status, 0);
  ASSERT_EQ(Zmfrc("in.avi direct.y4m --fps 24 --quiet").status, 0);
  // A named pipe cannot be sought in and has no length, yet it has a path with an .avi ending, so
  // the program meets it as an ordinary input argument and not as "-".
  ASSERT_EQ(Shell("mkfifo pipe.avi").status, 0);
  // Opening a pipe for writing waits until a reader opens it, so cat must run in the background or
  // the shell would never get to the converter. The status returned is then that of the converter,
  // the last command in the foreground.
  const Result r = Shell("cat " + Q("in.avi") + " > " + Q("pipe.avi") + " & '" + ZMFRC_PATH + "' " +
                         Q("pipe.avi") + " " + Q("piped.y4m") + " --fps 24 --quiet");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadText(P("piped.y4m")), ReadText(P("direct.y4m")));
}

// A writable file in a folder that cannot take the temporary file: the message says why and
// names --in-place, which writes into the file itself (the same file, not one renamed over it).
TEST_F(CommandLine, InPlaceWritesIntoTheFileItself) {
  std::string clip = "YUV4MPEG2 W8 H4 F25:1 C422\n";
  for (int n = 0; n < 4; ++n) clip += "FRAME\n" + std::string(64, static_cast<char>(16 * n));
  { std::ofstream(P("in.y4m"), std::ios::binary) << clip; }
  fs::create_directory(P("ro"));
  { std::ofstream(P("ro/out.y4m")) << "old"; }
  // The inode number is noted before the runs. It stays the same when a file is written into and
  // changes when another file is renamed over it, which is how the end of the test tells the two
  // ways apart.
  struct stat before {};
  ASSERT_EQ(stat(P("ro/out.y4m").c_str(), &before), 0);
  // Without write permission on the folder no file can be created or renamed in it, while
  // ro/out.y4m itself can still be opened for writing. That is the one situation in which the two
  // ways of writing give different results.
  fs::permissions(P("ro"), fs::perms::owner_read | fs::perms::owner_exec);
  // The refusal can be tested only where the permissions bind this user; access() asks that
  // directly. The run with --in-place below is made in both situations, since it must work in
  // both.
  if (access(P("ro").c_str(), W_OK) != 0) {  // not for root, who writes any folder
    const Result r = Zmfrc("in.y4m ro/out.y4m --fps 24");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "zmfrc: ro/out.y4m: the folder ro cannot be written (permission denied), so the "
              "temporary file the output is first written to cannot be made beside it; "
              "--in-place writes into the file itself\n");
    EXPECT_EQ(ReadText(P("ro/out.y4m")), "old");
  }
  const Result r = Zmfrc("in.y4m ro/out.y4m --fps 24 --in-place --quiet");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadText(P("ro/out.y4m")).rfind("YUV4MPEG2 W8 H4 F24:1", 0), 0u);
  struct stat after {};
  ASSERT_EQ(stat(P("ro/out.y4m").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  // The folder gets its write permission back because files cannot be deleted from a folder that
  // is not writable, which would hinder clearing up after the test.
  fs::permissions(P("ro"), fs::perms::owner_all);
}

// The container carries the rate that was asked for, reduced, and the timecodes lie on its grid.
TEST_F(CommandLine, TheOutputCarriesTheRateAskedFor) {
  std::string clip = "YUV4MPEG2 W8 H4 F25:1 C422\n";
  for (int n = 0; n < 10; ++n) clip += "FRAME\n" + std::string(64, static_cast<char>(16 * n));
  { std::ofstream(P("in.y4m"), std::ios::binary) << clip; }
  struct Case {
    const char* fps;
    const char* y4mRate;
    uint32_t aviRate, aviScale;
    const char* secondTimecode;
  };
  // A decimal rate is kept as the fraction it spells: 23.976 is 23976/1000, reduced by 8 to
  // 2997/125, and is not turned into 24000/1001. The second timecode is one frame period in
  // milliseconds: 1001/24000 s gives 41.708, 1/24 s gives 41.667, and 1/50 s is written as 20
  // without trailing zeros.
  const Case cases[] = {
      {"--fps 24000/1001", "F24000:1001", 24000, 1001, "41.708"},
      {"--fps=24000:1001", "F24000:1001", 24000, 1001, "41.708"},
      {"--fps 24", "F24:1", 24, 1, "41.667"},
      {"--fps 23.976", "F2997:125", 2997, 125, "41.708"},
      {"--fps 48/2", "F24:1", 24, 1, "41.667"},
      {"--fps 50", "F50:1", 50, 1, "20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fps);
    ASSERT_EQ(Zmfrc(std::string("in.y4m out.y4m --quiet --timecodes tc.txt ") + c.fps).status, 0);
    const std::string y4m = ReadText(P("out.y4m"));
    const std::string header = y4m.substr(0, y4m.find('\n'));
    // Spaces are put around the header and the rate so that a whole field has to match. Without
    // them F24:1 would also be found at the start of a longer field such as F24:1001, and a rate
    // that ends the header would need a case of its own.
    EXPECT_NE((" " + header + " ").find(std::string(" ") + c.y4mRate + " "), std::string::npos)
        << header;
    std::istringstream timecodes(ReadText(P("tc.txt")));
    std::string line;
    // The first line of the file is its format heading and the second is the timecode of frame 0,
    // so after three reads the variable holds the timecode of frame 1.
    for (int i = 0; i < 3; ++i) std::getline(timecodes, line);
    EXPECT_EQ(line, c.secondTimecode);

    ASSERT_EQ(Zmfrc(std::string("in.y4m out.avi --quiet ") + c.fps).status, 0);
    const std::string avi = ReadText(P("out.avi"));
    // The first "strh" in the file is the header of the first stream, here the video, as the input
    // has no sound. The chunk name and its size take 8 bytes, and the fields before dwScale take
    // 20 more, which gives the offsets used below.
    const size_t strh = avi.find("strh");
    ASSERT_NE(strh, std::string::npos);
    auto dword = [&](size_t at) {
      uint32_t v = 0;
      // AVI numbers are little-endian, so the bytes are gathered from the highest down. The cast
      // to uint8_t comes before the OR because a plain char may be signed, and a byte of 0x80 or
      // more would then set the upper bits of v.
      for (int b = 3; b >= 0; --b)
        v = v << 8 | static_cast<uint8_t>(avi[at + static_cast<size_t>(b)]);
      return v;
    };
    EXPECT_EQ(dword(strh + 8 + 20), c.aviScale);  // dwScale, then dwRate
    EXPECT_EQ(dword(strh + 8 + 24), c.aviRate);
  }
}

// An AVI's audio into an AVI output: every audio stream copied, interleaved with the converted
// video, sample for sample, and the video keeps its duration, so they stay in sync.
TEST_F(CommandLine, AudioIsCopiedIntoAvi) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  struct Case {
    const char* name;
    const char* audio;  // FFmpeg's inputs and encoding of the audio streams
    const char* fps;
    int streams;
  };
  const Case cases[] = {
      {"PCM 48 kHz, 25 to 24", "-f lavfi -i sine=r=48000:d=2 -map 0:v -map 1:a -c:a pcm_s16le",
       "24", 1},
      {"two tracks, 25 to 60000/1001",
       "-f lavfi -i sine=r=44100:d=2 -f lavfi -i sine=r=8000:f=300:d=2 -map 0:v -map 1:a -map 2:a "
       "-c:a pcm_s16le",
       "60000/1001", 2},
      {"MP3, 25 to 30", "-f lavfi -i sine=r=44100:d=2 -map 0:v -map 1:a -c:a libmp3lame", "30", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Shell(std::string("ffmpeg -nostdin -y -f lavfi -i testsrc2=s=32x16:r=25:d=2 ") +
                    c.audio + " -c:v rawvideo -pix_fmt yuyv422 in.avi")
                  .status,
              0);
    const Result r = Zmfrc(std::string("in.avi out.avi --quiet --fps ") + c.fps);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Decoding the whole file to the null output makes FFmpeg read the index and the packets of
    // all streams it selects. Some damage is reported without a failing status, so standard error
    // must be empty as well.
    const Result check = Shell("ffmpeg -nostdin -v error -i out.avi -f null -");
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.err, "");
    for (int s = 0; s < c.streams; ++s) {
      SCOPED_TRACE(s);
      // Copying a stream with "-f data" strips the container and leaves the bare audio bytes. The
      // two files can then be compared directly although the chunks are interleaved differently
      // around video of another rate.
      const std::string map = " -map 0:a:" + std::to_string(s) + " -c copy -f data ";
      ASSERT_EQ(Shell("ffmpeg -nostdin -y -i in.avi" + map + "a.bin").status, 0);
      ASSERT_EQ(Shell("ffmpeg -nostdin -y -i out.avi" + map + "b.bin").status, 0);
      // Two empty files would be equal as well; the size check makes sure there was audio to
      // compare.
      EXPECT_GT(ReadText(P("a.bin")).size(), 1000u);
      EXPECT_EQ(ReadText(P("b.bin")), ReadText(P("a.bin")));
    }
    const std::string probe =
        "ffprobe -v error -select_streams v:0 -show_entries stream=duration -of csv=p=0 ";
    // The length may be off by a fraction of a frame, since the output has whole frames: 120
    // frames at 60000/1001 last 2.002 s. The tolerance of 0.05 s allows for that and still catches
    // a video that was sped up or slowed down with its rate.
    EXPECT_NEAR(std::atof(Output(probe + "out.avi").c_str()), 2.0, 0.05);
  }
}

// An AVI's audio is not lost without a word: each output that leaves it out says so on one line.
TEST_F(CommandLine, AudioLeftOutIsNamed) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  ASSERT_EQ(
      Shell("ffmpeg -nostdin -y -f lavfi -i testsrc2=s=32x16:r=25 -f lavfi -i sine=r=48000 -t 1 "
            "-c:v rawvideo -pix_fmt yuyv422 -c:a pcm_s16le sound.avi")
          .status,
      0);
  ASSERT_EQ(Shell("ffmpeg -nostdin -y -f lavfi -i testsrc2=s=32x16:r=25 -t 1 -c:v rawvideo "
                  "-pix_fmt yuyv422 "
                  "silent.avi")
                .status,
            0);
  // The video is stream 0 of the file, so the sound is stream 1. The runs below pass --quiet and
  // still expect this note: the option does not silence the loss of a stream.
  const std::string left = "zmfrc: note: sound.avi: audio stream 1 (pcm) is left out: ";
  const std::pair<std::string, std::string> cases[] = {
      {"sound.avi out.y4m", left + "the output holds video only\n"},
      {"sound.avi out.raw", left + "the output holds video only\n"},
      {"sound.avi out.avi", ""},  // copied (AudioIsCopiedIntoAvi)
      {"silent.avi out.y4m", ""},
  };
  for (const auto& [args, err] : cases) {
    SCOPED_TRACE(args);
    const Result r = Zmfrc(args + " --fps 24 --quiet");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, err);
  }
}

// Standard input without --input-format is told by its first bytes, through a pipe or a file.
TEST_F(CommandLine, StandardInputIsToldByItsFirstBytes) {
  // The header carries "It", top field first, so the test can also follow what becomes of the
  // field order when the same frames come by way of an AVI.
  std::string clip = "YUV4MPEG2 W8 H4 F30000:1001 It C422\n";
  for (int n = 0; n < 10; ++n) clip += "FRAME\n" + std::string(64, static_cast<char>(16 * n));
  { std::ofstream(P("in.y4m"), std::ios::binary) << clip; }
  ASSERT_EQ(Zmfrc("in.y4m in.avi --fps 30000/1001 --quiet").status, 0);
  // This run from a named file is the reference. The four command lines below must give its
  // statistics and its frames, whichever container or kind of standard input they use.
  ASSERT_EQ(Zmfrc("in.y4m file.y4m --fps 24000/1001 --quiet --stats file.json").status, 0);
  const std::string lines[] = {
      "cat in.y4m | " + std::string("'") + ZMFRC_PATH +
          "' - out.y4m --fps 24000/1001 --quiet --stats out.json",
      std::string("'") + ZMFRC_PATH +
          "' - out.y4m --fps 24000/1001 --quiet --stats out.json < in.y4m",
      "cat in.avi | " + std::string("'") + ZMFRC_PATH +
          "' - out.y4m --fps 24000/1001 --quiet --stats out.json",
      "cat in.avi | " + std::string("'") + ZMFRC_PATH +
          "' - out.y4m --fps 24000/1001 --quiet --stats out.json --field-order tff",
  };
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    const Result r = Shell(line);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadText(P("out.json")), ReadText(P("file.json")));
    const std::string out = ReadText(P("out.y4m")), file = ReadText(P("file.y4m"));
    // The AVI carries no field order, so its y4m says progressive unless told otherwise.
    const bool tagged =
        line.find("in.y4m") != std::string::npos || line.find("--field-order") != std::string::npos;
    // The headers differ in the field order tag when the AVI is read without --field-order, so the
    // comparison starts at the first line break, where the frames begin. The tag is then checked
    // apart.
    EXPECT_EQ(out.substr(out.find('\n')), file.substr(file.find('\n')));
    EXPECT_NE(out.substr(0, out.find('\n')).find(tagged ? " It " : " Ip "), std::string::npos);
  }
  // For "-" the container is unknown until its first bytes have been read, so this contradiction
  // cannot be settled from the words of the command line alone. It must still end with status 2,
  // like a wrong command line.
  const Result y4mOrder =
      Shell("cat in.y4m | '" + std::string(ZMFRC_PATH) + "' - out.y4m --fps 24 --field-order bff");
  EXPECT_EQ(y4mOrder.status, 2);
  EXPECT_EQ(y4mOrder.err,
            "zmfrc: --field-order is for AVI and raw input; standard input gives its own\n");
  const Result unknown =
      Shell("echo 'not a video' | '" + std::string(ZMFRC_PATH) + "' - out.y4m --fps 24");
  EXPECT_NE(unknown.status, 0);
  EXPECT_EQ(unknown.err.rfind("zmfrc: standard input: ", 0), 0u) << unknown.err;
  // Counting the line breaks holds the error to one line without fixing its wording, of which the
  // test checks just the start.
  EXPECT_EQ(std::count(unknown.err.begin(), unknown.err.end(), '\n'), 1);
}

// Compares runs through standard streams with the same runs on named files, byte by byte. The
// first piped run leaves out --quiet on purpose: its summary must go to standard error, or it
// would be mixed into the video on standard output.
TEST_F(CommandLine, StandardInputAndOutput) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  ASSERT_EQ(
      Shell(
          "ffmpeg -nostdin -f lavfi -i testsrc2=s=32x16:r=25 -frames:v 10 -pix_fmt yuv422p in.y4m")
          .status,
      0);
  // y4m through a pipe both ways; AVI in and out through temporary files.
  const Result piped =
      Zmfrc("- - --input-format y4m --output-format y4m --fps 15 < in.y4m > piped.y4m");
  EXPECT_EQ(piped.status, 0) << piped.err;
  const Result file = Zmfrc("in.y4m file.y4m --fps 15 --quiet");
  EXPECT_EQ(file.status, 0) << file.err;
  EXPECT_EQ(file.err, "");
  EXPECT_EQ(ReadText(P("piped.y4m")), ReadText(P("file.y4m")));
  // Ten frames at 25 frames/s last 0.4 s, which holds 6 frames at 15 frames/s. Four are therefore
  // dropped and none is repeated.
  EXPECT_NE(piped.err.find("zmfrc: 10 frames in, 6 out, 0 repeated, 4 dropped in "),
            std::string::npos)
      << piped.err;

  // Statistics to standard output: the same as to a file, and nothing when the run fails.
  ASSERT_EQ(Zmfrc("in.y4m out.y4m --fps 15 --stats file.json --quiet").status, 0);
  ASSERT_EQ(Zmfrc("in.y4m out.y4m --fps 15 --stats - --quiet > piped.json").status, 0);
  EXPECT_EQ(ReadText(P("piped.json")), ReadText(P("file.json")));
  // On Linux /dev/full accepts being opened and fails each write as if the disk were full, so the
  // error comes after the conversion has begun. The path has no ending to tell a container by,
  // hence --output-format.
  const Result failed =
      Zmfrc("in.y4m /dev/full --output-format y4m --stats - --quiet > failed.json");
  EXPECT_NE(failed.status, 0);
  EXPECT_EQ(ReadText(P("failed.json")), "");

  ASSERT_EQ(Zmfrc("in.y4m in.avi --fps 25 --quiet").status, 0);
  const Result avi =
      Zmfrc("- - --input-format avi --output-format avi --fps 15 --quiet < in.avi > piped.avi");
  EXPECT_EQ(avi.status, 0) << avi.err;
  ASSERT_EQ(Zmfrc("in.avi file.avi --fps 15 --quiet").status, 0);
  EXPECT_EQ(ReadText(P("piped.avi")), ReadText(P("file.avi")));
}

// At the end of the stream the last frame fills the slots up to its end, as FFmpeg's fps filter
// does: both give the same number of frames for the same real file.
TEST_F(CommandLine, EndOfStreamCountsMatchFfmpegFps) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  struct Case {
    const char* source;  // testsrc2 rate and frame count
    const char* file;
    const char* fps;
    int frames;  // what both give
  };
  // The frame counts follow from the duration: 101 frames at 25 frames/s last 4.04 s, or 96.96
  // periods at 24, giving 97 frames; 300 frames at 30000/1001 last 10.01 s, giving 240 at
  // 24000/1001. The rates 23.976 and 59.94 fall just short of 240 and 600 periods and must still
  // fill the last slot.
  const Case cases[] = {
      {"r=30000/1001 -frames:v 300", "ntsc.y4m", "24000/1001", 240},
      {"r=30000/1001 -frames:v 300", "ntsc.y4m", "60000/1001", 600},
      {"r=30000/1001 -frames:v 300", "ntsc.avi", "23.976", 240},
      {"r=30000/1001 -frames:v 300", "ntsc.avi", "59.94", 600},
      {"r=25 -frames:v 101", "pal.y4m", "24", 97},
      {"r=24 -frames:v 48", "film.y4m", "25", 50},
  };
  // Has ffprobe decode the file and count what it gets, so the number does not rest on a frame
  // count written in a header.
  auto count = [&](const std::string& file) {
    return std::atoi(Output("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                            "stream=nb_read_frames "
                            "-of csv=p=0 " +
                            file)
                         .c_str());
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " to " + c.fps);
    const std::string codec = fs::path(c.file).extension() == ".avi"
                                  ? " -c:v rawvideo -pix_fmt yuyv422 "
                                  : " -pix_fmt yuv422p ";
    // -y is needed because several cases make the same input file again; with -nostdin FFmpeg
    // cannot ask and would stop at the existing file.
    ASSERT_EQ(Shell(std::string("ffmpeg -nostdin -y -f lavfi -i testsrc2=s=32x16:") + c.source +
                    codec + c.file)
                  .status,
              0);
    ASSERT_EQ(Zmfrc(std::string(c.file) + " ours.y4m --quiet --fps " + c.fps).status, 0);
    ASSERT_EQ(Shell(std::string("ffmpeg -nostdin -y -i ") + c.file + " -vf fps=" + c.fps +
                    " -pix_fmt yuv422p theirs.y4m")
                  .status,
              0);
    EXPECT_EQ(count("ours.y4m"), c.frames);
    EXPECT_EQ(count("theirs.y4m"), c.frames);
  }
}

// Frame n of the source is decoded and compared with output frame k of the stats.
TEST_F(CommandLine, FfmpegReadsWhatWeWriteWithTheFramesTheStatsName) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  struct Case {
    const char* encode;
    const char* in;
    const char* out;
    const char* pixFmt;
  };
  // The tag or chroma option selects how the pixels are stored in the input, and pixFmt is what
  // FFmpeg must report for the output. Cases with the same pixFmt, such as IYUV and YV12, differ
  // in their plane order in the file.
  const Case cases[] = {
      {"-c:v rawvideo -pix_fmt yuyv422 -vtag YUY2", "yuy2.avi", "yuy2-out.avi", "yuyv422"},
      {"-c:v rawvideo -pix_fmt bgra", "rgb.avi", "rgb-out.avi", "bgra"},
      {"-strict -1 -pix_fmt yuv420p10le", "p010.y4m", "p010-out.y4m", "yuv420p10le"},
      {"-strict -1 -pix_fmt yuv422p10le", "y210.y4m", "y210-out.y4m", "yuv422p10le"},
      // The decoder formats, which the command switches on in the converter.
      {"-pix_fmt yuv420p", "i420.y4m", "i420-out.y4m", "yuv420p"},
      {"-pix_fmt yuv420p -chroma_sample_location left", "mpeg2.y4m", "mpeg2-out.y4m", "yuv420p"},
      {"-c:v rawvideo -pix_fmt yuv420p", "i420.avi", "i420-out.avi", "yuv420p"},
      {"-c:v rawvideo -pix_fmt yuv420p -vtag IYUV", "iyuv.avi", "iyuv-out.avi", "yuv420p"},
      {"-c:v rawvideo -pix_fmt yuv420p -vtag YV12", "yv12.avi", "yv12-out.avi", "yuv420p"},
      {"-c:v rawvideo -pix_fmt nv12", "nv12.avi", "nv12-out.avi", "nv12"},
      {"-c:v rawvideo -pix_fmt uyvy422 -vtag UYVY", "uyvy.avi", "uyvy-out.avi", "uyvy422"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    ASSERT_EQ(Shell(std::string(
                        "ffmpeg -nostdin -f lavfi -i testsrc2=s=32x16:r=30000/1001 -frames:v 20 ") +
                    c.encode + " " + c.in)
                  .status,
              0);
    const Result r = Zmfrc(std::string(c.in) + " " + c.out +
                           " --fps 23.97 --stats stats.json --timecodes tc.txt --quiet");
    ASSERT_EQ(r.status, 0) << r.err;
    // The output is probed before its frames are compared, so a wrong size, format or rate shows
    // as one readable line. The rate must be 2397/100, the exact value of 23.97.
    std::istringstream probe([&] {
      Shell(std::string("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                        "stream=width,height,pix_fmt,r_frame_rate,nb_read_frames -of csv=p=0 ") +
            c.out + " > probe.txt");
      return ReadText(P("probe.txt"));
    }());
    std::string line;
    std::getline(probe, line);
    // Stats: the sources in order.
    const std::vector<int> sources = StatsSources(ReadText(P("stats.json")));
    EXPECT_EQ(line,
              "32,16," + std::string(c.pixFmt) + ",2397/100," + std::to_string(sources.size()));
    // Source and output are both unpacked to bare frames in the same pixel format, so equal
    // pictures have equal bytes and a frame can be found by multiplying its index by the frame
    // size.
    ASSERT_EQ(Shell(std::string("ffmpeg -nostdin -i ") + c.in + " -f rawvideo -pix_fmt " +
                    c.pixFmt + " src.raw")
                  .status,
              0);
    ASSERT_EQ(Shell(std::string("ffmpeg -nostdin -i ") + c.out + " -f rawvideo -pix_fmt " +
                    c.pixFmt + " dst.raw")
                  .status,
              0);
    const std::string src = ReadText(P("src.raw")), dst = ReadText(P("dst.raw"));
    ASSERT_EQ(src.size() % 20, 0u);
    // The source was made with 20 frames, so a twentieth of its size is one frame: a 32x16 yuyv422
    // picture takes 1024 bytes of 20480. The output must then be that size times the number of
    // sources in the statistics.
    const size_t frame = src.size() / 20;
    ASSERT_EQ(dst.size(), frame * sources.size());
    // sources[k] is the input frame that the statistics name for output frame k. The comparison
    // asks for identical bytes, so it checks both that the statistics tell the truth and that the
    // converter passes pictures on unchanged.
    for (size_t k = 0; k < sources.size(); ++k) {
      EXPECT_TRUE(
          dst.compare(k * frame, frame, src, static_cast<size_t>(sources[k]) * frame, frame) == 0)
          << k;
    }
    // One period at 23.97 frames/s is 100/2397 s, or 41.719 ms, and two are 83.438 ms.
    EXPECT_EQ(ReadText(P("tc.txt")).rfind("# timestamp format v2\n0\n41.719\n83.438\n", 0), 0u);
    // The unpacking commands have no -y, so FFmpeg would refuse to replace src.raw and dst.raw in
    // the next case. Removing the other files keeps a case from reading the results of the one
    // before it.
    for (const char* f : {"stats.json", "tc.txt", "probe.txt", "src.raw", "dst.raw"})
      fs::remove(P(f));
  }
}

}  // namespace
