// How the pictures that the interpolation reads and writes lie in memory, as plain values.
//
// A picture is one to three planes of lines; a plane's line n starts n × pitch bytes into it.
// The interpolation works on components: the samples of one kind (luma, one chroma or one
// colour channel) inside a plane, `step` bytes apart along a line. Chroma components are
// subsampled by 2 horizontally (4:2:2) or in both directions (4:2:0); their counts round up.
// 16-bit formats carry 10-bit samples in the high bits of little-endian words. All of it is
// read from the pixel format table (formats/pixel_format.h).
#pragma once

#include <cstdint>

#include "formats/pixel_format.h"

inline constexpr int kMaxPlanes = kMaxFormatPlanes;
inline constexpr int kMaxComponents = kMaxFormatComponents;
// Pictures wider or taller than this are not interpolated (the arithmetic stays in 32 bits).
inline constexpr int32_t kMaxInterpolationSide = 16384;

struct PictureLayout {
  PixelFormat format = PixelFormat::kRgb32;
  int32_t width = 0;
  int32_t height = 0;
  int64_t pitch[kMaxPlanes] = {};  // bytes per line of each plane
};

struct PictureView {
  const uint8_t* plane[kMaxPlanes] = {};
};

struct PictureTarget {
  uint8_t* plane[kMaxPlanes] = {};
};

// Lines of a plane and the bytes of each line that carry samples.
struct PlaneShape {
  int32_t lines = 0;
  int32_t lineBytes = 0;
};

struct ComponentShape {
  int plane = 0;
  int32_t offset = 0;  // bytes from the line start to the first sample
  int32_t step = 1;    // bytes from one sample to the next along a line
  int32_t width = 0;
  int32_t height = 0;
  int shiftX = 0;  // log2 of the horizontal subsampling
  int shiftY = 0;  // log2 of the vertical subsampling
};

struct ComponentSet {
  ComponentShape component[kMaxComponents];
  int count = 0;
  int luma = -1;      // the component motion is estimated on; -1: luma from R, G, B
  bool wide = false;  // 16-bit words with the sample in the top 10 bits
};

int PlaneCount(PixelFormat format);
PlaneShape PlaneOf(const PictureLayout& layout, int plane);
ComponentSet ComponentsOf(const PictureLayout& layout);

// Width and height in 1..kMaxInterpolationSide and every plane's pitch at least its line bytes.
bool IsInterpolable(const PictureLayout& layout);

// Bytes a plane occupies: pitch × (lines - 1) + line bytes.
int64_t PlaneBytes(const PictureLayout& layout, int plane);
