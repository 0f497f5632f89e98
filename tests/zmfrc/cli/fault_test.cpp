// The zmfrc program under faults, run as a child process: writes that fail (a file size limit,
// /dev/full), places it cannot write, a truncated input, and a run stopped by a signal. Each
// ends with a one-line message naming the file, the target as it was and no temporary file.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/zmfrc/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 64, kHeight = 64, kFrames = 50;
const std::string kY4mHeader = "YUV4MPEG2 W64 H64 F25:1 Ip A1:1 C422\n";
constexpr size_t kY4mFrameBytes = 6 + kWidth * kHeight * 2;  // "FRAME\n" and planar 4:2:2
constexpr auto kBound = std::chrono::seconds(60);

// Y4M 4:2:2 frames, each of its own shade.
std::string Y4mFrames(int first, int count) {
  std::string s;
  for (int n = first; n < first + count; ++n) {
    s += "FRAME\n";
    s.append(kWidth * kHeight, static_cast<char>(16 + n * 4));
    s.append(kWidth * kHeight, static_cast<char>(128 + n));
  }
  return s;
}

struct Child {
  pid_t pid = -1;
  int err = -1;  // read end of its standard error
};

struct Outcome {
  int exitCode = -1;  // -1 when it did not exit normally
  std::string err;
};

class ZmfrcFaults : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    signal(SIGPIPE,
           SIG_IGN);  // a child that ends early makes a write to its pipe fail, not this test
    std::ofstream(dir_ / "in.y4m", std::ios::binary) << kY4mHeader << Y4mFrames(0, kFrames);
  }

  // Starts zmfrc in dir_ with TMPDIR there too, so that every temporary file it makes is seen.
  // stdinFd (when not -1) becomes its standard input; fileLimit (when not 0) its file size limit.
  // stdoutFd (when not -1) its standard output, else /dev/null.
  Child Start(const std::vector<std::string>& args, int stdinFd = -1, rlim_t fileLimit = 0,
              int stdoutFd = -1) {
    int errPipe[2];
    if (pipe(errPipe) != 0) ADD_FAILURE() << "pipe";
    std::vector<std::string> all{ZMFRC_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string dir = dir_.string();
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      setenv("TMPDIR", dir.c_str(), 1);
      if (stdinFd >= 0) dup2(stdinFd, 0);
      const int null = open("/dev/null", O_WRONLY);
      dup2(stdoutFd >= 0 ? stdoutFd : null, 1);
      dup2(errPipe[1], 2);
      if (fileLimit != 0) {
        const rlimit limit{fileLimit, fileLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      signal(SIGINT, SIG_DFL);
      signal(SIGTERM, SIG_DFL);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(errPipe[1]);
    return Child{pid, errPipe[0]};
  }

  // Waits for the child, bounded: killed and reported when it does not end in time.
  static Outcome Finish(const Child& c) {
    Outcome o;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (waitpid(c.pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(c.pid, SIGKILL);
        waitpid(c.pid, &status, 0);
        ADD_FAILURE() << "zmfrc did not end within the bound";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (WIFEXITED(status)) o.exitCode = WEXITSTATUS(status);
    char buffer[4096];
    for (ssize_t n; (n = read(c.err, buffer, sizeof buffer)) > 0;)
      o.err.append(buffer, static_cast<size_t>(n));
    close(c.err);
    return o;
  }

  Outcome Run(const std::vector<std::string>& args, rlim_t fileLimit = 0) {
    return Finish(Start(args, -1, fileLimit));
  }

  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }
  static std::set<std::string> TemporaryFilesIn(const fs::path& dir) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
      const std::string name = e.path().filename().string();
      if (name.find(".zmfrc-") != std::string::npos) names.insert(name);
    }
    return names;
  }
};

// A write that fails, or a place that cannot be written: one line naming the output and the
// system's reason, the target as it was (an old file keeps its contents, a device stays a
// device) and the directory as it was. A write that fails ends the run with status 1; a place
// that cannot be written is found before anything is tried: status 2. Standard output whose
// reader has gone (a pipe closed at its far end, as `| head -c 1000` does) is a failed write in
// every container, through a temporary file or not.
TEST_F(ZmfrcFaults, FailedWritesLeaveTheTargetAndNoTemporaryFile) {
  if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full";
  fs::create_directory(dir_ / "sub");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    rlim_t fileLimit;
    const char* oldTarget;  // a file of old contents at the target first; nullptr for none
    int status;
    std::string message;
    bool closedStandardOutput = false;    // standard output is a pipe with no reader
    const char* standardInput = nullptr;  // a file of dir_ on standard input
  };
  ASSERT_EQ(Run({"in.y4m", "in.avi", "--fps", "25", "--quiet"}).exitCode, 0);
  const std::string gone = ": cannot write: the reader of standard output went away\n";
  std::vector<Case> cases = {
      {"size limit, y4m",
       {"in.y4m", "out.y4m", "--fps", "15", "--quiet"},
       64 * 1024,
       "out.y4m",
       1,
       "zmfrc: out.y4m: cannot write: the file size limit is reached\n"},
      {"size limit, avi with reports",
       {"in.y4m", "out.avi", "--stats", "s.json", "--timecodes", "t.txt", "--fps", "15", "--quiet"},
       64 * 1024,
       "out.avi",
       1,
       "zmfrc: out.avi: cannot write: the file size limit is reached\n"},
      {"size limit, new file",
       {"in.y4m", "new.y4m", "--fps", "15", "--quiet"},
       64 * 1024,
       nullptr,
       1,
       "zmfrc: new.y4m: cannot write: the file size limit is reached\n"},
      {"/dev/full, y4m",
       {"in.y4m", "/dev/full", "--output-format", "y4m", "--fps", "15", "--quiet"},
       0,
       nullptr,
       1,
       "zmfrc: /dev/full: cannot write: no space left on the device\n"},
      {"/dev/full, avi through a temporary file",
       {"in.y4m", "/dev/full", "--output-format", "avi", "--fps", "15", "--quiet"},
       0,
       nullptr,
       1,
       "zmfrc: /dev/full: cannot write: no space left on the device\n"},
      {"size limit, standard input copied to a file",
       {"-", "out.y4m", "--input-format", "avi", "--fps", "15", "--quiet"},
       64 * 1024,
       nullptr,
       1,
       "zmfrc: standard input: cannot be copied to a temporary file in " + dir_.string() +
           ": the file size limit is reached\n",
       false,
       "in.avi"},
      {"parent is a file",
       {"in.y4m", "in.y4m/out.y4m", "--fps", "15", "--quiet"},
       0,
       nullptr,
       2,
       "zmfrc: in.y4m/out.y4m: in.y4m is not a directory\n"},
      {"in /proc",
       {"in.y4m", "/proc/out.y4m", "--fps", "15", "--quiet"},
       0,
       nullptr,
       2,
       "zmfrc: /proc/out.y4m: cannot create a temporary file in /proc: no such file or "
       "directory\n"},
      {"a directory",
       {"in.y4m", "sub", "--output-format", "y4m", "--fps", "15", "--quiet"},
       0,
       nullptr,
       2,
       "zmfrc: sub: is a directory\n"},
  };
  // Standard output closed at its far end, in every container: written as it goes (y4m, raw),
  // copied out of a temporary file (avi, mp4, mov), through FFmpeg's libraries (mp4, mov, mkv).
  std::vector<std::vector<std::string>> closedPipeFormats = {{"y4m"}, {"avi"}, {"raw"}};
#ifdef ZMFRC_WITH_LIBAV
  for (const char* format : {"mp4", "mov", "matroska"})
    closedPipeFormats.push_back({format, "--codec", "mpeg4"});
#endif
  for (const std::vector<std::string>& format : closedPipeFormats) {
    Case c{"closed standard output",
           {"in.y4m", "-", "--fps", "15", "--quiet", "--output-format"},
           0,
           nullptr,
           1,
           "zmfrc: standard output" + gone,
           true};
    c.args.insert(c.args.end(), format.begin(), format.end());
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.args.back());
    if (c.oldTarget) std::ofstream(dir_ / c.oldTarget) << "old";
    const std::set<std::string> before = Names();
    int out[2] = {-1, -1};
    if (c.closedStandardOutput) {
      ASSERT_EQ(pipe(out), 0);
      close(out[0]);
    }
    const int in = c.standardInput ? open((dir_ / c.standardInput).c_str(), O_RDONLY) : -1;
    const Outcome o = Finish(Start(c.args, in, c.fileLimit, out[1]));
    if (out[1] >= 0) close(out[1]);
    if (in >= 0) close(in);
    EXPECT_EQ(o.exitCode, c.status);
    EXPECT_EQ(o.err, c.message);
    EXPECT_EQ(Names(), before);
    if (c.oldTarget) {
      EXPECT_EQ(ReadText(dir_ / c.oldTarget), "old");
      fs::remove(dir_ / c.oldTarget);
    }
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_EQ(TemporaryFilesIn("/dev"), std::set<std::string>());
    EXPECT_TRUE(fs::is_directory(dir_ / "sub") && fs::is_empty(dir_ / "sub"));
  }
}

// A report that cannot be written fails the run, and its message says that the conversion
// itself is whole: the output was renamed into place before the report.
TEST_F(ZmfrcFaults, AReportThatCannotBeWrittenSaysTheOutputWasWritten) {
  if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const char* report : {"--stats", "--timecodes"}) {
    SCOPED_TRACE(report);
    const Outcome o = Run({"in.y4m", "out.y4m", report, "/dev/full", "--fps", "15", "--quiet"});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(
        o.err,
        "zmfrc: /dev/full: cannot write: no space left on the device (out.y4m was written)\n");
    EXPECT_GT(fs::file_size(dir_ / "out.y4m"), 0u);
    fs::remove(dir_ / "out.y4m");
  }
}

// A stream that ends early is converted up to where it ends, with a warning naming the input.
TEST_F(ZmfrcFaults, TruncatedInputsAreConvertedUpToWhereTheyEnd) {
  ASSERT_EQ(Run({"in.y4m", "whole.avi", "--fps", "25", "--quiet"}).exitCode, 0);
  const std::string y4m = ReadText(dir_ / "in.y4m"), avi = ReadText(dir_ / "whole.avi");
  std::ofstream(dir_ / "cut.y4m", std::ios::binary)
      << y4m.substr(0, kY4mHeader.size() + 20 * kY4mFrameBytes + 100);
  std::ofstream(dir_ / "cut.avi", std::ios::binary) << avi.substr(0, avi.size() / 2);
  struct Case {
    const char* input;
    const char* output;
    std::string warning;
    int framesIn;
  };
  const Case cases[] = {
      {"cut.y4m", "out.y4m", "zmfrc: warning: cut.y4m: the stream ends inside frame 20\n", 20},
      {"cut.avi", "out.avi",
       "zmfrc: warning: cut.avi: the stream ends after 24 of the 50 frames its header announces\n",
       24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const Outcome o = Run({c.input, c.output, "--fps", "25", "--stats", "stats.json", "--quiet"});
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.err, c.warning);
    EXPECT_TRUE(fs::file_size(dir_ / c.output) > 0);
    EXPECT_NE(
        ReadText(dir_ / "stats.json").find("\"frames_in\": " + std::to_string(c.framesIn) + ","),
        std::string::npos);
    EXPECT_EQ(TemporaryFilesIn(dir_), std::set<std::string>());
  }
}

// A signal while the output is being written, or while standard input is copied to a file:
// the temporary files go, the old target stays, one line names the output, and the exit status
// is 128 plus the signal. The input comes through a pipe that the test holds open, so the run
// is mid-stream whenever the signal comes.
TEST_F(ZmfrcFaults, AnInterruptedRunLeavesNoTemporaryFile) {
  ASSERT_EQ(Run({"in.y4m", "in.avi", "--fps", "25", "--quiet"}).exitCode, 0);
  const std::string avi = ReadText(dir_ / "in.avi");
  fs::remove(dir_ / "in.y4m");
  fs::remove(dir_ / "in.avi");
  struct Case {
    int signal;
    std::vector<std::string> args;
    const char* target;
    std::string input;    // what the pipe carries before the signal
    std::string writing;  // the temporary file that has bytes once the run is under way
    std::string message;
  };
  // Fewer bytes than a pipe holds, so that the write never waits on the child.
  const std::string y4m = kY4mHeader + Y4mFrames(0, 6);
  const Case cases[] = {
      {SIGINT,
       {"-", "out.y4m", "--input-format", "y4m", "--fps", "15", "--quiet"},
       "out.y4m",
       y4m,
       ".out.y4m.zmfrc-",
       "zmfrc: out.y4m: interrupted; not written\n"},
      {SIGTERM,
       {"-", "out.avi", "--input-format", "y4m", "--stats", "s.json", "--timecodes", "t.txt",
        "--fps", "15", "--quiet"},
       "out.avi",
       y4m,
       ".out.avi.zmfrc-",
       "zmfrc: out.avi: interrupted; not written\n"},
      {SIGQUIT,
       {"-", "out.y4m", "--input-format", "y4m", "--fps", "15", "--quiet"},
       "out.y4m",
       y4m,
       ".out.y4m.zmfrc-",
       "zmfrc: out.y4m: interrupted; not written\n"},
      {SIGINT,
       {"-", "out.y4m", "--input-format", "avi", "--fps", "15", "--quiet"},
       "out.y4m",
       avi.substr(0, 40000),
       ".stdin.avi.zmfrc-",
       "zmfrc: interrupted\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.writing);
    std::ofstream(dir_ / c.target) << "old";
    const std::set<std::string> before = Names();
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    const Child child = Start(c.args, in[0]);
    close(in[0]);
    ASSERT_EQ(write(in[1], c.input.data(), c.input.size()), static_cast<ssize_t>(c.input.size()));

    bool writing = false;
    for (const auto deadline = std::chrono::steady_clock::now() + kBound;
         !writing && std::chrono::steady_clock::now() < deadline;) {
      for (const std::string& name : TemporaryFilesIn(dir_)) {
        std::error_code ec;
        writing = writing || (name.rfind(c.writing, 0) == 0 && fs::file_size(dir_ / name, ec) > 0);
      }
      if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(writing) << "no temporary file with bytes appeared";
    kill(child.pid, c.signal);
    const Outcome o = Finish(child);
    close(in[1]);
    EXPECT_EQ(o.exitCode, 128 + c.signal);
    EXPECT_EQ(o.err, c.message);
    EXPECT_EQ(ReadText(dir_ / c.target), "old");
    EXPECT_EQ(Names(), before);
    fs::remove(dir_ / c.target);
  }
}

}  // namespace
