// A 5 × 7 bitmap font of the digits, capital letters and a few signs, for numbers and labels
// drawn into pictures.
#pragma once

#include <cstdint>
#include <string>

#include "tools/zmfrc/demo/gray_image.h"

inline constexpr int32_t kGlyphWidth = 5;
inline constexpr int32_t kGlyphHeight = 7;
inline constexpr int32_t kGlyphAdvance = kGlyphWidth + 1;  // one column of space between glyphs

// Draws text with its top-left corner at (x, y), each font pixel a scale × scale square of
// value. Drawn: 0-9, A-Z (small letters as capitals), and + - : . , / > ( ) =; any other
// character advances as a space. Parts outside the image are clipped.
void DrawText(GrayImage& image, int32_t x, int32_t y, const std::string& text, int32_t scale,
              uint8_t value);

// Width in pixels of chars glyphs at scale (no trailing space column).
int32_t TextWidth(size_t chars, int32_t scale);

// Reads back the characters DrawText drew at (x, y) with the same scale (letters as capitals),
// treating pixels at or above threshold as ink; '?' for a glyph it does not know. For checking
// rendered pictures.
std::string ReadText(const GrayImage& image, int32_t x, int32_t y, size_t chars, int32_t scale,
                     uint8_t threshold);
