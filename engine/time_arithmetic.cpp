/*
 * Adds times, clamping at the int64 limits.
 */
#include "engine/time_arithmetic.h"

#include "engine/wide_time.h"

// Widening a first keeps the sum exact: INT64_MAX + 1 gives INT64_MAX.
int64_t AddTime(int64_t a, int64_t b) { return SaturateTime(WideTime{a} + b); }
