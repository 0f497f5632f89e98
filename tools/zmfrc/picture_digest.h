// Fingerprints of pictures and their fields, to tell which input each output frame shows.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/zmfrc/conversion_report.h"
#include "tools/zmfrc/video_format.h"

struct PictureDigest {
  uint64_t whole = 0;     // every byte of the frame
  uint64_t field[2] = {};  // the top (even) and bottom (odd) picture lines; for P010 of the luma
};

// Precondition: frame holds FrameBytes(format) bytes. RGB32 buffers are bottom-up: picture
// line 0 is their last row.
PictureDigest DigestPicture(const std::vector<uint8_t>& frame, const VideoFormat& format);

// Finds the sources of output pictures among the input pictures by their digests. Where the
// same picture occurs more than once, the earliest occurrence at or after the source of the
// output before is taken, so a still scene reads as the frames in order.
class SourceMatcher {
 public:
  explicit SourceMatcher(std::vector<PictureDigest> inputs) : inputs_(std::move(inputs)) {}

  // The record of an output with these times: its whole-frame source, or with woven its
  // top-line and bottom-line field sources (-1 where no input matches).
  OutputRecord Identify(const PictureDigest& output, bool woven, int64_t start, int64_t stop);

 private:
  int64_t FindWhole(uint64_t digest);
  FieldSource FindField(uint64_t digest);

  std::vector<PictureDigest> inputs_;
  int64_t last_ = 0;  // the source frame of the output before
};
