/*
 * Scalar versions of the pixel kernels, plus the run-time choice between kernel tables. KernelsFor
 * lowers the requested level to the one SupportedSimdLevel detected, then returns that level's
 * table, a function-local static built on first use. The vector kernels hand leftover elements to
 * the scalar table, so both must round identically or the tail of a run would differ from its
 * start.
 */
#include "engine/interpolation/pixel_kernels.h"

#include <cstdlib>

namespace {

uint32_t Sad16(const uint8_t* a, ptrdiff_t aPitch, const uint8_t* b, ptrdiff_t bPitch) {
  uint32_t sum = 0;
  for (int y = 0; y < 16; ++y, a += aPitch, b += bPitch) {
    for (int x = 0; x < 16; ++x) sum += static_cast<uint32_t>(std::abs(a[x] - b[x]));
  }
  return sum;
}

void Bilinear16(const uint8_t* src, ptrdiff_t pitch, int fx, int fy, uint8_t* out) {
  const int w00 = (16 - fx) * (16 - fy);
  const int w01 = fx * (16 - fy);
  const int w10 = (16 - fx) * fy;
  const int w11 = fx * fy;
  for (int y = 0; y < 16; ++y, src += pitch, out += 16) {
    const uint8_t* next = src + pitch;
    for (int x = 0; x < 16; ++x) {
      // The weights sum to 256, so four samples of 255 give (65280 + 128) >> 8 = 255 and the cast
      // loses nothing.
      out[x] = static_cast<uint8_t>(
          (w00 * src[x] + w01 * src[x + 1] + w10 * next[x] + w11 * next[x + 1] + 128) >> 8);
    }
  }
}

void Blend8(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t count, int w) {
  for (size_t i = 0; i < count; ++i) {
    out[i] = static_cast<uint8_t>((a[i] * (256 - w) + b[i] * w + 128) >> 8);
  }
}

int Word10(const uint8_t* p) { return (p[0] | (p[1] << 8)) >> 6; }

void Blend10(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t count, int w) {
  for (size_t i = 0; i < 2 * count; i += 2) {
    // Words 0xFFC0 (1023) and 0 at w = 128 give (130944 + 128) >> 8 = 512, stored as 0x8000; the
    // low six bits of the output are zero.
    const int word = ((Word10(a + i) * (256 - w) + Word10(b + i) * w + 128) >> 8) << 6;
    out[i] = static_cast<uint8_t>(word);
    out[i + 1] = static_cast<uint8_t>(word >> 8);
  }
}

void Interpolate8(const uint8_t* const rows[4], int rowCount, const int wy[4], const int wx[4],
                  int taps, int step, int16_t out[8]) {
  for (int x = 0; x < 8; ++x) {
    int sum = 0;
    for (int j = 0; j < rowCount; ++j) {
      int line = 0;
      for (int i = 0; i < taps; ++i) line += wx[i] * rows[j][(x + i) * step];
      sum += wy[j] * line;
    }
    // Negative taps can take the result below 0 or above 255, so it stays signed and unclamped.
    out[x] = static_cast<int16_t>((sum + 128) >> 8);
  }
}

}  // namespace

const PixelKernels& PlainKernels() {
  static const PixelKernels kernels{Sad16, Bilinear16, Blend8, Blend10, Interpolate8};
  return kernels;
}

SimdLevel SupportedSimdLevel() {
#if defined(__x86_64__)
  static const SimdLevel level = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? SimdLevel::kAvx2 : SimdLevel::kSse2;
  }();
  return level;
#else
  return SimdLevel::kPlain;
#endif
}

const PixelKernels& KernelsFor(SimdLevel level) {
  const SimdLevel supported = SupportedSimdLevel();
  // The enum values rise with capability, so this comparison keeps a kAvx2 request on an SSE2-only
  // processor from reaching instructions it lacks.
  if (level > supported) level = supported;
  switch (level) {
    case SimdLevel::kAvx2:
      return Avx2Kernels();
    case SimdLevel::kSse2:
      return Sse2Kernels();
    case SimdLevel::kPlain:
      break;
  }
  return PlainKernels();
}
