// The inner loops of the interpolation, in plain code and with SSE2 and AVX2 intrinsics. Every
// level computes the same integers, so results do not depend on the processor.
#pragma once

#include <cstddef>
#include <cstdint>

enum class SimdLevel : int32_t { kPlain = 0, kSse2 = 1, kAvx2 = 2 };

// The best level this processor runs.
SimdLevel SupportedSimdLevel();

struct PixelKernels {
  // Sum of absolute differences of two 16 × 16 windows of bytes.
  uint32_t (*sad16)(const uint8_t* a, ptrdiff_t aPitch, const uint8_t* b, ptrdiff_t bPitch);
  // The 16 × 16 window fx / 16 and fy / 16 of a sample past src (fx, fy in 0..15), bilinear:
  // out = (Σ weight × sample + 128) >> 8 over the 2 × 2 neighbours, weights summing to 256.
  // Reads 17 × 17 bytes; out has a pitch of 16.
  void (*bilinear16)(const uint8_t* src, ptrdiff_t pitch, int fx, int fy, uint8_t* out);
  // out[i] = (a[i] × (256 - w) + b[i] × w + 128) >> 8, w in 0..256.
  void (*blend8)(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t count, int w);
  // The same on the 10 bits in the top of little-endian 16-bit words (any alignment):
  // out = blend(a >> 6, b >> 6) << 6 over `count` words.
  void (*blend10)(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t count, int w);
  // Eight samples, `step` (1 or 2) bytes apart, interpolated by separable taps: out[x] =
  // (Σ_j wy[j] × Σ_i wx[i] × rows[j][(x + i) × step] + 128) >> 8 (arithmetic), x in 0..7,
  // i < taps, j < rowCount; weights of 64 in all along each axis, |wx| summing to at most 128.
  void (*interpolate8)(const uint8_t* const rows[4], int rowCount, const int wy[4], const int wx[4],
                       int taps, int step, int16_t out[8]);
};

// The kernels of `level`, or of the best supported level below it.
const PixelKernels& KernelsFor(SimdLevel level);

// One level's kernels (defined in its own file).
const PixelKernels& PlainKernels();
const PixelKernels& Sse2Kernels();
const PixelKernels& Avx2Kernels();
