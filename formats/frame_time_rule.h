// Input frame duration and rate taken from the input media type.
#pragma once

#include <cstdint>

#include "platform/win32.h"

// The timing an input type sets.
struct InputFrameTiming {
  int64_t frameTime = 0;          // frame duration, 100 ns units
  float fps = 0.0f;               // frames per second
  int32_t defaultFieldOrder = 1;  // 1: first fields on even lines (top first); 0: odd lines
};

// 10,000,000.0f / (float)frameTime in single precision (333667 gives 29.97f); 0.0f for 0.
float RateFromFrameDuration(int64_t frameTime);

// The interlaced frame times (166833, 333667, 417188: 59.94, 29.97 and 23.97 frames a second,
// the NTSC family) at which AMINTERLACE_Field1First names the bottom field, so that a field-1-
// first input has its first fields on the odd lines. At every other frame time field 1 is the
// top field, and first fields are on the even lines whatever the flag says.
bool IsFieldOneBottomFrameTime(int64_t frameTime);

// 1 when interlaced frames of these flags (AMINTERLACE_*) at frameTime have their top field
// first, 0 when the bottom one: field 1 (AMINTERLACE_Field1First) is the top field except at
// the frame times of IsFieldOneBottomFrameTime. Flags without AMINTERLACE_IsInterlaced: 1.
int32_t TopFieldFirst(uint32_t flags, int64_t frameTime);

// Interlace flags that name the same field order at frame time `to` as `flags` do at `from`:
// AMINTERLACE_Field1First turns over between the two numberings, nothing else changes.
uint32_t InterlaceFlagsAtFrameTime(uint32_t flags, int64_t from, int64_t to);

// From `current` and mt: frameTime = AvgTimePerFrame of a FORMAT_VideoInfo or
// FORMAT_VideoInfo2 block (other types, or a block too short to hold it, keep it);
// defaultFieldOrder = TopFieldFirst of a VideoInfo2 block's dwInterlaceFlags at that frame
// time (every type sets it: without interlace flags, or another block, 1); then, if frameTime
// is not 0, fps = RateFromFrameDuration(frameTime). Null mt: `current`.
InputFrameTiming ApplyFrameTimeRule(const AM_MEDIA_TYPE* mt, const InputFrameTiming& current);
