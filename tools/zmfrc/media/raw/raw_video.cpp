/*
 * Reads and writes frames with nothing between them, so the size computed from the format is all
 * that tells where one ends. Both classes reverse the rows of bottom-up formats, the reader in the
 * caller's buffer and the writer in a copy of its own.
 */
#include "tools/zmfrc/media/raw/raw_video.h"

#include <string>

#include "tools/zmfrc/media/media_error.h"
#include "tools/zmfrc/media/row_order.h"
#include "tools/zmfrc/media/stream_read.h"
#include "tools/zmfrc/media/stream_write.h"

RawReader::RawReader(std::istream& in, const VideoFormat& format) : in_(in) {
  format_ = format;
  const int64_t frameBytes = FrameBytes(format_);
  const int64_t remaining = RemainingBytes(in_);
  // The division drops a partial last frame: bytes for two and a half frames declare 2.
  if (remaining >= 0) declaredFrames_ = remaining / frameBytes;
}

bool RawReader::ReadFrame(std::vector<uint8_t>& frame) {
  const auto bytes = static_cast<size_t>(FrameBytes(format_));
  if (!ReadUpTo(in_, frame, bytes)) {
    // An empty buffer is the ordinary end between frames; a partial frame is dropped with a
    // warning.
    if (!frame.empty()) {
      warning_ = "the stream ends inside frame " + std::to_string(frames_) + " (" +
                 std::to_string(frame.size()) + " of " + std::to_string(bytes) + " bytes)";
    }
    return false;
  }
  if (InfoOf(format_.pixelFormat).everBottomUp) {
    FlipRows(frame.data(), static_cast<size_t>(format_.height),
             static_cast<size_t>(LineBytes(format_.pixelFormat, format_.width)));
  }
  ++frames_;
  return true;
}

RawWriter::RawWriter(std::ostream& out, const VideoFormat& format) : out_(out), format_(format) {
  // Called for its exception, so that an unusable size fails before any frame is written.
  FrameBytes(format_);
}

void RawWriter::WriteFrame(const uint8_t* data, size_t size) {
  if (static_cast<int64_t>(size) != FrameBytes(format_)) {
    throw MediaError("a frame has the wrong size for the raw stream");
  }
  if (InfoOf(format_.pixelFormat).everBottomUp) {
    flipped_.assign(data, data + size);
    FlipRows(flipped_.data(), static_cast<size_t>(format_.height),
             static_cast<size_t>(LineBytes(format_.pixelFormat, format_.width)));
    data = flipped_.data();
  }
  WriteInPieces(out_, data, size);
  if (!out_) throw MediaError("cannot write the raw stream");
}

void RawWriter::Finish() {
  out_.flush();
  if (!out_) throw MediaError("cannot write the raw stream");
}
