/*
 * Writes output to a hidden temporary file and moves it onto the target at the end, or writes
 * straight to devices, pipes and standard output when no seeking is needed. SafeOutput opens the
 * file in its constructor, callers fill stream(), and Commit publishes it; the destructor discards
 * what was not committed. Each temporary path is also recorded in the static slots, the state
 * shared with AbandonTemporaryFiles, which a signal handler can call at any moment.
 */
#include "tools/zmfrc/media/safe_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <random>

#include "tools/zmfrc/media/media_error.h"

namespace fs = std::filesystem;

namespace {

// The temporary files alive, for a signal handler to remove: fixed slots whose state is
// claimed by compare-and-swap, so that the handler reads a path only while nobody writes it.
enum SlotState : int { kFree, kFilling, kLive, kAbandoned };
constexpr size_t kPathBytes = 4096;
// A slot goes from kFree through kFilling to kLive, then back to kFree by Release or to kAbandoned
// by the handler. Nothing here leaves kAbandoned, so an abandoned path is never overwritten.
struct Slot {
  std::atomic<int> state{kFree};
  char temporary[kPathBytes];
  char target[kPathBytes];  // empty for a temporary file of no SafeOutput
};
static_assert(std::atomic<int>::is_always_lock_free, "the slots are read in a signal handler");
Slot slots[32];

int Hold(const std::string& temporary, const std::string& target) {
  if (temporary.size() >= kPathBytes || target.size() >= kPathBytes) {
    throw MediaError("the path of the temporary file is too long: " + temporary);
  }
  for (Slot& s : slots) {
    int expected = kFree;
    if (s.state.compare_exchange_strong(expected, kFilling)) {
      std::memcpy(s.temporary, temporary.c_str(), temporary.size() + 1);
      std::memcpy(s.target, target.c_str(), target.size() + 1);
      // Published only after both paths are complete; the handler skips a slot still in kFilling.
      s.state.store(kLive, std::memory_order_release);
      return static_cast<int>(&s - slots);
    }
  }
  throw MediaError("too many temporary files at once");
}

// After this the slot's file is the owner's alone again (or the handler has it, and the
// program is ending).
void Release(int& slot) {
  if (slot < 0) return;
  int expected = kLive;
  slots[slot].state.compare_exchange_strong(expected, kFree);
  slot = -1;
}

// A new empty file in dir, held in a slot from before it exists until Release.
fs::path CreateHeld(const fs::path& dir, const std::string& stem, const std::string& target,
                    int& slot) {
  std::random_device random;
  const std::string shown = (dir.empty() ? fs::path(".") : dir).string();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate =
        dir / ("." + stem + ".zmfrc-" + std::to_string(random() % 1000000000u) + ".tmp");
    // The slot is taken before the file exists, so an interrupt right after open still finds the
    // path to remove.
    slot = Hold(candidate.string(), target);
    // O_EXCL makes open fail with EEXIST on a name already in use, and the loop then tries another
    // number; a different error ends the loop and is explained below.
    const int fd = open(candidate.string().c_str(), O_CREAT | O_EXCL | O_WRONLY, 0666);
    if (fd >= 0) {
      close(fd);
      return candidate;
    }
    const int error = errno;
    Release(slot);
    if (error != EEXIST) break;
  }
  std::error_code ec;
  const fs::file_status status = fs::status(dir.empty() ? fs::path(".") : dir, ec);
  if (!fs::exists(status)) throw MediaError("directory " + shown + " does not exist");
  if (!fs::is_directory(status)) throw MediaError(shown + " is not a directory");
  throw MediaError("cannot create a temporary file in " + shown);
}

// An existing device, pipe or socket.
bool IsDeviceOrPipe(const std::string& target) {
  std::error_code ec;
  const fs::file_status status = fs::status(target, ec);
  return !ec && fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status);
}

}  // namespace

fs::path MakeTemporaryFile(const fs::path& dir, const std::string& stem) {
  int slot = -1;
  // The slot number is dropped here, so the entry stays live, and occupies one of the 32 slots,
  // until the program ends.
  return CreateHeld(dir, stem, std::string(), slot);
}

const char* AbandonTemporaryFiles() {
  const char* first = nullptr;
  for (Slot& s : slots) {
    int expected = kLive;
    if (!s.state.compare_exchange_strong(expected, kAbandoned)) continue;
    unlink(s.temporary);
    // The returned pointer stays valid because the slot is static and remains kAbandoned.
    if (first == nullptr && s.target[0] != '\0') first = s.target;
  }
  return first;
}

SafeOutput::SafeOutput(const std::string& target, bool seekable)
    : target_(target), inPlace_(target == "-" || IsDeviceOrPipe(target)) {
  std::error_code ec;
  if (!inPlace_ && fs::is_directory(target, ec)) throw MediaError("is a directory");
  if (inPlace_ && !seekable) {
    if (target == "-") {
      standardOutput_ = std::make_unique<std::ostream>(std::cout.rdbuf());
    } else {
      file_.open(target, std::ios::binary | std::ios::out);
      if (!file_) throw MediaError("cannot be opened for writing");
    }
    return;
  }
  // The temporary file sits in the target's own directory so that the rename stays within one file
  // system. For /dev/null only the name is borrowed, giving .null.zmfrc-N.tmp in the temporary
  // directory.
  const fs::path path = !inPlace_       ? fs::path(target)
                        : target == "-" ? fs::temp_directory_path() / "stdout"
                                        : fs::temp_directory_path() / fs::path(target).filename();
  temporary_ = CreateHeld(path.parent_path(), path.filename().string(), target, slot_);
  // Made empty just now: not truncated again, since ext4 writes a file that was truncated on
  // opening back to disk on its close (seconds for a large output).
  file_.open(temporary_, std::ios::binary | std::ios::in | std::ios::out);
  if (!file_) {
    // The destructor does not run when a constructor throws, so the file and its slot are given up
    // here.
    Discard();
    throw MediaError("cannot open a temporary file beside " + target);
  }
}

SafeOutput::~SafeOutput() {
  if (!committed_) Discard();
}

void SafeOutput::Discard() {
  if (temporary_.empty()) return;
  file_.close();
  std::error_code ec;
  fs::remove(temporary_, ec);
  // Clearing the path turns a later Discard, such as the destructor's after a failed Commit, into
  // a no-op.
  temporary_.clear();
  // Released after the removal, so an interrupt in between still finds the slot.
  Release(slot_);
}

std::ostream& SafeOutput::stream() {
  return standardOutput_ ? *standardOutput_ : static_cast<std::ostream&>(file_);
}

void SafeOutput::Commit() {
  const std::string shown = target_ == "-" ? "standard output" : target_;
  if (temporary_.empty()) {  // written in place
    stream().flush();
    bool written = static_cast<bool>(stream());
    // Closing can reveal a failed write, so its result counts too. Standard output has no file_ to
    // close.
    if (file_.is_open()) {
      file_.close();
      written = written && !file_.fail();
    }
    if (!written) throw MediaError("cannot write " + shown);
    committed_ = true;
    return;
  }
  file_.flush();
  const bool written = static_cast<bool>(file_);
  file_.close();
  if (!written || file_.fail()) {
    Discard();
    throw MediaError("cannot write " + shown);
  }
  if (inPlace_) {
    std::ifstream in(temporary_, std::ios::binary);
    std::ofstream device;
    if (target_ != "-") device.open(target_, std::ios::binary | std::ios::out);
    std::ostream& out = target_ == "-" ? std::cout : device;
    out << in.rdbuf();
    out.flush();
    const bool copied = static_cast<bool>(out);
    in.close();
    Discard();
    if (!copied) throw MediaError("cannot write " + shown);
  } else {
    std::error_code ec;
    fs::rename(temporary_, target_, ec);
    if (ec) {
      Discard();
      throw MediaError("cannot rename the finished output to " + target_);
    }
    // The temporary name is gone after the rename, so the slot is freed without removing anything;
    // committed_ then keeps the destructor from calling Discard.
    Release(slot_);
  }
  committed_ = true;
}
