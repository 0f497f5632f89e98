// The demo's interlaced test pattern: every frame and each of its two fields shows its number.
//
// Frame n is woven from two field pictures: its even lines are the top field (field 2n), its
// odd lines the bottom field (field 2n + 1), top field first. Each field picture shows the
// frame number on its upper row and its own field number on the lower row, and a bar that
// moves with the field's time.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/zmfrc/demo/gray_image.h"

// The smallest size that holds both rows of digits: five digits at scale 4 in each field.
inline constexpr int32_t kPatternMinWidth = 128;
inline constexpr int32_t kPatternMinHeight = 136;

// The numbers drawn on a field are this many digits, zero-padded, in the bitmap font at this
// scale, this far from the left edge.
inline constexpr int32_t kPatternDigits = 5;
inline constexpr int32_t kPatternScale = 4;
inline constexpr int32_t kPatternMargin = 4;

// The top line of a field's row of digits: 0 the frame number, 1 the field number, 2 the bar.
int32_t PatternNumberRow(int row);

// The field picture (width × fieldHeight) of field `field` (0 top, 1 bottom) of frame `frame`.
GrayImage PatternField(int32_t width, int32_t fieldHeight, int64_t frame, int field);

// Frame `frame` woven from its two fields. Precondition: width and height are at least the
// minimums and height is even.
GrayImage PatternFrame(int32_t width, int32_t height, int64_t frame);

// The lines of one field (0: even lines, 1: odd lines) of a woven frame.
GrayImage FieldOf(const GrayImage& frame, int field);

// YUY2 bytes of a grey picture (chroma neutral), and the luma of YUY2 bytes back.
// Precondition: even width; yuy2 holds width × height × 2 bytes.
std::vector<uint8_t> GrayToYuy2(const GrayImage& image);
GrayImage Yuy2ToGray(const std::vector<uint8_t>& yuy2, int32_t width, int32_t height);
