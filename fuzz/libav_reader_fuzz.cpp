// zmfrc's reader through FFmpeg's libraries over an arbitrary stream: the container probed,
// the best video stream decoded into the converter's layouts, the other streams' packets held.
// Checked: every frame read has the size of the format the reader announced, and each frame's
// times never go back. FFmpeg's allocations are capped so that a header announcing a huge
// picture is refused instead of exhausting the fuzzer.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" {
#include <libavutil/mem.h>
}

#include "fuzz/frame_reader_check.h"
#include "tools/zmfrc/media/libav/libav_reader.h"
#include "tools/zmfrc/media/media_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool capped = [] {
    av_max_alloc(size_t{256} << 20);
    return true;
  }();
  (void)capped;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    LibavReader reader(in, "");
    std::vector<uint8_t> frame;
    int64_t lastStart = -1;
    for (int n = 0; n < 64 && reader.ReadFrame(frame); ++n) {
      if (static_cast<int64_t>(frame.size()) != FrameBytes(reader.format())) std::abort();
      int64_t start = 0, stop = 0;
      if (!reader.FrameTimes(start, stop) || start <= lastStart || stop <= start) std::abort();
      lastStart = start;
    }
  } catch (const MediaError&) {
  }
  return 0;
}
