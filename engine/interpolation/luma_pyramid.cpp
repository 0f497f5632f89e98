/*
 * Reduces a picture to 8-bit luma and keeps a chain of half-size copies of it, each row written by
 * one band of a pool run. Each smaller level is averaged from the one before it, so levels are
 * made in order, and a level's border is filled only after its rows are written. Remapping through
 * a table works in place on the finished levels. Storage is reused while the picture size stays
 * the same.
 */
#include "engine/interpolation/luma_pyramid.h"

#include <algorithm>
#include <cstring>

#include "engine/interpolation/band_pool.h"

namespace {

constexpr int kMinLevelSide = 24;
constexpr int kRowsPerBand = 32;

// Rounds up so that a short last band is counted: 70 rows make 3 bands, the last with 6 rows.
int Bands(int rows) { return (rows + kRowsPerBand - 1) / kRowsPerBand; }

void TakeLumaRow(const PictureLayout& layout, const PictureView& picture, const ComponentSet& set,
                 int y, uint8_t* out) {
  const int width = layout.width;
  if (set.luma < 0) {
    const uint8_t* bgra = picture.plane[0] + y * layout.pitch[0];
    for (int x = 0; x < width; ++x, bgra += 4) {
      // The weights add up to 256, so a grey pixel keeps its value (200 gives 51328 >> 8 = 200)
      // and the result fits a byte without clamping.
      out[x] = static_cast<uint8_t>((29 * bgra[0] + 150 * bgra[1] + 77 * bgra[2] + 128) >> 8);
    }
    return;
  }
  const ComponentShape& c = set.component[set.luma];
  const uint8_t* line = picture.plane[c.plane] + y * layout.pitch[c.plane] + c.offset;
  if (set.wide) {
    // The high byte of each little-endian word.
    for (int x = 0; x < width; ++x) out[x] = line[x * c.step + 1];
  } else if (c.step == 1) {
    std::memcpy(out, line, static_cast<size_t>(width));
  } else {
    for (int x = 0; x < width; ++x) out[x] = line[x * c.step];
  }
}

void HalveRow(const LumaPlane& from, int y, uint8_t* out, int width) {
  const uint8_t* top = from.At(0, 2 * y);
  // With an odd height the last output row has no second source row, so the last one counts twice;
  // x1 does the same for an odd width.
  const uint8_t* bottom = from.At(0, std::min(2 * y + 1, from.Height() - 1));
  const int last = from.Width() - 1;
  for (int x = 0; x < width; ++x) {
    const int x0 = 2 * x;
    const int x1 = std::min(x0 + 1, last);
    out[x] = static_cast<uint8_t>((top[x0] + top[x1] + bottom[x0] + bottom[x1] + 2) >> 2);
  }
}

}  // namespace

void LumaPlane::Resize(int width, int height, int border) {
  // An unchanged size keeps the old samples and border, so the caller must overwrite both.
  if (width == m_width && height == m_height && border == m_border) return;
  m_width = width;
  m_height = height;
  m_border = border;
  m_pitch = width + 2 * border;
  m_bytes.assign(static_cast<size_t>(m_pitch) * (height + 2 * border), 0);
  m_origin = m_bytes.data() + border * m_pitch + border;
}

void LumaPlane::FillBorder() {
  for (int y = 0; y < m_height; ++y) {
    uint8_t* row = Row(y);
    std::memset(row - m_border, row[0], static_cast<size_t>(m_border));
    std::memset(row + m_width, row[m_width - 1], static_cast<size_t>(m_border));
  }
  // Whole lines are copied, side borders included, so the corners are filled too; this relies on
  // the sides being done first.
  const size_t lineBytes = static_cast<size_t>(m_pitch);
  for (int y = 1; y <= m_border; ++y) {
    std::memcpy(Row(-y) - m_border, Row(0) - m_border, lineBytes);
    std::memcpy(Row(m_height - 1 + y) - m_border, Row(m_height - 1) - m_border, lineBytes);
  }
}

void LumaPlane::Map(const uint8_t table[256], BandPool& pool) {
  const int lines = m_height + 2 * m_border;
  pool.Run(Bands(lines), [&](int band) {
    const int end = std::min(lines, (band + 1) * kRowsPerBand);
    for (int y = band * kRowsPerBand; y < end; ++y) {
      uint8_t* row = m_bytes.data() + y * m_pitch;
      for (ptrdiff_t x = 0; x < m_pitch; ++x) row[x] = table[row[x]];
    }
  });
}

void LumaPyramid::Map(const uint8_t table[256], BandPool& pool) {
  for (int l = 0; l < m_levels; ++l) m_planes[l].Map(table, pool);
}

// Motion halves with each level while the 24 samples of reach do not: 152 at level 0, 32 at level
// 4.
int PyramidBorder(int level) { return (kMaxMotion >> level) + 24; }

void LumaPyramid::Build(const PictureLayout& layout, const PictureView& picture, BandPool& pool) {
  const ComponentSet set = ComponentsOf(layout);
  LumaPlane& full = m_planes[0];
  full.Resize(layout.width, layout.height, PyramidBorder(0));
  pool.Run(Bands(layout.height), [&](int band) {
    const int end = std::min(layout.height, (band + 1) * kRowsPerBand);
    for (int y = band * kRowsPerBand; y < end; ++y)
      TakeLumaRow(layout, picture, set, y, full.Row(y));
  });
  full.FillBorder();
  m_levels = 1;
  while (m_levels < kMaxLevels) {
    const LumaPlane& from = m_planes[m_levels - 1];
    const int width = (from.Width() + 1) / 2;
    const int height = (from.Height() + 1) / 2;
    // The full-size level is kept however small it is. A 100 × 60 picture gets 50 × 30 but not 25
    // × 15, so it has two levels.
    if (width < kMinLevelSide || height < kMinLevelSide) break;
    LumaPlane& to = m_planes[m_levels];
    to.Resize(width, height, PyramidBorder(m_levels));
    pool.Run(Bands(height), [&](int band) {
      const int end = std::min(height, (band + 1) * kRowsPerBand);
      for (int y = band * kRowsPerBand; y < end; ++y) HalveRow(from, y, to.Row(y), width);
    });
    to.FillBorder();
    ++m_levels;
  }
}
