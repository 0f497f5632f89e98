// What every reader fuzz target checks of a reader that accepted its input.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tools/zmfrc/media/frame_reader.h"

// Reads up to nMaxFrames frames; each must have the size of the reader's picture. Gives
// the number read. MediaError from the reader passes through.
inline int64_t ReadCheckedFrames(FrameReader& reader, int64_t nMaxFrames) {
  const int64_t nFrameBytes = FrameBytes(reader.format());
  std::vector<uint8_t> frame;
  int64_t nFrames = 0;
  while (nFrames < nMaxFrames && reader.ReadFrame(frame)) {
    if (static_cast<int64_t>(frame.size()) != nFrameBytes) std::abort();
    ++nFrames;
  }
  return nFrames;
}
