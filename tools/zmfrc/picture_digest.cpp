#include "tools/zmfrc/picture_digest.h"

namespace {

constexpr uint64_t kFnvOffset = 0xCBF29CE484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001B3ull;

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

int64_t SourceMatcher::FindWhole(uint64_t digest) {
  const auto n = static_cast<int64_t>(inputs_.size());
  for (int64_t k = last_; k < n; ++k) {
    if (inputs_[static_cast<size_t>(k)].whole == digest) return k;
  }
  for (int64_t k = last_ - 1; k >= 0; --k) {
    if (inputs_[static_cast<size_t>(k)].whole == digest) return k;
  }
  return -1;
}

FieldSource SourceMatcher::FindField(uint64_t digest) {
  const auto n = static_cast<int64_t>(inputs_.size());
  for (int64_t k = last_; k < n; ++k) {
    for (int p : {0, 1}) {
      if (inputs_[static_cast<size_t>(k)].field[p] == digest) return {k, p};
    }
  }
  for (int64_t k = last_ - 1; k >= 0; --k) {
    for (int p : {0, 1}) {
      if (inputs_[static_cast<size_t>(k)].field[p] == digest) return {k, p};
    }
  }
  return {-1, 0};
}

OutputRecord SourceMatcher::Identify(const PictureDigest& output, bool woven, int64_t start,
                                     int64_t stop) {
  OutputRecord r;
  r.start = start;
  r.stop = stop;
  r.woven = woven;
  if (!woven) {
    r.frame = FindWhole(output.whole);
    if (r.frame >= 0) last_ = r.frame;
    return r;
  }
  r.fields[0] = FindField(output.field[0]);
  r.fields[1] = FindField(output.field[1]);
  int64_t earliest = -1;
  for (const FieldSource& s : r.fields) {
    if (s.frame >= 0 && (earliest < 0 || s.frame < earliest)) earliest = s.frame;
  }
  if (earliest >= 0) last_ = earliest;
  return r;
}
