// How an output through FFmpeg's libraries is made: the command's --output-format, --codec,
// --codec-opt and --no-audio. Plain data, known to builds without the libraries too.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct LibavOutputSettings {
  std::string formatName;  // a libavformat muxer; empty: told by the target's extension
  std::string codec;       // an encoder or codec name; empty: the container's default
  std::vector<std::pair<std::string, std::string>> codecOptions;  // in the order given
  bool audio = true;                                              // copy the input's audio streams
};
