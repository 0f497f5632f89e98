// Writes YUV4MPEG2 streams from YUY2, P010 or Y210 frames.
#pragma once

#include <ostream>
#include <vector>

#include "tools/zmfrc/media/frame_writer.h"

class Y4mWriter : public FrameWriter {
 public:
  // Writes the stream header: W, H, F (the format's exact rate), I (from its interlace
  // flags), A (its pixel aspect, 1:1 when unknown) and C. Throws MediaError for RGB32.
  Y4mWriter(std::ostream& out, const VideoFormat& format);

  using FrameWriter::WriteFrame;
  void WriteFrame(const uint8_t* data, size_t size) override;
  void Finish() override;

 private:
  std::ostream& out_;
  VideoFormat format_;
  std::vector<uint8_t> planar_;
};
