// Output that appears only when complete: a temporary file beside the target, renamed over it
// by Commit; destroyed without Commit, it removes the temporary file and leaves the target be.
// Every temporary file is also removed by AbandonTemporaryFiles when the program is interrupted.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

class SafeOutput {
 public:
  // target "-" is standard output; a target that exists and is not a regular file (a device
  // such as /dev/null, a named pipe) is written in place likewise, never renamed over. Either
  // is written directly, or, when seekable is asked (AVI), through a temporary file in the
  // temporary directory that Commit copies out. Throws MediaError when the target is a
  // directory or the file to write cannot be made.
  SafeOutput(const std::string& target, bool seekable);
  ~SafeOutput();
  SafeOutput(const SafeOutput&) = delete;
  SafeOutput& operator=(const SafeOutput&) = delete;

  std::ostream& stream();

  // Flushes, closes and renames (or copies out). Throws MediaError on failure, and the
  // temporary file is removed.
  void Commit();

  // The temporary file in use; empty when writing straight to the target.
  const std::filesystem::path& temporary() const { return temporary_; }

 private:
  void Discard();

  std::string target_;
  bool inPlace_;  // standard output, a device or a pipe
  std::filesystem::path temporary_;
  int slot_ = -1;  // the temporary file's entry for AbandonTemporaryFiles
  std::ofstream file_;
  std::unique_ptr<std::ostream> standardOutput_;
  bool committed_ = false;
};

// Creates a new, empty file named ".STEM.zmfrc-N.tmp" in dir, never one that exists already,
// and returns its path. Throws MediaError when none can be made. AbandonTemporaryFiles
// removes it if the program is interrupted while it runs.
std::filesystem::path MakeTemporaryFile(const std::filesystem::path& dir, const std::string& stem);

// Removes every temporary file made here that is not yet committed or removed, and returns the
// target of the first SafeOutput among them ("-" for standard output; nullptr when none). Safe
// in a signal handler: lock-free, no allocation; the program must end right after it.
const char* AbandonTemporaryFiles();
