// The interface of every container writer: frames in order, then Finish.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/zmfrc/media/video_format.h"

class FrameWriter {
 public:
  virtual ~FrameWriter() = default;

  // Appends one picture of FrameBytes(format) bytes in the PixelFormat layout, read in place.
  // Throws MediaError when the picture has the wrong size or the file cannot be written.
  virtual void WriteFrame(const uint8_t* data, size_t size) = 0;
  void WriteFrame(const std::vector<uint8_t>& frame) { WriteFrame(frame.data(), frame.size()); }

  // Completes headers and indexes; the file is whole only after this returns.
  virtual void Finish() = 0;
};
