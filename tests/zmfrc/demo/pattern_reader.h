// Reading back the numbers the demo's test pattern draws on a field picture.
#pragma once

#include <cstdint>
#include <string>

#include "tools/zmfrc/demo/bitmap_font.h"
#include "tools/zmfrc/demo/test_pattern.h"

// The number on row `row` of a field picture (0 the frame, 1 the field number); -1 where
// unreadable.
inline int64_t ReadPatternNumber(const GrayImage& field, int row) {
  constexpr uint8_t kThreshold = 180;  // between the bar's level and the digits'
  const std::string text = ReadText(field, kPatternMargin, PatternNumberRow(row), kPatternDigits,
                                    kPatternScale, kThreshold);
  if (text.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoll(text);
}

inline int64_t ReadFrameNumber(const GrayImage& field) { return ReadPatternNumber(field, 0); }
inline int64_t ReadFieldNumber(const GrayImage& field) { return ReadPatternNumber(field, 1); }
