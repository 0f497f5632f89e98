/*
 * Opens a missing path, a directory and an empty file as inputs, and checks that constructing
 * InputMedia throws a MediaError whose text names the problem.
 */
#include "tools/zmfrc/graph/media_files.h"

#include <gtest/gtest.h>

#include "tests/zmfrc/scratch_dir.h"
#include "tools/zmfrc/media/media_error.h"

namespace {

namespace fs = std::filesystem;

using InputMediaTest = ScratchDirTest;

TEST_F(InputMediaTest, MissingDirectoryAndEmptyInputsAreClearErrors) {
  const fs::path& dir = dir_;
  // The directory's name ends in .avi, so it is opened as kAvi like a real clip.
  fs::create_directories(dir / "clip.avi");
  { std::ofstream(dir / "empty.y4m"); }
  const std::pair<std::string, const char*> cases[] = {
      {(dir / "missing.avi").string(), "does not exist"},
      {(dir / "clip.avi").string(), "is a directory"},
      {(dir / "empty.y4m").string(), "y4m header is missing"},
  };
  for (const auto& [path, message] : cases) {
    SCOPED_TRACE(path);
    const Container container =
        fs::path(path).extension() == ".avi" ? Container::kAvi : Container::kY4m;
    try {
      InputMedia media(path, container, VideoFormat{});
      // Reached only when the constructor accepts the input, which would otherwise pass unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const MediaError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
