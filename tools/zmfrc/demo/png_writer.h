// PNG encoding of 8-bit RGB pictures, compressed with zlib.
#pragma once

#include <cstdint>
#include <vector>

// An 8-bit RGB picture, lines top-down, 3 bytes a pixel.
struct RgbImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;  // width × height × 3
};

// The bytes of a PNG file showing image. Precondition: pixels holds width × height × 3 bytes
// and both sizes are positive and below 2^24. Throws std::runtime_error when zlib fails.
std::vector<uint8_t> EncodePng(const RgbImage& image);
