/*
 * Hashes whole pictures and their two fields, and finds the input whose hash equals that of an
 * output. Identify calls Find once for a whole frame, or once per field for a woven one.
 */
#include "tools/zmfrc/picture_digest.h"

namespace {

constexpr uint64_t kFnvOffset = 0xCBF29CE484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001B3ull;

// Takes and returns the running hash, so hashing lines one after another equals hashing them
// joined.
uint64_t Fnv(uint64_t h, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * kFnvPrime;
  return h;
}

}  // namespace

PictureDigest DigestPicture(const std::vector<uint8_t>& frame, const VideoFormat& f) {
  PictureDigest d;
  d.whole = Fnv(kFnvOffset, frame.data(), frame.size());
  const auto line = static_cast<size_t>(LineBytes(f.pixelFormat, f.width));
  const auto height = static_cast<size_t>(f.height);
  const bool bottomUp = f.pixelFormat == PixelFormat::kRgb32;
  d.field[0] = d.field[1] = kFnvOffset;
  for (size_t y = 0; y < height; ++y) {
    const size_t row = bottomUp ? height - 1 - y : y;
    uint64_t& h = d.field[y % 2];
    h = Fnv(h, frame.data() + row * line, line);
  }
  return d;
}

FieldSource SourceMatcher::Find(uint64_t digest, bool field, int64_t time) const {
  FieldSource best;
  uint64_t bestDistance = UINT64_MAX;
  for (size_t k = 0; k < inputs_.size(); ++k) {
    const PictureDigest& d = inputs_[k];
    for (int p : {0, 1}) {
      // A whole frame has one digest, so it is compared only at p = 0.
      if ((field ? d.field[p] : d.whole) != digest || (!field && p == 1)) continue;
      const int64_t start = starts_[k];
      // Subtracting as unsigned cannot overflow, even for times of opposite sign far apart.
      const uint64_t distance = start > time ? static_cast<uint64_t>(start) - static_cast<uint64_t>(time)
                                             : static_cast<uint64_t>(time) - static_cast<uint64_t>(start);
      if (distance < bestDistance) {
        bestDistance = distance;
        best = {static_cast<int64_t>(k), p};
      }
    }
  }
  return best;
}

OutputRecord SourceMatcher::Identify(const PictureDigest& output, bool woven, int64_t start,
                                     int64_t stop) {
  OutputRecord r;
  r.start = start;
  r.stop = stop;
  r.woven = woven;
  if (woven) {
    // Either output field is compared with both fields of every input, so top lines may come from
    // a bottom field.
    r.fields[0] = Find(output.field[0], true, start);
    r.fields[1] = Find(output.field[1], true, start);
  } else {
    r.frame = Find(output.whole, false, start).frame;
  }
  return r;
}
