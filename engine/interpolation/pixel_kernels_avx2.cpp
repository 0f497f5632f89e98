// AVX2 kernels, compiled for AVX2 function by function and chosen only on processors that
// have it.
#include "engine/interpolation/pixel_kernels.h"

#if defined(__x86_64__)
#include <immintrin.h>

// Helpers need this as well as the kernels: an AVX2 intrinsic cannot be inlined into a function
// that is not built for that target.
#define ZM_AVX2 __attribute__((target("avx2")))

namespace {

// Puts one row in each 128-bit half, so Sad16 covers two rows per pass.
ZM_AVX2 __m256i LoadRows(const uint8_t* first, const uint8_t* second) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(second)), 1);
}

ZM_AVX2 __m256i Widen(const uint8_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Packs the two halves as separate 128-bit operands because the 256-bit pack works within each
// half and would leave the 16 pixels out of order.
ZM_AVX2 void StoreNarrowed(uint8_t* p, __m256i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                   _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
}

ZM_AVX2 uint32_t Sad16(const uint8_t* a, ptrdiff_t aPitch, const uint8_t* b, ptrdiff_t bPitch) {
  __m256i sum = _mm256_setzero_si256();
  for (int y = 0; y < 16; y += 2, a += 2 * aPitch, b += 2 * bPitch) {
    // Each 64-bit lane gains at most 16 × 255 / 2 = 2040 per pass, 16320 after eight, so reading
    // only the low 32 bits below loses nothing.
    sum = _mm256_add_epi64(sum, _mm256_sad_epu8(LoadRows(a, a + aPitch), LoadRows(b, b + bPitch)));
  }
  const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(half) +
                               _mm_cvtsi128_si32(_mm_srli_si128(half, 8)));
}

ZM_AVX2 void Bilinear16(const uint8_t* src, ptrdiff_t pitch, int fx, int fy, uint8_t* out) {
  const __m256i w00 = _mm256_set1_epi16(static_cast<int16_t>((16 - fx) * (16 - fy)));
  const __m256i w01 = _mm256_set1_epi16(static_cast<int16_t>(fx * (16 - fy)));
  const __m256i w10 = _mm256_set1_epi16(static_cast<int16_t>((16 - fx) * fy));
  const __m256i w11 = _mm256_set1_epi16(static_cast<int16_t>(fx * fy));
  const __m256i round = _mm256_set1_epi16(128);
  __m256i top = Widen(src);
  __m256i topRight = Widen(src + 1);
  for (int y = 0; y < 16; ++y, out += 16) {
    src += pitch;
    const __m256i bottom = Widen(src);
    const __m256i bottomRight = Widen(src + 1);
    __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(top, w00), _mm256_mullo_epi16(topRight, w01));
    sum = _mm256_add_epi16(sum, _mm256_mullo_epi16(bottom, w10));
    sum = _mm256_add_epi16(sum, _mm256_mullo_epi16(bottomRight, w11));
    // The sum peaks at 255 × 256 + 128 = 65408, which fits 16 bits only as unsigned; the shift
    // must be logical, since an arithmetic one would take sums above 32767 as negative.
    StoreNarrowed(out, _mm256_srli_epi16(_mm256_add_epi16(sum, round), 8));
    // This bottom row is the next top row, so each of the 17 source rows is loaded once.
    top = bottom;
    topRight = bottomRight;
  }
}

ZM_AVX2 void Blend8(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t count, int w) {
  const __m256i wa = _mm256_set1_epi16(static_cast<int16_t>(256 - w));
  const __m256i wb = _mm256_set1_epi16(static_cast<int16_t>(w));
  const __m256i round = _mm256_set1_epi16(128);
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(Widen(a + i), wa),
                                         _mm256_mullo_epi16(Widen(b + i), wb));
    StoreNarrowed(out + i, _mm256_srli_epi16(_mm256_add_epi16(sum, round), 8));
  }
  // The 0 to 15 bytes left over go to the scalar kernel; with count = 35, i stops at 32 and three
  // remain.
  PlainKernels().blend8(a + i, b + i, out + i, count - i, w);
}

}  // namespace

const PixelKernels& Avx2Kernels() {
  // The 10-bit blend is memory bound and the interpolation works on eight lanes: SSE2's serve.
  static const PixelKernels kernels{Sad16, Bilinear16, Blend8, Sse2Kernels().blend10,
                                    Sse2Kernels().interpolate8};
  return kernels;
}

#else

// KernelsFor refers to this symbol on every platform, so it must exist here too, though
// SupportedSimdLevel reports kPlain and the level is never chosen.
const PixelKernels& Avx2Kernels() { return PlainKernels(); }

#endif
