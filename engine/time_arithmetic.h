// Time sums that saturate instead of overflowing (times come from outside input).
#pragma once

#include <cstdint>

// a + b clamped to the int64 range.
int64_t AddTime(int64_t a, int64_t b);
