#include "tools/zmfrc/report/picture_digest.h"

#define XXH_STATIC_LINKING_ONLY  // XXH3_state_t on the stack
#include <xxhash.h>
#ifdef ZM_XXHASH_DISPATCH
#include <xxh_x86dispatch.h>  // XXH3 on the widest vector unit the machine has
#endif

PictureDigest DigestPicture(const uint8_t* data, size_t size, const VideoFormat& f) {
  // One pass over the bytes: each picture line goes into its field's hash; the whole frame's
  // digest is the hash of both fields' digests and of the bytes after the picture lines
  // (P010's chroma).
  const auto line = static_cast<size_t>(LineBytes(f.pixelFormat, f.width));
  const auto height = static_cast<size_t>(f.height);
  const bool bottomUp = InfoOf(f.pixelFormat).everBottomUp;
  XXH3_state_t fields[2];
  for (XXH3_state_t& s : fields) XXH3_64bits_reset(&s);
  for (size_t y = 0; y < height; ++y) {
    const size_t row = bottomUp ? height - 1 - y : y;
    XXH3_64bits_update(&fields[y % 2], data + row * line, line);
  }
  PictureDigest d;
  d.field[0] = XXH3_64bits_digest(&fields[0]);
  d.field[1] = XXH3_64bits_digest(&fields[1]);
  const size_t lines = line * height;
  const uint64_t parts[3] = {d.field[0], d.field[1], XXH3_64bits(data + lines, size - lines)};
  d.whole = XXH3_64bits(parts, sizeof parts);
  return d;
}
