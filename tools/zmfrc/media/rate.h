// Exact frame rates and the 100 ns time rules that derive from them.
#pragma once

#include <cstdint>
#include <string>

// A positive rate num / den in lowest terms.
struct Rate {
  int64_t num = 0;
  int64_t den = 1;
};

bool operator==(const Rate& a, const Rate& b);

// The largest numerator or denominator a rate may have; keeps every product below in 128 bits
// and every container field (32-bit) able to carry it after reduction.
inline constexpr int64_t kMaxRateTerm = UINT32_MAX;

// Parses "24", "23.976" (the exact rational of the digits: 23976/1000 = 2997/125),
// "24000/1001" or "24000:1001". Decimals are never rounded to NTSC rates: 29.97 is 2997/100, not
// 30000/1001. Throws MediaError for malformed text, a zero denominator, a rate that is not
// positive, or terms beyond kMaxRateTerm once reduced.
Rate ParseRate(const std::string& text);

// Reduced num / den; throws MediaError when either is not positive or a reduced term is beyond
// kMaxRateTerm.
Rate MakeRate(int64_t num, int64_t den);

// "num/den", or "num" when den is 1.
std::string FormatRate(const Rate& rate);

// The rate as a double, for display and for the filter's single-precision settings.
double RateValue(const Rate& rate);

// Start of frame n (n >= 0): n × 10,000,000 × den / num rounded to the nearest 100 ns unit,
// halves up. Throws MediaError when the time does not fit in 64 bits. The frame's stop is
// FrameStart(rate, n + 1).
int64_t FrameStart(const Rate& rate, int64_t n);

// 10,000,000 × den / num rounded to the nearest unit (at least 1).
int64_t AvgTimePerFrame(const Rate& rate);

// The rate whose frame time is avgTimePerFrame: 10,000,000 / avgTimePerFrame reduced.
// Throws MediaError when avgTimePerFrame is not positive.
Rate RateFromAvgTimePerFrame(int64_t avgTimePerFrame);

// seconds × 10,000,000 rounded to the nearest unit, for a duration given like a rate
// ("2.5" parsed by ParseRate). Throws MediaError beyond the 64-bit range.
int64_t SecondsToUnits(const Rate& seconds);
