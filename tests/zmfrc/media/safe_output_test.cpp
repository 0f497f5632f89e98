// Output that appears only when complete.
#include "tools/zmfrc/media/safe_output.h"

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

}  // namespace
