// The property page's value tables: each list's rows in list order (not sorted), a
// value and its text in a fixed, NUL-padded 32-byte field.
#pragma once

#include <iterator>

#include "include/ZMFramerateConverterModes.h"

struct FramerateItem {
  float fValue;
  char szText[32];
};

struct CombineModeItem {
  int nValue;
  char szText[32];
};

static_assert(sizeof(FramerateItem) == 36 && sizeof(CombineModeItem) == 36,
              "a row is a 4-byte value and a 32-byte text");

inline constexpr FramerateItem kFramerateItems[] = {
    {15.0f, "15"},     {24.0f, "24"},     {25.0f, "25"},     {50.0f, "50"},
    {23.97f, "23.97"}, {29.97f, "29.97"}, {59.94f, "59.94"},
};

inline constexpr CombineModeItem kCombineModeItems[] = {
    {ZMCOMBINE_Field, "Field"},
    {ZMCOMBINE_Progressive, "Progressive"},
};

// The frame interpolation (the third list).
inline constexpr CombineModeItem kInterpolationItems[] = {
    {ZMINTERPOLATE_None, "None"},
    {ZMINTERPOLATE_Blend, "Blend"},
    {ZMINTERPOLATE_Motion, "Motion"},
};

inline constexpr int kFramerateRows = static_cast<int>(std::size(kFramerateItems));
inline constexpr int kCombineModeRows = static_cast<int>(std::size(kCombineModeItems));
inline constexpr int kInterpolationRows = static_cast<int>(std::size(kInterpolationItems));
