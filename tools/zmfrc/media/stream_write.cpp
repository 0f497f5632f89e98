/*
 * Cuts one write into consecutive pieces, the last possibly shorter, and stops once the stream has
 * failed.
 */
#include "tools/zmfrc/media/stream_write.h"

void WriteInPieces(std::ostream& out, const uint8_t* data, size_t size) {
  constexpr size_t kPiece = 256 * 1024;
  for (size_t at = 0; at < size && out; at += kPiece) {
    const size_t n = size - at < kPiece ? size - at : kPiece;
    out.write(reinterpret_cast<const char*>(data + at), static_cast<std::streamsize>(n));
  }
}
