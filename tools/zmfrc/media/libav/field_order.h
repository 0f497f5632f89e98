// FFmpeg's field order and DirectShow's interlace flags. DirectShow numbers the fields by the
// television system: field 1 is the top field at PAL-like rates and the bottom field at NTSC
// rates, so "field 1 first" means top field first at 25 or 50 frames a second and bottom field
// first at 29.97 or 59.94.
#pragma once

#include <cstdint>

#include "tools/zmfrc/media/rate.h"

// True for the NTSC family: 24000/1001, 30000/1001, 60000/1001 and any other rate whose frame
// time is that of one of them to the 100 ns unit.
bool IsNtscRate(const Rate& rate);

// dwInterlaceFlags of a stream: 0 when progressive; else interlaced, both fields in each
// sample in a regular pattern, bob or weave, and field 1 first as the rate numbers the fields.
uint32_t InterlaceFlagsFor(bool interlaced, bool topFieldFirst, const Rate& rate);

// Whether a stream with these flags shows its top field first (false for progressive flags).
bool TopFieldFirst(uint32_t interlaceFlags, const Rate& rate);
