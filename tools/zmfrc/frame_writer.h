// The interface of every container writer: frames in order, then Finish.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/zmfrc/video_format.h"

class FrameWriter {
 public:
  virtual ~FrameWriter() = default;

  // Appends one picture of FrameBytes(format) bytes in the PixelFormat layout. Throws
  // MediaError when the picture has the wrong size or the file cannot be written.
  virtual void WriteFrame(const std::vector<uint8_t>& frame) = 0;

  // Completes headers and indexes; the file is whole only after this returns.
  virtual void Finish() = 0;
};
