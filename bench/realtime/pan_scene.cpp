/*
 * Makes a repeatable moving picture: the constructor builds noise textures once, and Paint
 * assembles frame n from them by copying rows, first a window of the background, then the blocks
 * over it. A frame depends on n alone, so frames can be painted in any order. Textures are kept
 * top line first in the picture's own pixel format; Copy handles clipping and line order.
 */
#include "bench/realtime/pan_scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Background motion per frame, samples (even, so YUY2 pairs stay whole).
constexpr int kPanX = 6;
constexpr int kPanY = 2;

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  return h ^ (h >> 15);
}

// Value noise of one octave: random values on a grid of cell samples, bilinear between.
float Noise(int x, int y, int cell, uint32_t seed) {
  // Cell 64 and x 80 give gx 1 and fx 0.25. Neighbouring cells share their corner values, so no
  // seams show, and the result stays within 0 to 255.
  const int gx = x / cell, gy = y / cell;
  const float fx = float(x % cell) / cell, fy = float(y % cell) / cell;
  auto v = [&](int i, int j) { return float(Hash(gx + i, gy + j, seed) & 0xff); };
  const float top = v(0, 0) + (v(1, 0) - v(0, 0)) * fx;
  const float bottom = v(0, 1) + (v(1, 1) - v(0, 1)) * fx;
  return top + (bottom - top) * fy;
}

uint8_t Clamp(float v) { return uint8_t(std::min(255.0f, std::max(0.0f, v + 0.5f))); }

}  // namespace

// The background is larger by the whole pan, so Paint may be given n from 0 to frames. Texture
// reads format_, so that member must be declared before background_.
PanScene::PanScene(PictureFormat format, int width, int height, int frames)
    : format_(format),
      width_(width),
      height_(height),
      backgroundWidth_(width + kPanX * frames),
      backgroundHeight_(height + kPanY * frames),
      background_(Texture(backgroundWidth_, backgroundHeight_, 1)) {
  const struct {
    int width, height, x0, y0, dx, dy;
  } layout[] = {{240, 180, 100, 120, 10, 4},
                {320, 200, 1400, 300, -8, 2},
                {160, 240, 800, 700, 4, -6},
                {200, 160, 300, 800, 14, -2},
                {280, 140, 1200, 60, -4, 6}};
  // The background has seed 1 and the blocks 2 to 6; with the offsets added in Texture, no two
  // noise fields share a seed.
  uint32_t seed = 2;
  for (const auto& l : layout) {
    blocks_.push_back(
        {l.width, l.height, l.x0, l.y0, l.dx, l.dy, Texture(l.width, l.height, seed++)});
  }
}

std::vector<uint8_t> PanScene::Texture(int width, int height, uint32_t seed) const {
  const int bpp = BytesPerPixel();
  std::vector<uint8_t> out(size_t(width) * height * bpp);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Coarse shapes, middle detail and fine grain; colour from slow fields.
      const float luma = 0.45f * Noise(x, y, 64, seed) + 0.35f * Noise(x, y, 12, seed + 7) +
                         0.2f * Noise(x, y, 3, seed + 13);
      const float u = Noise(x, y, 96, seed + 21) - 128.0f;
      const float v = Noise(x, y, 96, seed + 37) - 128.0f;
      uint8_t* p = &out[(size_t(y) * width + x) * bpp];
      if (format_ == PictureFormat::Rgb32) {
        p[0] = Clamp(luma + 1.772f * u * 0.5f);
        p[1] = Clamp(luma - 0.344f * u * 0.5f - 0.714f * v * 0.5f);
        p[2] = Clamp(luma + 1.402f * v * 0.5f);
        p[3] = 0;
      } else {
        // Luma 0 to 255 becomes 16 to 235. Even samples carry U and odd ones V.
        p[0] = Clamp(16 + luma * 219 / 255);
        p[1] = Clamp(128 + ((x & 1) ? v : u) * 0.4f);
      }
    }
  }
  return out;
}

void PanScene::Copy(const uint8_t* from, int fromPitch, int x, int y, int width, int height,
                    uint8_t* picture) const {
  const int bpp = BytesPerPixel();
  // Clipped to the picture.
  const int left = std::max(0, -x), top = std::max(0, -y);
  // A block 240 wide at x = -60 has left = 60, so its columns from 60 on land at the picture's
  // left edge.
  const int right = std::min(width, width_ - x), bottom = std::min(height, height_ - y);
  if (left >= right || top >= bottom) return;
  for (int row = top; row < bottom; ++row) {
    // RGB32 pictures are stored bottom line first.
    const int line = format_ == PictureFormat::Rgb32 ? height_ - 1 - (y + row) : y + row;
    std::memcpy(picture + size_t(line) * Pitch() + size_t(x + left) * bpp,
                from + size_t(row) * fromPitch + size_t(left) * bpp, size_t(right - left) * bpp);
  }
}

void PanScene::Paint(int n, uint8_t* picture) const {
  const int bpp = BytesPerPixel();
  const int bx = kPanX * n, by = kPanY * n;
  Copy(&background_[(size_t(by) * backgroundWidth_ + bx) * bpp], backgroundWidth_ * bpp, 0, 0,
       width_, height_, picture);
  for (const Block& b : blocks_) {
    // Across the picture and round again, entering at the other side.
    const int spanX = width_ + b.width, spanY = height_ + b.height;
    // The second % is needed because the first keeps a negative sign. With width_ 1920, block
    // width 320, x0 1400, dx -8 and n 200: -200 becomes 2040, so x is 1720.
    const int x = ((b.x0 + b.dx * n) % spanX + spanX) % spanX - b.width;
    const int y = ((b.y0 + b.dy * n) % spanY + spanY) % spanY - b.height;
    // Clearing the low bit keeps x even, so U and V stay in their places.
    Copy(b.pixels.data(), b.width * bpp, x & ~1, y, b.width, b.height, picture);
  }
}
