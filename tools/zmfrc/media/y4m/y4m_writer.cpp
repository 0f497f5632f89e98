/*
 * Writes a Y4M stream: the constructor emits the header line, each WriteFrame adds a FRAME line
 * and the repacked planes, and Finish flushes. Stream errors are turned into MediaError after each
 * step.
 */
#include "tools/zmfrc/media/y4m/y4m_writer.h"

#include <string>

#include "tools/zmfrc/media/media_error.h"
#include "tools/zmfrc/media/stream_write.h"
#include "tools/zmfrc/media/y4m/y4m_layout.h"

Y4mWriter::Y4mWriter(std::ostream& out, const VideoFormat& format) : out_(out), format_(format) {
  const std::string colourSpace = Y4mColourSpace(format.pixelFormat, format.chromaSiting);
  // Called for its checks alone: a bad size throws before any header byte is written.
  Y4mFrameBytes(format.pixelFormat, format.width, format.height);
  // One zero part makes the whole ratio unknown, so 0:11 is written as A1:1.
  const bool aspectKnown = format.aspectX != 0 && format.aspectY != 0;
  out_ << "YUV4MPEG2 W" << format.width << " H" << format.height << " F" << format.rate.num << ':'
       << format.rate.den << " I" << Y4mInterlaceTag(format.interlaceFlags, format.rate) << " A"
       << (aspectKnown ? format.aspectX : 1) << ':' << (aspectKnown ? format.aspectY : 1) << " C"
       << colourSpace;
  if (format.colourRange != ColourRange::kUnknown) {
    out_ << " XCOLORRANGE=" << (format.colourRange == ColourRange::kFull ? "FULL" : "LIMITED");
  }
  out_ << '\n';
  if (!out_) throw MediaError("cannot write the y4m stream");
}

void Y4mWriter::WriteFrame(const uint8_t* data, size_t size) {
  if (static_cast<int64_t>(size) != FrameBytes(format_)) {
    throw MediaError("a frame has the wrong size for the y4m stream");
  }
  // Repacked before the FRAME line goes out, so a throw here leaves no marker without its planes.
  FrameToPlanar(format_.pixelFormat, format_.width, format_.height, data, planar_);
  out_ << "FRAME\n";
  WriteInPieces(out_, planar_.data(), planar_.size());
  if (!out_) throw MediaError("cannot write the y4m stream");
}

void Y4mWriter::Finish() {
  out_.flush();
  if (!out_) throw MediaError("cannot write the y4m stream");
}
