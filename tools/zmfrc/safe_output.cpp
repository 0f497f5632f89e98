/*
 * Gives a writer one stream, backed either by standard output's buffer or by a temporary file, and
 * makes the result visible only at the end. The constructor picks the backing, stream() returns
 * it, and Commit checks the writes before publishing them. The committed_ flag tells the
 * destructor whether a temporary file is still to be removed.
 */
#include "tools/zmfrc/safe_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <random>

#include "tools/zmfrc/media_error.h"

namespace fs = std::filesystem;

fs::path MakeTemporaryFile(const fs::path& dir, const std::string& stem) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate =
        dir / ("." + stem + ".zmfrc-" + std::to_string(random() % 1000000000u) + ".tmp");
    // O_EXCL makes the existence check and the creation one step, so two processes cannot claim
    // the same name.
    const int fd = open(candidate.string().c_str(), O_CREAT | O_EXCL | O_WRONLY, 0666);
    if (fd >= 0) {
      close(fd);
      return candidate;
    }
    // Only a name already taken is worth another try; other errors would recur.
    if (errno != EEXIST) break;
  }
  throw MediaError("cannot create a temporary file in " + (dir.empty() ? fs::path(".") : dir).string());
}

SafeOutput::SafeOutput(const std::string& target, bool seekable) : target_(target) {
  if (target == "-" && !seekable) {
    standardOutput_ = std::make_unique<std::ostream>(std::cout.rdbuf());
    return;
  }
  const fs::path path = target == "-" ? fs::temp_directory_path() / "stdout" : fs::path(target);
  // Staying in the target's directory keeps the later rename within one file system.
  temporary_ = MakeTemporaryFile(path.parent_path(), path.filename().string());
  file_.open(temporary_, std::ios::binary | std::ios::trunc | std::ios::in | std::ios::out);
  if (!file_) {
    std::error_code ec;
    // The destructor does not run when a constructor throws, so the file is removed here.
    fs::remove(temporary_, ec);
    throw MediaError("cannot open a temporary file beside " + target);
  }
}

SafeOutput::~SafeOutput() {
  if (committed_ || temporary_.empty()) return;
  file_.close();
  std::error_code ec;
  fs::remove(temporary_, ec);
}

std::ostream& SafeOutput::stream() {
  return standardOutput_ ? *standardOutput_ : static_cast<std::ostream&>(file_);
}

void SafeOutput::Commit() {
  if (standardOutput_) {
    standardOutput_->flush();
    if (!*standardOutput_) throw MediaError("cannot write to standard output");
    committed_ = true;
    return;
  }
  file_.flush();
  const bool written = static_cast<bool>(file_);
  file_.close();
  std::error_code ec;
  // Closing can fail too, so both states count before the target is touched.
  if (!written || file_.fail()) {
    fs::remove(temporary_, ec);
    throw MediaError("cannot write " + target_);
  }
  if (target_ == "-") {
    std::ifstream in(temporary_, std::ios::binary);
    std::cout << in.rdbuf();
    std::cout.flush();
    in.close();
    fs::remove(temporary_, ec);
    if (!std::cout) throw MediaError("cannot write to standard output");
  } else {
    fs::rename(temporary_, target_, ec);
    if (ec) {
      fs::remove(temporary_, ec);
      throw MediaError("cannot rename the finished output to " + target_);
    }
  }
  committed_ = true;
}

void CheckOutputIsNotInput(const std::string& input, const std::string& output) {
  if (input == "-" || output == "-") return;
  std::error_code ec;
  // Compares the files themselves, not the spelling of their paths, so links are caught; an output
  // that does not exist yet passes.
  if (fs::exists(output, ec) && fs::equivalent(input, output, ec)) {
    throw MediaError("the output is the input file; the input is never written");
  }
}
