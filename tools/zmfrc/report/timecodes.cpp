/*
 * Turns output records into timecode lines with integer arithmetic throughout, so no
 * floating-point error builds up. Add converts a start to a slot number, and SlotMilliseconds
 * prints that slot's time. Add carries the previous start and slot forward, so records must come
 * in output order.
 */
#include "tools/zmfrc/report/timecodes.h"

#include <cstdio>

namespace {

// a / b rounded to nearest, halves toward +infinity; b > 0.
__int128 RoundedDivision(__int128 a, __int128 b) {
  const __int128 twice = 2 * a + b;
  const __int128 q = twice / (2 * b);
  // Division truncates toward zero, so a negative remainder needs one step down: -5 / 3 gives
  // twice = -7, q = -1, remainder -1, result -2.
  return (twice % (2 * b) < 0) ? q - 1 : q;  // floor for negative numerators
}

constexpr int64_t kUnitsPerSecond = 10'000'000;

}  // namespace

int64_t NearestSlot(const Rate& rate, int64_t units) {
  return static_cast<int64_t>(RoundedDivision(static_cast<__int128>(units) * rate.num,
                                              static_cast<__int128>(rate.den) * kUnitsPerSecond));
}

std::string SlotMilliseconds(const Rate& rate, int64_t slot) {
  const __int128 micro =
      RoundedDivision(static_cast<__int128>(slot) * rate.den * 1'000'000, rate.num);
  const bool negative = micro < 0;
  const unsigned __int128 magnitude = static_cast<unsigned __int128>(negative ? -micro : micro);
  std::string text =
      (negative ? "-" : "") + std::to_string(static_cast<uint64_t>(magnitude / 1000));
  const unsigned fraction = static_cast<unsigned>(magnitude % 1000);
  if (fraction != 0) {
    char digits[8];
    // Padding keeps the leading zeros: 50 becomes ".050", then ".05".
    std::snprintf(digits, sizeof digits, ".%03u", fraction);
    std::string f = digits;
    while (f.back() == '0') f.pop_back();
    text += f;
  }
  return text;
}

TimecodesWriter::TimecodesWriter(std::ostream& out, const Rate& rate) : out_(out), rate_(rate) {
  out_ << "# timestamp format v2\n";
}

void TimecodesWriter::Add(const OutputRecord& r) {
  // At 24000/1001, a step of 417083 units is 0.9999992 slots, which rounds to 1.
  const int64_t slot =
      first_ ? NearestSlot(rate_, r.start) : lastSlot_ + NearestSlot(rate_, r.start - lastStart_);
  first_ = false;
  lastStart_ = r.start;
  lastSlot_ = slot;
  out_ << SlotMilliseconds(rate_, slot) << '\n';
}
