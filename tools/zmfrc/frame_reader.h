// The interface of every container reader: a format, then frames in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/zmfrc/video_format.h"

class FrameReader {
 public:
  virtual ~FrameReader() = default;

  const VideoFormat& format() const { return format_; }

  // Fills frame with the next picture (FrameBytes(format()) bytes, in the layout PixelFormat
  // describes) and returns true, or returns false at the end of the stream. Throws MediaError
  // for data that cannot be read. A stream cut short ends early and leaves a warning.
  virtual bool ReadFrame(std::vector<uint8_t>& frame) = 0;

  // The frame count the header announces, or -1 when the container does not say.
  virtual int64_t DeclaredFrames() const { return -1; }

  // Why the stream ended before the header said it would; empty when it did not.
  const std::string& warning() const { return warning_; }

 protected:
  VideoFormat format_;
  std::string warning_;
};
