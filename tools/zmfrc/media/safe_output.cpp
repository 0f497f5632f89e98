/*
 * Writes an output by one of three routes chosen in the constructor: straight to the target, to a
 * temporary file renamed over it, or to a temporary file copied into standard output, a device or
 * a pipe. Callers write to stream() and then call Commit; otherwise the destructor discards the
 * temporary file. Paths of temporary files also sit in a fixed table of slots, where a
 * compare-and-swap on the state decides whether the owner or AbandonTemporaryFiles has the file.
 * Files left by dead processes are swept by name when a new one is made.
 */
#include "tools/zmfrc/media/safe_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <random>

#include "tools/zmfrc/media/descriptor_stream.h"
#include "tools/zmfrc/media/media_error.h"

namespace fs = std::filesystem;

namespace {

// The temporary files alive, for a signal handler to remove: fixed slots whose state is
// claimed by compare-and-swap, so that the handler reads a path only while nobody writes it.
enum SlotState : int { kFree, kFilling, kLive, kAbandoned };
constexpr size_t kPathBytes = 4096;
// The state goes from kFree through kFilling to kLive, and back to kFree on Release.
// AbandonTemporaryFiles moves kLive to kAbandoned, and nothing leads out of that.
struct Slot {
  std::atomic<int> state{kFree};
  char temporary[kPathBytes];
  char target[kPathBytes];  // empty for a temporary file of no SafeOutput
};
static_assert(std::atomic<int>::is_always_lock_free, "the slots are read in a signal handler");
Slot slots[32];

int Hold(const std::string& temporary, const std::string& target) {
  // A path of exactly kPathBytes is refused too, as its terminating zero would not fit.
  if (temporary.size() >= kPathBytes || target.size() >= kPathBytes) {
    throw MediaError("the path of the temporary file is too long: " + temporary);
  }
  for (Slot& s : slots) {
    int expected = kFree;
    if (s.state.compare_exchange_strong(expected, kFilling)) {
      std::memcpy(s.temporary, temporary.c_str(), temporary.size() + 1);
      std::memcpy(s.target, target.c_str(), target.size() + 1);
      // Release order publishes the two copied paths before the slot can be seen as live.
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
  // When the handler has already taken the slot, the exchange fails and the state stays
  // kAbandoned.
  slots[slot].state.compare_exchange_strong(expected, kFree);
  slot = -1;
}

constexpr const char* kMark = ".zmfrc-";

// This machine's name, as temporary files carry it: a folder may be shared with other
// machines, whose process ids say nothing here.
std::string HostName() {
#ifdef _WIN32
  return "host";
#else
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "host";
  std::string host(name);
  for (char& c : host) {
    // Dots and dashes separate the parts of the file name and a slash would split the path, so
    // "pc-1.lan" becomes "pc_1_lan".
    if (c == '/' || c == '.' || c == '-') c = '_';
  }
  return host;
#endif
}

// Removes the files of dir named ".STEM.zmfrc-HOST-PID-N.tmp" for this host whose process no
// longer runs: what a killed run (SIGKILL, a power cut) leaves behind.
void RemoveStaleTemporaryFiles(const fs::path& dir) {
#ifndef _WIN32
  const std::string prefix = kMark + HostName() + "-";
  std::error_code ec;
  for (fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The last match counts, because the stem before it comes from the user's file name and may
    // hold the same text.
    const size_t mark = name.rfind(prefix);
    if (name.empty() || name[0] != '.' || mark == std::string::npos || name.size() < 4 ||
        name.compare(name.size() - 4, 4, ".tmp") != 0) {
      continue;
    }
    const std::string rest = name.substr(mark + prefix.size());  // PID-N.tmp
    char* after = nullptr;
    // For "4711-83.tmp" this gives 4711 and leaves after at the dash; a rest of another shape is
    // skipped.
    const long pid = std::strtol(rest.c_str(), &after, 10);
    if (pid <= 0 || after == rest.c_str() || *after != '-') continue;
    // Signal 0 delivers nothing and only asks whether the process exists. ESRCH alone proves it
    // gone; EPERM means it runs under another user.
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // alive, or not ours
    std::error_code removed;
    fs::remove(it->path(), removed);
  }
#else
  (void)dir;
#endif
}

// The words for a temporary file that cannot be made in dir.
std::string CreateFailure(const fs::path& dir, int err) {
  const std::string shown = (dir.empty() ? fs::path(".") : dir).string();
  std::error_code ec;
  const fs::file_status status = fs::status(dir.empty() ? fs::path(".") : dir, ec);
  if (!fs::exists(status)) return "directory " + shown + " does not exist";
  if (!fs::is_directory(status)) return shown + " is not a directory";
  return "cannot create a temporary file in " + shown + ": " + SystemReason(err);
}

// A new empty file in dir, open for reading and writing (fd), held in a slot from before it
// exists until Release. Returns -1 with errno set when it cannot be made.
fs::path CreateHeld(const fs::path& dir, const std::string& stem, const std::string& target,
                    int& slot, int& fd) {
  RemoveStaleTemporaryFiles(dir);
  std::random_device random;
  const std::string owner = kMark + HostName() + "-" + std::to_string(getpid()) + "-";
  int error = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate =
        dir / ("." + stem + owner + std::to_string(random() % 1000000000u) + ".tmp");
    // The slot is taken before the file is created, so an interruption between the two steps
    // cannot leave a file that the handler does not know of.
    slot = Hold(candidate.string(), target);
    fd = OpenBinary(candidate.string().c_str(), O_CREAT | O_EXCL | O_RDWR);
    if (fd >= 0) return candidate;
    error = errno;
    Release(slot);
    // Only a name already in use is worth another random number; other errors would come back the
    // same.
    if (error != EEXIST) break;
  }
  errno = error;
  return fs::path();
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
  int fd = -1;
  const fs::path path = CreateHeld(dir, stem, std::string(), slot, fd);
  if (path.empty()) throw MediaError(CreateFailure(dir, errno));
  // The slot is not released here, so the file stays known to AbandonTemporaryFiles after this
  // returns and uses up one of the table's entries.
  close(fd);
  return path;
}

const char* AbandonTemporaryFiles() {
  const char* first = nullptr;
  for (Slot& s : slots) {
    int expected = kLive;
    // A slot still in kFilling is passed over: its paths may be half written, and its file is not
    // created until Hold returns.
    if (!s.state.compare_exchange_strong(expected, kAbandoned)) continue;
    unlink(s.temporary);
    // Files from MakeTemporaryFile have an empty target, so they are removed but not reported.
    if (first == nullptr && s.target[0] != '\0') first = s.target;
  }
  return first;
}

SafeOutput::SafeOutput(const std::string& target, bool seekable, Placement placement)
    : target_(target), inPlace_(target == "-" || IsDeviceOrPipe(target)) {
  std::error_code ec;
  if (!inPlace_ && fs::is_directory(target, ec)) throw UnusableError("is a directory");
  const bool exists = !inPlace_ && fs::exists(target, ec);
  // A rename needs write permission on the folder, not on the file it replaces, so a read-only
  // target has to be refused here.
  if (exists && access(target.c_str(), W_OK) != 0) {
    throw UnusableError("cannot be replaced: " + SystemReason(errno) +
                        " (the file is not writable for this user)");
  }
  auto open = [&](int fd) {
    buffer_ = std::make_unique<DescriptorBuffer>(fd, fd != 1);
    stream_ = std::make_unique<std::ostream>(buffer_.get());
  };
  // On this route and the next, temporary_ stays empty, which is how Commit and Discard know there
  // is nothing to rename, copy or remove.
  if (inPlace_ && !seekable) {
    if (target == "-") {
      open(StandardOutputDescriptor());
    } else {
      const int fd = OpenBinary(target.c_str(), O_WRONLY | O_TRUNC);
      if (fd < 0) throw UnusableError("cannot be opened for writing: " + SystemReason(errno));
      open(fd);
    }
    return;
  }
  if (!inPlace_ && placement == Placement::kInPlace) {
    const int fd = OpenBinary(target.c_str(), O_CREAT | O_TRUNC | O_RDWR);
    if (fd < 0) throw UnusableError("cannot be opened for writing: " + SystemReason(errno));
    open(fd);
    return;
  }
  // The temporary file goes in the target's own folder because a rename cannot cross file systems.
  // Output for a device, a pipe or "-" is copied instead, so the temporary directory will do.
  const fs::path path = !inPlace_       ? fs::path(target)
                        : target == "-" ? fs::temp_directory_path() / "stdout"
                                        : fs::temp_directory_path() / fs::path(target).filename();
  int fd = -1;
  temporary_ = CreateHeld(path.parent_path(), path.filename().string(), target, slot_, fd);
  if (temporary_.empty()) {
    const int err = errno;
    if (!inPlace_ && (err == EACCES || err == EROFS || err == EPERM) &&
        fs::is_directory(path.parent_path().empty() ? fs::path(".") : path.parent_path(), ec)) {
      const std::string folder = path.parent_path().empty() ? "." : path.parent_path().string();
      throw UnusableError("the folder " + folder + " cannot be written (" + SystemReason(err) +
                          "), so the temporary file the output is first written to cannot be "
                          "made beside it" +
                          (exists ? "; --in-place writes into the file itself" : ""));
    }
    throw UnusableError(CreateFailure(path.parent_path(), err));
  }
  // A file replaced keeps its permissions (the new file is the user's own either way).
  struct stat old {};
  // The mask keeps the permission, set-id and sticky bits and drops the file type that st_mode
  // also holds.
  if (exists && stat(target.c_str(), &old) == 0)
    chmod(temporary_.string().c_str(), old.st_mode & 07777);
  open(fd);
}

SafeOutput::~SafeOutput() {
  if (!committed_) Discard();
}

void SafeOutput::Discard() {
  if (temporary_.empty()) return;
  if (buffer_) buffer_->Close();
  std::error_code ec;
  // The file is removed before its slot is released, so an interruption in between still finds it
  // listed. Clearing temporary_ makes a second call do nothing.
  fs::remove(temporary_, ec);
  temporary_.clear();
  Release(slot_);
}

std::ostream& SafeOutput::stream() { return *stream_; }

std::string SafeOutput::Reason(int err) const {
  if (err == EPIPE && target_ == "-") return "the reader of standard output went away";
  return SystemReason(err);
}

std::string SafeOutput::WriteError() const {
  return buffer_ && buffer_->error() != 0 ? Reason(buffer_->error()) : std::string();
}

void SafeOutput::Commit() {
  stream_->flush();
  // The target is renamed over or copied to only after the close has succeeded.
  const bool written = buffer_->Close();
  if (!written) {
    const std::string reason = Reason(buffer_->error());
    Discard();
    throw MediaError("cannot write: " + reason);
  }
  if (temporary_.empty()) {  // written in place
    committed_ = true;
    return;
  }
  if (inPlace_) {
    const int from = OpenBinary(temporary_.string().c_str(), O_RDONLY);
    const int to = from < 0         ? -1
                   : target_ == "-" ? StandardOutputDescriptor()
                                    : OpenBinary(target_.c_str(), O_WRONLY | O_TRUNC);
    // Tells which side to blame: a temporary file that cannot be reopened counts as a read
    // failure, a target that cannot be opened as a write failure.
    bool readFailed = from < 0;
    int error = from < 0 || to < 0 ? errno : CopyDescriptor(from, to, &readFailed);
    // Standard output stays open. For another target, close may be the first to report a failed
    // write, but it does not replace an earlier error.
    if (to > 1 && close(to) != 0 && error == 0) error = errno;
    if (from >= 0) close(from);
    Discard();
    if (error != 0) {
      throw MediaError(
          std::string(readFailed ? "cannot read back the temporary file: " : "cannot write: ") +
          Reason(error));
    }
  } else {
    std::error_code ec;
    fs::rename(temporary_, target_, ec);
    if (ec) {
      Discard();
      throw MediaError("cannot rename the finished output to " + target_ + ": " +
                       SystemReason(ec.value()));
    }
    Release(slot_);
  }
  // After a rename temporary_ still holds the old name, so this flag is what keeps the destructor
  // from calling Discard.
  committed_ = true;
}
