// The interface of every container writer: frames in order, then Finish.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/zmfrc/media/video_format.h"

class FrameWriter {
 public:
  virtual ~FrameWriter() = default;

  // Appends one picture of FrameBytes(format) bytes in the PixelFormat layout, read in place.
  // Throws MediaError when the picture has the wrong size or the file cannot be written.
  virtual void WriteFrame(const uint8_t* data, size_t size) = 0;
  void WriteFrame(const std::vector<uint8_t>& frame) { WriteFrame(frame.data(), frame.size()); }

  // The same for a picture shown from start (100 ns units from the first frame): a writer whose
  // container stamps each frame keeps the time, so a gap in the stream stays a gap; the others
  // go by the order of the frames.
  virtual void WriteFrameAt(const uint8_t* data, size_t size, int64_t start) {
    (void)start;
    WriteFrame(data, size);
  }

  // Completes headers and indexes; the file is whole only after this returns.
  virtual void Finish() = 0;

  // What was not written as it came, once finished; empty when all was.
  virtual std::string warning() const { return std::string(); }
};
