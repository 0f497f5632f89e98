// Output that appears only when complete: a temporary file beside the target, renamed over it
// by Commit; destroyed without Commit, it removes the temporary file and leaves the target be.
// Every temporary file is also removed by AbandonTemporaryFiles when the program is interrupted,
// and one left by a program that was killed is removed by the next that makes one in its folder.
#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

class DescriptorBuffer;

class SafeOutput {
 public:
  // How a regular file is written: through a temporary file renamed over it (the default), or
  // straight into it (the user's choice where the folder cannot take a temporary file; a failed
  // run leaves the file cut short).
  enum class Placement { kBeside, kInPlace };

  // target "-" is standard output; a target that exists and is not a regular file (a device
  // such as /dev/null, a named pipe) is written in place likewise, never renamed over. Either
  // is written directly, or, when seekable is asked (AVI), through a temporary file in the
  // temporary directory that Commit copies out. Throws UnusableError when the target is a
  // directory, a file the user may not write, or the file to write cannot be made, with the
  // system's reason.
  SafeOutput(const std::string& target, bool seekable, Placement placement = Placement::kBeside);
  ~SafeOutput();
  SafeOutput(const SafeOutput&) = delete;
  SafeOutput& operator=(const SafeOutput&) = delete;

  std::ostream& stream();

  // Flushes, closes and renames (or copies out), the replaced file's permissions kept. Throws
  // MediaError with the system's reason on failure, and the temporary file is removed.
  void Commit();

  // Why a write to the stream failed, in words ("no space left on the device"); empty while
  // none has.
  std::string WriteError() const;

  // The temporary file in use; empty when writing straight to the target.
  const std::filesystem::path& temporary() const { return temporary_; }

 private:
  void Discard();
  std::string Reason(int err) const;

  std::string target_;
  bool inPlace_;  // standard output, a device or a pipe
  std::filesystem::path temporary_;
  int slot_ = -1;  // the temporary file's entry for AbandonTemporaryFiles
  std::unique_ptr<DescriptorBuffer> buffer_;
  std::unique_ptr<std::ostream> stream_;
  bool committed_ = false;
};

// Creates a new, empty file named ".STEM.zmfrc-HOST-PID-N.tmp" in dir, never one that exists
// already, and returns its path; first removes from dir the temporary files of this host's
// processes that no longer run. Throws MediaError when none can be made. AbandonTemporaryFiles
// removes it if the program is interrupted while it runs.
std::filesystem::path MakeTemporaryFile(const std::filesystem::path& dir, const std::string& stem);

// Removes every temporary file made here that is not yet committed or removed, and returns the
// target of the first SafeOutput among them ("-" for standard output; nullptr when none). Safe
// in a signal handler: lock-free, no allocation; the program must end right after it.
const char* AbandonTemporaryFiles();
