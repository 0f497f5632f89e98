/*
 * Draws short strings with a small built-in bitmap font and reads them back from a picture.
 * DrawText and ReadText use the same glyph table, character spacing and bit order, so text read at
 * the position and scale it was drawn with matches its glyphs exactly. A change to the spacing or
 * the bit order must be made in both.
 */
#include "tools/zmfrc/demo/digit_font.h"

namespace {

struct Glyph {
  char c;
  uint8_t rows[kGlyphHeight];  // bit 4 is the leftmost column
};

// Shapes must differ from one another and none may be blank, or ReadText could not tell them
// apart. In a row, 0x11 inks the leftmost and rightmost columns.
constexpr Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
};

const Glyph* FindGlyph(char c) {
  for (const Glyph& g : kGlyphs) {
    if (g.c == c) return &g;
  }
  return nullptr;
}

}  // namespace

void DrawText(GrayImage& image, int32_t x, int32_t y, const std::string& text, int32_t scale,
              uint8_t value) {
  for (size_t i = 0; i < text.size(); ++i) {
    const Glyph* g = FindGlyph(text[i]);
    if (g == nullptr) continue;
    // The place comes from the index in the text, so a character without a glyph leaves a gap
    // instead of pulling the rest left.
    const int32_t left = x + static_cast<int32_t>(i) * kGlyphAdvance * scale;
    for (int32_t row = 0; row < kGlyphHeight; ++row) {
      for (int32_t col = 0; col < kGlyphWidth; ++col) {
        if ((g->rows[row] >> (kGlyphWidth - 1 - col) & 1) == 0) continue;
        for (int32_t dy = 0; dy < scale; ++dy) {
          for (int32_t dx = 0; dx < scale; ++dx) {
            image.Set(left + col * scale + dx, y + row * scale + dy, value);
          }
        }
      }
    }
  }
}

int32_t TextWidth(size_t chars, int32_t scale) {
  if (chars == 0) return 0;
  // Takes one font column off the last advance, since no spacing follows the final character.
  return (static_cast<int32_t>(chars) * kGlyphAdvance - 1) * scale;
}

std::string ReadText(const GrayImage& image, int32_t x, int32_t y, size_t chars, int32_t scale,
                     uint8_t threshold) {
  std::string text;
  for (size_t i = 0; i < chars; ++i) {
    const int32_t left = x + static_cast<int32_t>(i) * kGlyphAdvance * scale;
    uint8_t rows[kGlyphHeight] = {};
    for (int32_t row = 0; row < kGlyphHeight; ++row) {
      for (int32_t col = 0; col < kGlyphWidth; ++col) {
        // Sample the middle of each font pixel.
        const int32_t px = left + col * scale + scale / 2;
        // At scale 4 the sample lies 2 pixels into the 4 × 4 block, away from its edges.
        const int32_t py = y + row * scale + scale / 2;
        // At does no bounds check, so the range is tested first; points outside the picture count
        // as no ink.
        const bool ink = px >= 0 && py >= 0 && px < image.width && py < image.height &&
                         image.At(px, py) >= threshold;
        if (ink) rows[row] = static_cast<uint8_t>(rows[row] | 1 << (kGlyphWidth - 1 - col));
      }
    }
    // A cell with ink that matches no glyph stays '?', and one without ink becomes a space, so the
    // result has exactly chars characters.
    char found = '?';
    bool blank = true;
    for (uint8_t r : rows) blank = blank && r == 0;
    if (blank) found = ' ';
    for (const Glyph& g : kGlyphs) {
      bool same = true;
      for (int32_t row = 0; row < kGlyphHeight; ++row) same = same && g.rows[row] == rows[row];
      if (same) found = g.c;
    }
    text += found;
  }
  return text;
}
