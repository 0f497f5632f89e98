// Where an output slot lies between the two input frames it is made from, as the phase the
// interpolator takes.
#pragma once

#include <cstdint>

// The phase (0..256) of the slot starting at slotStart between the frames starting at
// prevStart and curStart: (slotStart - prevStart) / (curStart - prevStart) in 1/256, rounded to
// nearest. A slot at or before the previous frame gives 0 (the previous frame itself), one at or
// after the current frame 256; a pair whose times do not increase gives 0.
int SlotPhase(int64_t slotStart, int64_t prevStart, int64_t curStart);
