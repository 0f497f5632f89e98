// The 8-bit luma of a picture and its halved copies, each with a border of repeated edge
// samples wide enough for every window that motion search reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/interpolation/interpolation_picture.h"

class BandPool;

// Largest motion followed between two pictures, in full-size pixels along each axis.
inline constexpr int kMaxMotion = 128;

class LumaPlane {
 public:
  void Resize(int width, int height, int border);
  // Repeats the edge samples into the border.
  void FillBorder();
  // Replaces every sample v, border included, by table[v].
  void Map(const uint8_t table[256], BandPool& pool);

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  ptrdiff_t Pitch() const { return m_pitch; }
  // Sample (x, y); x and y may reach into the border.
  const uint8_t* At(int x, int y) const { return m_origin + y * m_pitch + x; }
  uint8_t* Row(int y) { return m_origin + y * m_pitch; }

 private:
  std::vector<uint8_t> m_bytes;
  uint8_t* m_origin = nullptr;
  int m_width = 0;
  int m_height = 0;
  int m_border = 0;
  ptrdiff_t m_pitch = 0;
};

// Border of level l: the largest motion at that scale plus the reach of the search windows.
int PyramidBorder(int level);

class LumaPyramid {
 public:
  // Takes the luma of `picture` (layout must be interpolable) and halves it down to levels of
  // at least 24 samples along each axis, at most kMaxLevels in all.
  void Build(const PictureLayout& layout, const PictureView& picture, BandPool& pool);

  // Replaces every level's samples v by table[v].
  void Map(const uint8_t table[256], BandPool& pool);

  static constexpr int kMaxLevels = 5;
  int Levels() const { return m_levels; }
  const LumaPlane& Level(int l) const { return m_planes[l]; }

 private:
  LumaPlane m_planes[kMaxLevels];
  int m_levels = 0;
};
