/*
 * Swaps lines in place from both ends inward, leaving the middle line of an odd count alone.
 */
#include "tools/zmfrc/media/row_order.h"

#include <algorithm>

void FlipRows(uint8_t* data, size_t rows, size_t rowBytes) {
  // With no rows, rows - 1 would wrap to the largest size_t.
  if (rows < 2) return;
  for (size_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
    std::swap_ranges(data + top * rowBytes, data + (top + 1) * rowBytes, data + bottom * rowBytes);
  }
}
