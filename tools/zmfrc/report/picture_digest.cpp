#include "tools/zmfrc/report/picture_digest.h"

#include <cstring>

namespace {

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9ull;
constexpr uint64_t kPrime4 = 0x85EBCA77C2B2AE63ull;
constexpr uint64_t kPrime5 = 0x27D4EB2F165667C5ull;

uint64_t Rotl(uint64_t v, int r) { return (v << r) | (v >> (64 - r)); }

uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

uint64_t Round(uint64_t acc, uint64_t input) { return Rotl(acc + input * kPrime2, 31) * kPrime1; }

// Folds v into h; the order of the values counts.
uint64_t Merge(uint64_t h, uint64_t v) { return (h ^ Round(0, v)) * kPrime1 + kPrime4; }

// A 64-bit hash of n bytes in xxHash64's rounds: four independent lanes over 32-byte blocks,
// so that it keeps up with memory rather than waiting on one multiply per byte.
uint64_t Hash(const uint8_t* p, size_t n, uint64_t seed) {
  const uint8_t* const end = p + n;
  uint64_t h = seed + kPrime5;
  if (n >= 32) {
    uint64_t v[4] = {seed + kPrime1 + kPrime2, seed + kPrime2, seed, seed - kPrime1};
    for (; end - p >= 32; p += 32) {
      for (int i = 0; i < 4; ++i) v[i] = Round(v[i], Load64(p + 8 * i));
    }
    h = Rotl(v[0], 1) + Rotl(v[1], 7) + Rotl(v[2], 12) + Rotl(v[3], 18);
    for (uint64_t lane : v) h = Merge(h, lane);
  }
  h += n;
  for (; end - p >= 8; p += 8) h = Rotl(h ^ Round(0, Load64(p)), 27) * kPrime1 + kPrime4;
  for (; p < end; ++p) h = Rotl(h ^ (*p * kPrime5), 11) * kPrime1;
  h ^= h >> 33;
  h *= kPrime2;
  h ^= h >> 29;
  h *= kPrime3;
  return h ^ (h >> 32);
}

}  // namespace

PictureDigest DigestPicture(const uint8_t* data, size_t size, const VideoFormat& f) {
  // One pass: each picture line's hash goes into its field and into the whole; the bytes after
  // the picture lines (P010's chroma) into the whole only.
  PictureDigest d;
  const auto line = static_cast<size_t>(LineBytes(f.pixelFormat, f.width));
  const auto height = static_cast<size_t>(f.height);
  const bool bottomUp = f.pixelFormat == PixelFormat::kRgb32;
  d.whole = d.field[0] = d.field[1] = kPrime5;
  for (size_t y = 0; y < height; ++y) {
    const size_t row = bottomUp ? height - 1 - y : y;
    const uint64_t h = Hash(data + row * line, line, 0);
    d.field[y % 2] = Merge(d.field[y % 2], h);
    d.whole = Merge(d.whole, h);
  }
  const size_t lines = line * height;
  d.whole = Hash(data + lines, size - lines, d.whole);
  return d;
}
