// The interface of every container reader: a format, then frames in order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "tools/zmfrc/media/media_error.h"
#include "tools/zmfrc/media/video_format.h"

class FrameReader {
 public:
  virtual ~FrameReader() = default;

  const VideoFormat& format() const { return format_; }

  // Fills frame with the next picture (FrameBytes(format()) bytes, in the layout PixelFormat
  // describes) and returns true, or returns false at the end of the stream. Throws MediaError
  // for data that cannot be read. A stream cut short ends early and leaves a warning.
  virtual bool ReadFrame(std::vector<uint8_t>& frame) = 0;

  // ReadFrame into a buffer of the caller's, of capacity bytes: the picture's FrameBytes(format())
  // bytes at data. Throws MediaError as ReadFrame does, and when the picture does not fit.
  // Containers that can read a picture in place override it; this one reads through a buffer
  // of its own and copies.
  virtual bool ReadFrameInto(uint8_t* data, size_t capacity);

  // The start and stop, in 100 ns units from the first frame, of the frame the last ReadFrame
  // or ReadFrameInto gave, when the container stamps each frame; false when the frames follow
  // the rate.
  virtual bool FrameTimes(int64_t& start, int64_t& stop) const {
    (void)start;
    (void)stop;
    return false;
  }

  // The frame count the header announces (for streams without one, what the size of a file
  // holds in frames of the header's size), or -1 when it is not known (a pipe).
  virtual int64_t DeclaredFrames() const { return declaredFrames_; }

  // Sets the field order of a container that carries none (AVI, raw), from the command line.
  void SetFieldOrder(FieldOrder order) {
    format_.interlaceFlags = InterlaceFlagsFor(order, format_.rate);
  }

  // The container's streams beside the video this reader gives, which the reader does not
  // read ("audio stream 1 (pcm)"); none for containers of video alone.
  virtual std::vector<std::string> SideStreamNames() const { return {}; }

  // Why the stream ended before the header said it would; empty when it did not.
  const std::string& warning() const { return warning_; }

  // How the pictures change on their way to the converter (a conversion that loses something);
  // empty when they go as they are.
  const std::string& note() const { return note_; }

 protected:
  // The bytes from the current position to the end of a seekable stream, or -1.
  static int64_t RemainingBytes(std::istream& in);

  // Throws MediaError unless a picture of this format (or of `bytes`) fits in capacity bytes.
  void CheckFits(size_t capacity) const {
    CheckFits(capacity, static_cast<size_t>(FrameBytes(format_)));
  }
  void CheckFits(size_t capacity, size_t bytes) const;

  VideoFormat format_;
  std::string warning_;
  std::string note_;
  int64_t declaredFrames_ = -1;

 private:
  std::vector<uint8_t> staging_;  // ReadFrameInto's buffer where the container has no in-place read
};

inline void FrameReader::CheckFits(size_t capacity, size_t bytes) const {
  if (bytes > capacity) {
    throw MediaError("a picture of " + std::to_string(bytes) +
                     " bytes does not fit in a buffer of " + std::to_string(capacity));
  }
}

inline bool FrameReader::ReadFrameInto(uint8_t* data, size_t capacity) {
  CheckFits(capacity);
  if (!ReadFrame(staging_)) return false;
  CheckFits(capacity, staging_.size());
  std::copy(staging_.begin(), staging_.end(), data);
  return true;
}

inline int64_t FrameReader::RemainingBytes(std::istream& in) {
  const std::streampos here = in.tellg();
  if (here < 0 || !in.seekg(0, std::ios::end)) {
    in.clear();
    return -1;
  }
  const std::streampos end = in.tellg();
  in.seekg(here);
  return end < here ? -1 : static_cast<int64_t>(end - here);
}
