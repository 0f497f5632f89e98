#include "engine/interpolation/slot_phase.h"

#include "engine/interpolation/frame_interpolator.h"

int SlotPhase(int64_t slotStart, int64_t prevStart, int64_t curStart) {
  if (curStart <= prevStart || slotStart <= prevStart) return 0;
  if (slotStart >= curStart) return kPhaseOne;
  // Differences of two signed times, as unsigned values (they fit: both are positive), scaled
  // down until the product by 256 fits 64 bits.
  uint64_t offset = static_cast<uint64_t>(slotStart) - static_cast<uint64_t>(prevStart);
  uint64_t span = static_cast<uint64_t>(curStart) - static_cast<uint64_t>(prevStart);
  while (span > (UINT64_MAX >> 10)) {
    offset >>= 1;
    span >>= 1;
  }
  return static_cast<int>((offset * 2 * kPhaseOne + span) / (2 * span));
}
