// Fingerprints of pictures and their fields, to tell which input each output frame shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/zmfrc/media/video_format.h"

struct PictureDigest {
  uint64_t whole = 0;      // every byte of the frame
  uint64_t field[2] = {};  // the top (even) and bottom (odd) picture lines; for P010 of the luma
};

// Reads the picture in place. Precondition: size is FrameBytes(format). RGB32 buffers are
// bottom-up: picture line 0 is their last row.
PictureDigest DigestPicture(const uint8_t* data, size_t size, const VideoFormat& format);
inline PictureDigest DigestPicture(const std::vector<uint8_t>& frame, const VideoFormat& format) {
  return DigestPicture(frame.data(), frame.size(), format);
}
