// Output that appears only when complete.
#include "tools/zmfrc/media/safe_output.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/zmfrc/scratch_dir.h"
#include "tools/zmfrc/media/media_error.h"

namespace {

namespace fs = std::filesystem;

using SafeOutputTest = ScratchDirTest;

TEST_F(SafeOutputTest, CommitReplacesTheTargetAndAFailedRunLeavesItAlone) {
  const fs::path target = dir_ / "out.avi";
  { std::ofstream(target) << "old"; }
  {
    SafeOutput out(target.string(), true);
    // Lying in the target's own directory keeps the temporary on the same filesystem, as a
    // replacing rename needs.
    EXPECT_EQ(out.temporary().parent_path(), dir_);
    out.stream() << "half";
    // The old target and the temporary exist side by side until the scope ends.
    EXPECT_EQ(Entries(), 2u);
  }  // no Commit: a failed run
  EXPECT_EQ(Entries(), 1u);
  EXPECT_EQ(ReadText(target), "old");
  {
    SafeOutput out(target.string(), true);
    out.stream() << "new";
    // Without this call the destructor would discard the new content, as in the block above.
    out.Commit();
  }
  EXPECT_EQ(Entries(), 1u);
  EXPECT_EQ(ReadText(target), "new");
}

TEST_F(SafeOutputTest, MissingDirectoryIsAnError) {
  EXPECT_THROW(SafeOutput((dir_ / "no" / "out.y4m").string(), false), MediaError);
}

#ifndef _WIN32  // POSIX permissions and processes

// A replaced file keeps its permissions; one the user may not write is refused, as a plain
// open for writing would refuse it, and stays as it was.
TEST_F(SafeOutputTest, AReplacedFileKeepsItsModeAndAReadOnlyOneIsRefused) {
  const fs::path target = dir_ / "out.y4m";
  { std::ofstream(target) << "old"; }
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  {
    SafeOutput out(target.string(), false);
    out.stream() << "new";
    out.Commit();
  }
  EXPECT_EQ(ReadText(target), "new");
  EXPECT_EQ(fs::status(target).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  if (access(target.c_str(), W_OK) == 0) GTEST_SKIP() << "the user writes read-only files (root)";
  try {
    SafeOutput out(target.string(), false);
    ADD_FAILURE() << "a read-only file was taken";
  } catch (const UnusableError& e) {
    EXPECT_EQ(std::string(e.what()),
              "cannot be replaced: permission denied (the file is not writable for this user)");
  }
  EXPECT_EQ(ReadText(target), "new");
  EXPECT_EQ(Entries(), 1u);
}

// A killed run leaves its temporary file; the next run that makes one in the same folder
// removes it when the process named in it no longer runs, and leaves those of live processes
// and files of other names alone.
TEST_F(SafeOutputTest, TemporaryFilesOfProcessesThatNoLongerRunAreRemoved) {
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  std::string name(host);
  for (char& c : name) {
    if (c == '/' || c == '.' || c == '-') c = '_';
  }
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  waitpid(child, nullptr, 0);  // a process id that no longer runs
  const std::string dead = ".out.y4m.zmfrc-" + name + "-" + std::to_string(child) + "-7.tmp";
  const std::string live = ".out.y4m.zmfrc-" + name + "-" + std::to_string(getpid()) + "-7.tmp";
  const std::string otherHost = ".out.y4m.zmfrc-elsewhere-" + std::to_string(child) + "-7.tmp";
  for (const std::string& n : {dead, live, otherHost, std::string("keep.tmp")})
    std::ofstream(dir_ / n) << "x";
  {
    SafeOutput out((dir_ / "other.y4m").string(), false);
    EXPECT_FALSE(fs::exists(dir_ / dead));
    EXPECT_TRUE(fs::exists(dir_ / live));
    EXPECT_TRUE(fs::exists(dir_ / otherHost));
    EXPECT_TRUE(fs::exists(dir_ / "keep.tmp"));
  }
}

#endif

}  // namespace
