// SSE2 kernels (part of every x86-64 processor).
#include "engine/interpolation/pixel_kernels.h"

#if defined(__x86_64__)
#include <emmintrin.h>

namespace {

// Loads are unaligned because src + 1 and arbitrary pitches rule out 16-byte alignment.
__m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

uint32_t Sad16(const uint8_t* a, ptrdiff_t aPitch, const uint8_t* b, ptrdiff_t bPitch) {
  __m128i sum = _mm_setzero_si128();
  for (int y = 0; y < 16; ++y, a += aPitch, b += bPitch) {
    // The instruction leaves one sum per eight bytes, in the low part of each 64-bit half; the
    // return adds the two halves.
    sum = _mm_add_epi64(sum, _mm_sad_epu8(Load(a), Load(b)));
  }
  return static_cast<uint32_t>(_mm_cvtsi128_si32(sum) + _mm_cvtsi128_si32(_mm_srli_si128(sum, 8)));
}

// Σ weight × sample over 8 lanes of 16 bits (products and sum fit: weights sum to 256).
__m128i Weighted(__m128i s00, __m128i s01, __m128i s10, __m128i s11, __m128i w00, __m128i w01,
                 __m128i w10, __m128i w11) {
  __m128i sum = _mm_add_epi16(_mm_mullo_epi16(s00, w00), _mm_mullo_epi16(s01, w01));
  sum = _mm_add_epi16(sum, _mm_mullo_epi16(s10, w10));
  sum = _mm_add_epi16(sum, _mm_mullo_epi16(s11, w11));
  // A logical shift, because the rounded sum can reach 65408 and would read as negative in a
  // signed lane.
  return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(128)), 8);
}

void Bilinear16(const uint8_t* src, ptrdiff_t pitch, int fx, int fy, uint8_t* out) {
  const __m128i w00 = _mm_set1_epi16(static_cast<int16_t>((16 - fx) * (16 - fy)));
  const __m128i w01 = _mm_set1_epi16(static_cast<int16_t>(fx * (16 - fy)));
  const __m128i w10 = _mm_set1_epi16(static_cast<int16_t>((16 - fx) * fy));
  const __m128i w11 = _mm_set1_epi16(static_cast<int16_t>(fx * fy));
  const __m128i zero = _mm_setzero_si128();
  __m128i top = Load(src);
  __m128i topRight = Load(src + 1);
  for (int y = 0; y < 16; ++y, out += 16) {
    src += pitch;
    const __m128i bottom = Load(src);
    const __m128i bottomRight = Load(src + 1);
    // Interleaving with zero widens bytes to 16 bits, pixels 0 to 7 here and 8 to 15 in hi; the
    // pack below restores their order and, with lanes at most 255, never clamps.
    const __m128i lo = Weighted(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(topRight, zero),
                                _mm_unpacklo_epi8(bottom, zero),
                                _mm_unpacklo_epi8(bottomRight, zero), w00, w01, w10, w11);
    const __m128i hi = Weighted(_mm_unpackhi_epi8(top, zero), _mm_unpackhi_epi8(topRight, zero),
                                _mm_unpackhi_epi8(bottom, zero),
                                _mm_unpackhi_epi8(bottomRight, zero), w00, w01, w10, w11);
    Store(out, _mm_packus_epi16(lo, hi));
    // Carrying the row over saves reloading it, and works because src has already advanced to it.
    top = bottom;
    topRight = bottomRight;
  }
}

// Takes samples already widened to 16 bits. Since wa + wb = 256, the sum stays within 65408 and
// needs no 32-bit step.
__m128i Blend8Lanes(__m128i a, __m128i b, __m128i wa, __m128i wb) {
  const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(a, wa), _mm_mullo_epi16(b, wb));
  return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(128)), 8);
}

void Blend8(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t count, int w) {
  const __m128i wa = _mm_set1_epi16(static_cast<int16_t>(256 - w));
  const __m128i wb = _mm_set1_epi16(static_cast<int16_t>(w));
  const __m128i zero = _mm_setzero_si128();
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i va = Load(a + i);
    const __m128i vb = Load(b + i);
    const __m128i lo =
        Blend8Lanes(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero), wa, wb);
    const __m128i hi =
        Blend8Lanes(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero), wa, wb);
    Store(out + i, _mm_packus_epi16(lo, hi));
  }
  // Finishes the last 0 to 15 bytes with the same formula; a count below 16 is handled here
  // entirely.
  PlainKernels().blend8(a + i, b + i, out + i, count - i, w);
}

void Blend10(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t count, int w) {
  // Pairs (a, b) against weights (256 - w, w): one madd gives each 32-bit weighted sum.
  const __m128i weights = _mm_set1_epi32(static_cast<int32_t>((w << 16) | (256 - w)));
  const __m128i round = _mm_set1_epi32(128);
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    // Dropping the low six bits leaves 0..1023, which madd's signed 16-bit inputs can hold; raw
    // words of 0x8000 and up would count as negative.
    const __m128i va = _mm_srli_epi16(Load(a + 2 * i), 6);
    const __m128i vb = _mm_srli_epi16(Load(b + 2 * i), 6);
    // Interleaving puts a in the low half of each pair, matching 256 - w in the low half of the
    // weights. With a = 1000, b = 200 and w = 64: (192000 + 12800 + 128) >> 8 = 800.
    const __m128i lo = _mm_srli_epi32(
        _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(va, vb), weights), round), 8);
    const __m128i hi = _mm_srli_epi32(
        _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(va, vb), weights), round), 8);
    // The signed pack cannot saturate, as each lane is at most 1023.
    Store(out + 2 * i, _mm_slli_epi16(_mm_packs_epi32(lo, hi), 6));
  }
  // i counts words while the pointers count bytes, hence 2 * i for the offsets but count - i for
  // the length.
  PlainKernels().blend10(a + 2 * i, b + 2 * i, out + 2 * i, count - i, w);
}

__m128i Load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }

// Eight samples from p, `step` bytes apart, as 16-bit lanes; reads no byte past the last one
// (the last sample of a line may end its buffer).
__m128i EightSamples(const uint8_t* p, int step) {
  if (step == 1) return _mm_unpacklo_epi8(Load8(p), _mm_setzero_si128());
  // Samples 0..3 are the even bytes of p[0..7], samples 4..7 the odd bytes of p[7..14].
  const __m128i first = _mm_and_si128(Load8(p), _mm_set1_epi16(0x00FF));
  // Loading from p + 7 rather than p + 8 ends the read at p[14], which is sample 7. The 16-bit
  // lanes then hold bytes (7, 8), (9, 10) and so on, and the shift keeps the upper byte of each:
  // 8, 10, 12, 14.
  const __m128i second = _mm_srli_epi16(Load8(p + 7), 8);
  return _mm_unpacklo_epi64(first, second);
}

void Interpolate8(const uint8_t* const rows[4], int rowCount, const int wy[4], const int wx[4],
                  int taps, int step, int16_t out[8]) {
  // EightSamples treats any step other than 1 as 2, so other steps must leave here.
  if (step != 1 && step != 2)
    return PlainKernels().interpolate8(rows, rowCount, wy, wx, taps, step, out);
  // Each row's horizontal sum fits 16 bits; rows are paired into 32-bit sums by madd.
  __m128i line[4];
  // rowCount must be 1 to 4: line has four entries, and wy[0] is used unconditionally below.
  for (int j = 0; j < rowCount; ++j) {
    __m128i sum = _mm_setzero_si128();
    for (int i = 0; i < taps; ++i) {
      // With |wx| summing to at most 128, a row's sum stays within 255 × 128 = 32640, so neither
      // it nor a partial sum overflows a signed lane.
      sum = _mm_add_epi16(sum, _mm_mullo_epi16(EightSamples(rows[j] + i * step, step),
                                               _mm_set1_epi16(static_cast<int16_t>(wx[i]))));
    }
    line[j] = sum;
  }
  // Absent rows become zero so that the fixed four-row sum below reads defined values.
  for (int j = rowCount; j < 4; ++j) line[j] = _mm_setzero_si128();
  // The cast to 16 bits stops a negative a from spreading its sign bits over b: a = -8, b = 72
  // gives 0x0048FFF8.
  auto pair = [](int a, int b) {
    return _mm_set1_epi32(
        static_cast<int32_t>((static_cast<uint32_t>(b) << 16) | static_cast<uint16_t>(a)));
  };
  // Entries of wy at or past rowCount are not read, as in the scalar loop.
  const int w2 = rowCount > 2 ? wy[2] : 0;
  const int w3 = rowCount > 3 ? wy[3] : 0;
  const int w1 = rowCount > 1 ? wy[1] : 0;
  const __m128i upper = pair(wy[0], w1);
  const __m128i lower = pair(w2, w3);
  const __m128i round = _mm_set1_epi32(128);
  // Each madd yields two rows' weighted sum per output sample, and adding both covers all four.
  // The shift is arithmetic because sums may be negative: -300 gives (-300 + 128) >> 8 = -1.
  const __m128i lo = _mm_srai_epi32(
      _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(line[0], line[1]), upper),
                                  _mm_madd_epi16(_mm_unpacklo_epi16(line[2], line[3]), lower)),
                    round),
      8);
  const __m128i hi = _mm_srai_epi32(
      _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(line[0], line[1]), upper),
                                  _mm_madd_epi16(_mm_unpackhi_epi16(line[2], line[3]), lower)),
                    round),
      8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packs_epi32(lo, hi));
}

}  // namespace

const PixelKernels& Sse2Kernels() {
  static const PixelKernels kernels{Sad16, Bilinear16, Blend8, Blend10, Interpolate8};
  return kernels;
}

#else

// Keeps the symbol defined for KernelsFor on other processors.
const PixelKernels& Sse2Kernels() { return PlainKernels(); }

#endif
