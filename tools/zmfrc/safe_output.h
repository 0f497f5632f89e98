// Output that appears only when complete: a temporary file beside the target, renamed over it
// by Commit; destroyed without Commit, it removes the temporary file and leaves the target be.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

class SafeOutput {
 public:
  // target "-" is standard output: written directly, or, when seekable is asked (AVI), through
  // a temporary file that Commit copies out. Throws MediaError when the temporary file cannot
  // be made.
  SafeOutput(const std::string& target, bool seekable);
  ~SafeOutput();
  SafeOutput(const SafeOutput&) = delete;
  SafeOutput& operator=(const SafeOutput&) = delete;

  std::ostream& stream();

  // Flushes, closes and renames (or copies to standard output). Throws MediaError on failure,
  // and the temporary file is removed.
  void Commit();

  // The temporary file in use; empty when writing straight to standard output.
  const std::filesystem::path& temporary() const { return temporary_; }

 private:
  std::string target_;
  std::filesystem::path temporary_;
  std::ofstream file_;
  std::unique_ptr<std::ostream> standardOutput_;
  bool committed_ = false;
};

// Throws MediaError when output names the same file as input ("-" never does).
void CheckOutputIsNotInput(const std::string& input, const std::string& output);

// Creates a new, empty file named ".STEM.zmfrc-N.tmp" in dir, never one that exists already,
// and returns its path. Throws MediaError when none can be made.
std::filesystem::path MakeTemporaryFile(const std::filesystem::path& dir, const std::string& stem);
