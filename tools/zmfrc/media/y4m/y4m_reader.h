// Reads YUV4MPEG2 streams of C422, C420p10 and C422p10 video.
#pragma once

#include <istream>
#include <vector>

#include "tools/zmfrc/media/frame_reader.h"

class Y4mReader : public FrameReader {
 public:
  // Reads and checks the stream header; throws MediaError when it is missing, malformed or
  // names an unsupported colour space. in need not be seekable.
  explicit Y4mReader(std::istream& in);

  bool ReadFrame(std::vector<uint8_t>& frame) override;

 private:
  std::istream& in_;
  int64_t frames_ = 0;
  size_t planarBytes_ = 0;
  std::vector<uint8_t> planar_;
};
