// zmfrc's AVI reader over an arbitrary file: headers, the three kinds of index and the
// frames they point at. Checked: every frame read has the size of the header's picture.
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/frame_reader_check.h"
#include "tools/zmfrc/media/avi/avi_reader.h"
#include "tools/zmfrc/media/media_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    AviReader reader(in);
    ReadCheckedFrames(reader, 256);
  } catch (const MediaError&) {
    // A refusal that names the problem is the expected answer to a bad file.
  }
  return 0;
}
