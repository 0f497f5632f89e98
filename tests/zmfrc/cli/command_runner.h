// A fixture that runs the zmfrc program (and FFmpeg's commands) as a person runs them, in a
// scratch directory of its own, with standard error captured.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/zmfrc/scratch_dir.h"

struct Result {
  int status = -1;
  std::string err;
};

class CommandRunnerTest : public ScratchDirTest {
 protected:
  std::filesystem::path P(const std::string& name) const { return dir_ / name; }
  std::string Q(const std::string& name) const { return "'" + P(name).string() + "'"; }

  // Runs a shell line in the scratch directory, bounded; standard error is captured.
  Result Shell(const std::string& line) {
    const std::string command =
        "cd '" + dir_.string() + "' && timeout 60 " + line + " 2>" + Q("stderr.txt");
    const int raw = std::system(command.c_str());
    Result r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.err = ReadText(P("stderr.txt"));
    std::filesystem::remove(P("stderr.txt"));
    return r;
  }
  Result Zmfrc(const std::string& args) {
    return Shell(std::string("'") + ZMFRC_PATH + "' " + args);
  }
  bool HaveFfmpeg() { return Shell("ffmpeg -version >/dev/null").status == 0; }
  // Standard output of a shell line (FFmpeg's probes).
  std::string Output(const std::string& line) {
    Shell(line + " > " + Q("output.txt"));
    const std::string text = ReadText(P("output.txt"));
    std::filesystem::remove(P("output.txt"));
    return text;
  }

  // The source frame of each output frame in a --stats file, in order.
  static std::vector<int> StatsSources(const std::string& stats) {
    std::vector<int> sources;
    for (size_t at = stats.find("\"frame\": "); at != std::string::npos;
         at = stats.find("\"frame\": ", at + 1)) {
      sources.push_back(std::atoi(stats.c_str() + at + 9));
    }
    return sources;
  }
};
