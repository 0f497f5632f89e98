// An 8-bit grey picture, lines top-down: what the test pattern and the contact sheet draw on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct GrayImage {
  GrayImage() = default;
  GrayImage(int32_t w, int32_t h, uint8_t fill)
      : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), fill) {}

  // Sets one pixel; points outside the picture are ignored.
  void Set(int32_t x, int32_t y, uint8_t v) {
    if (x >= 0 && y >= 0 && x < width && y < height) {
      pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = v;
    }
  }
  // Precondition: 0 <= x < width, 0 <= y < height.
  uint8_t At(int32_t x, int32_t y) const {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }

  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;
};
