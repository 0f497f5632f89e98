// Two's-complement narrowing to 32 bits, defined for every value (header only, pure).
#pragma once

#include <cstdint>

// The signed 32-bit value whose bits are `bits`.
constexpr int32_t WrapToInt32(uint32_t bits) {
  return bits <= uint32_t{INT32_MAX} ? static_cast<int32_t>(bits)
                                     : static_cast<int32_t>(bits - 0x80000000u) + INT32_MIN;
}
