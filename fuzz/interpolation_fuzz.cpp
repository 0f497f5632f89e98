// The frame interpolation over random geometry and content: every format, sizes from 1 × 1,
// any pitch slack, both modes, any phase, plain and SIMD kernels, one or two threads. Nothing
// may be read or written outside the planes; a pair of identical pictures must come out
// unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/interpolation/frame_interpolator.h"

namespace {

// Reads the input front to back; past its end, zeros.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  uint8_t Next() { return m_at < m_size ? m_data[m_at++] : 0; }
  // The rest of the input, repeated over `out` (zeros for an empty rest).
  void Fill(std::vector<uint8_t>& out) {
    for (size_t i = 0; i < out.size(); ++i)
      out[i] = m_at < m_size ? m_data[m_at + i % (m_size - m_at)] : 0;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

// Planes of one picture, each in a buffer of exactly its bytes, so that a read or write past
// a plane reaches outside its allocation.
struct Planes {
  std::vector<uint8_t> plane[kMaxPlanes];
  PictureView View() const {
    PictureView v;
    for (int p = 0; p < kMaxPlanes; ++p) v.plane[p] = plane[p].empty() ? nullptr : plane[p].data();
    return v;
  }
  PictureTarget Target() {
    PictureTarget t;
    for (int p = 0; p < kMaxPlanes; ++p) t.plane[p] = plane[p].empty() ? nullptr : plane[p].data();
    return t;
  }
};

Planes Allocate(const PictureLayout& layout) {
  Planes planes;
  for (int p = 0; p < PlaneCount(layout.format); ++p) {
    planes.plane[p].resize(static_cast<size_t>(PlaneBytes(layout, p)));
  }
  return planes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  PictureLayout layout;
  layout.format = static_cast<PixelFormat>(in.Next() % kPixelFormatCount);
  layout.width = 1 + in.Next() % 64;
  layout.height = 1 + in.Next() % 48;
  for (int p = 0; p < PlaneCount(layout.format); ++p) {
    layout.pitch[p] = PlaneOf(layout, p).lineBytes + in.Next() % 24;
  }
  const InterpolationMode mode =
      (in.Next() & 1) ? InterpolationMode::kMotion : InterpolationMode::kBlend;
  const int phase = in.Next() + (in.Next() & 1);  // 0..256
  const SimdLevel simd = static_cast<SimdLevel>(in.Next() % 3);
  const int threads = 1 + (in.Next() & 1);
  const bool still = (in.Next() & 3) == 0;

  Planes earlier = Allocate(layout);
  Planes later = Allocate(layout);
  Planes out = Allocate(layout);
  for (auto& plane : earlier.plane) in.Fill(plane);
  if (still) {
    later = earlier;
  } else {
    for (auto& plane : later.plane) in.Fill(plane);
  }

  FrameInterpolator interpolator(InterpolatorOptions{threads, simd});
  if (!interpolator.SetPair(layout, earlier.View(), later.View(), mode)) std::abort();
  interpolator.Render(phase, out.Target());
  if (still) {
    // Only the bytes that carry samples are written; compare those.
    for (int p = 0; p < PlaneCount(layout.format); ++p) {
      const PlaneShape shape = PlaneOf(layout, p);
      for (int y = 0; y < shape.lines; ++y) {
        const size_t at = static_cast<size_t>(y * layout.pitch[p]);
        uint8_t expected[8 * 64];
        std::memcpy(expected, earlier.plane[p].data() + at, static_cast<size_t>(shape.lineBytes));
        // A made picture of a 16-bit format keeps the ten sample bits and clears the six below.
        if (ComponentsOf(layout).wide && phase != 0 && phase != kPhaseOne) {
          for (int b = 0; b < shape.lineBytes; b += 2) expected[b] &= 0xC0;
        }
        if (std::memcmp(out.plane[p].data() + at, expected, static_cast<size_t>(shape.lineBytes)) !=
            0)
          std::abort();
      }
    }
  }
  return 0;
}
