// Headerless video: frames back to back in the sample layout of their pixel format. RGB32
// lines are stored top-down in the file (as FFmpeg's rawvideo bgra has them) and turned
// bottom-up in the frame buffers, like every other RGB32 source.
#pragma once

#include <istream>
#include <ostream>
#include <vector>

#include "tools/zmfrc/media/frame_reader.h"
#include "tools/zmfrc/media/frame_writer.h"

class RawReader : public FrameReader {
 public:
  // format comes from the command line; throws MediaError when its size does not suit it.
  RawReader(std::istream& in, const VideoFormat& format);

  bool ReadFrame(std::vector<uint8_t>& frame) override;

 private:
  std::istream& in_;
  int64_t frames_ = 0;
};

class RawWriter : public FrameWriter {
 public:
  RawWriter(std::ostream& out, const VideoFormat& format);

  using FrameWriter::WriteFrame;
  void WriteFrame(const uint8_t* data, size_t size) override;
  void Finish() override;

 private:
  std::ostream& out_;
  VideoFormat format_;
  std::vector<uint8_t> flipped_;
};
