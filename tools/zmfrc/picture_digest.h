// Fingerprints of pictures and their fields, to tell which input each output frame shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/zmfrc/conversion_report.h"
#include "tools/zmfrc/video_format.h"

struct PictureDigest {
  uint64_t whole = 0;     // every byte of the frame
  uint64_t field[2] = {};  // the top (even) and bottom (odd) picture lines; for P010 of the luma
};

// Reads the picture in place. Precondition: size is FrameBytes(format). RGB32 buffers are
// bottom-up: picture line 0 is their last row.
PictureDigest DigestPicture(const uint8_t* data, size_t size, const VideoFormat& format);
inline PictureDigest DigestPicture(const std::vector<uint8_t>& frame, const VideoFormat& format) {
  return DigestPicture(frame.data(), frame.size(), format);
}

// Finds the sources of output pictures among the input pictures by their digests. Where the
// same picture occurs more than once (a still scene), the occurrence whose start time lies
// nearest the output's start is taken, the earlier one on a tie.
class SourceMatcher {
 public:
  // starts[k] is the start time of input k. Precondition: as many starts as inputs, in
  // increasing order, and fewer than 2^31 inputs.
  SourceMatcher(std::vector<PictureDigest> inputs, std::vector<int64_t> starts);

  // The record of an output with these times: its whole-frame source, or with woven its
  // top-line and bottom-line field sources (-1 where no input matches).
  OutputRecord Identify(const PictureDigest& output, bool woven, int64_t start, int64_t stop);

 private:
  // The matching input nearest in time to `time`: its frame, and for fields its lines.
  FieldSource Find(uint64_t digest, bool field, int64_t time);

  // The digest of input k (field false), or of field p of input k at index 2k + p.
  uint64_t Key(uint32_t index, bool field) const;

  std::vector<PictureDigest> inputs_;
  std::vector<int64_t> starts_;
  // Indexes of the inputs, and of their fields, in the order of their digests and then their
  // own; each made at its first use (a stream looks up whole frames or fields, seldom both).
  std::vector<uint32_t> wholes_;
  std::vector<uint32_t> fields_;
};
