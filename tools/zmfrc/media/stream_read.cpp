/*
 * Fills the buffer in steps of at most 4 MiB, growing it just before each step and stopping at the
 * first short read.
 */
#include "tools/zmfrc/media/stream_read.h"

#include <algorithm>

bool ReadUpTo(std::istream& in, std::vector<uint8_t>& buffer, size_t size) {
  constexpr size_t kStep = size_t{1} << 22;  // 4 MiB
  size_t have = 0;
  while (have < size) {
    const size_t want = std::min(kStep, size - have);
    if (buffer.size() < have + want) buffer.resize(have + want);
    in.read(reinterpret_cast<char*>(buffer.data() + have), static_cast<std::streamsize>(want));
    const auto got = static_cast<size_t>(in.gcount());
    have += got;
    if (got < want) break;
  }
  // Trims unread space and any surplus from a larger earlier use.
  buffer.resize(have);
  return have == size;
}
