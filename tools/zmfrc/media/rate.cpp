/*
 * Keeps frame rates as reduced integer fractions and turns them into 100 ns times without floating
 * point. Text and frame times both pass through MakeRate, which reduces them and enforces the term
 * limit. FrameStart does the time arithmetic in 128 bits, and AvgTimePerFrame and SecondsToUnits
 * reuse it as the start of frame 1. Bad input is reported as MediaError.
 */
#include "tools/zmfrc/media/rate.h"

#include <cctype>
#include <numeric>

#include "tools/zmfrc/media/media_error.h"

namespace {

constexpr int64_t kUnitsPerSecond = 10'000'000;

// Parses a run of decimal digits into value; false when empty or beyond limit.
bool ParseDigits(const std::string& digits, int64_t limit, int64_t& value) {
  if (digits.empty()) return false;
  value = 0;
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    // Tests before multiplying, so value × 10 + digit cannot overflow: with limit 999, value 99
    // and digit 9 pass because (999 - 9) / 10 is 99.
    if (value > (limit - (c - '0')) / 10) return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// Rounds the non-negative quotient a / b (b > 0) to nearest, halves up.
unsigned __int128 RoundedQuotient(unsigned __int128 a, unsigned __int128 b) {
  return (a + b / 2) / b;
}

}  // namespace

bool operator==(const Rate& a, const Rate& b) { return a.num == b.num && a.den == b.den; }

Rate MakeRate(int64_t num, int64_t den) {
  if (num <= 0 || den <= 0) throw MediaError("the rate must be a positive number");
  const int64_t g = std::gcd(num, den);
  Rate r{num / g, den / g};
  // The limit applies after reduction, so 23976/1000 is judged as 2997/125 (gcd 8).
  if (r.num > kMaxRateTerm || r.den > kMaxRateTerm) {
    throw MediaError("the rate " + std::to_string(r.num) + "/" + std::to_string(r.den) +
                     " has terms too large");
  }
  return r;
}

Rate ParseRate(const std::string& text) {
  const std::string bad = "'" + text + "' is not a rate (use 25, 29.97, 30000/1001 or 30000:1001)";
  // Digit strings are capped well below the int64 range; gcd reduction happens afterwards.
  constexpr int64_t kDigitLimit = 999'999'999'999'999LL;
  int64_t num = 0;
  int64_t den = 1;
  const auto slash = text.find_first_of("/:");
  const auto dot = text.find('.');
  if (slash != std::string::npos) {
    if (!ParseDigits(text.substr(0, slash), kDigitLimit, num) ||
        !ParseDigits(text.substr(slash + 1), kDigitLimit, den)) {
      throw MediaError(bad);
    }
    if (den == 0) throw MediaError("'" + text + "' has a zero denominator");
  } else if (dot != std::string::npos) {
    const std::string whole = text.substr(0, dot);
    const std::string fraction = text.substr(dot + 1);
    if (fraction.empty() || fraction.size() > 9) {
      throw MediaError(bad);
    }
    int64_t w = 0;
    int64_t f = 0;
    // An empty whole part counts as 0, so .5 becomes 5/10. Nine digits at most on each side keep
    // num below 10^18, inside int64_t.
    if ((!whole.empty() && !ParseDigits(whole, 999'999'999LL, w)) ||
        !ParseDigits(fraction, kDigitLimit, f)) {
      throw MediaError(bad);
    }
    den = 1;
    for (size_t i = 0; i < fraction.size(); ++i) den *= 10;
    // 29.97 gives w = 29, f = 97, den = 100 and so num = 2997.
    num = w * den + f;
  } else if (!ParseDigits(text, kDigitLimit, num)) {
    throw MediaError(bad);
  }
  if (num == 0) throw MediaError("'" + text + "' is not a positive rate");
  return MakeRate(num, den);
}

std::string FormatRate(const Rate& rate) {
  if (rate.den == 1) return std::to_string(rate.num);
  return std::to_string(rate.num) + "/" + std::to_string(rate.den);
}

double RateValue(const Rate& rate) {
  return static_cast<double>(rate.num) / static_cast<double>(rate.den);
}

int64_t FrameStart(const Rate& rate, int64_t n) {
  if (n < 0 || rate.num <= 0 || rate.den <= 0) throw MediaError("invalid frame time request");
  // Starts are computed from n, not by adding rounded durations, so errors do not build up: at
  // 30000/1001 frame 1 starts at 333667 (333666.67 rounded) and frame 3 at 1001000, not 1001001.
  const unsigned __int128 units =
      static_cast<unsigned __int128>(n) * kUnitsPerSecond * static_cast<uint64_t>(rate.den);
  const unsigned __int128 start = RoundedQuotient(units, static_cast<uint64_t>(rate.num));
  if (start > static_cast<unsigned __int128>(INT64_MAX)) {
    throw MediaError("frame " + std::to_string(n) + " lies beyond the time range");
  }
  return static_cast<int64_t>(start);
}

int64_t AvgTimePerFrame(const Rate& rate) {
  const int64_t avg = FrameStart(rate, 1);
  // Above 20,000,000 frames per second the quotient rounds to 0, a frame time
  // RateFromAvgTimePerFrame would reject.
  return avg > 0 ? avg : 1;
}

Rate RateFromAvgTimePerFrame(int64_t avgTimePerFrame) {
  if (avgTimePerFrame <= 0) throw MediaError("the frame time must be positive");
  return MakeRate(kUnitsPerSecond, avgTimePerFrame);
}

int64_t SecondsToUnits(const Rate& seconds) {
  // A duration is the frame time of its reciprocal rate: 2.5 s is 5/2, so frame 1 at rate 2/5
  // starts at 25,000,000 units. Zero seconds makes MakeRate throw.
  return FrameStart(MakeRate(seconds.den, seconds.num), 1);
}
