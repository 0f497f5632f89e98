// zmfrc's raw reader over an arbitrary stream, with the format the command line would give.
// Input: a byte choosing the pixel format (bits 0-2), two 16-bit little-endian values whose
// low 9 bits are the width and the height, then the file. Checked: every frame read has the
// format's size, and a stream that ends inside a frame leaves a warning.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz/frame_reader_check.h"
#include "tools/zmfrc/media/media_error.h"
#include "tools/zmfrc/media/raw/raw_video.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  VideoFormat format;
  format.pixelFormat = kPixelFormats[data[0] & 7];
  format.width = (data[1] | data[2] << 8) & 0x1FF;
  format.height = (data[3] | data[4] << 8) & 0x1FF;
  const std::string file(reinterpret_cast<const char*>(data) + 5, size - 5);
  std::istringstream in(file);
  try {
    RawReader reader(in, format);
    const int64_t nFrames = ReadCheckedFrames(reader, INT64_MAX);
    const bool bCut = static_cast<int64_t>(file.size()) != nFrames * FrameBytes(format);
    if (bCut == reader.warning().empty()) std::abort();
  } catch (const MediaError&) {
  }
  return 0;
}
