// The demo's contact sheet: each output frame's two fields beside the input fields they show,
// under a title and a header, with each row's output number and time.
#pragma once

#include <string>
#include <vector>

#include "tools/zmfrc/demo/gray_image.h"
#include "tools/zmfrc/demo/png_writer.h"
#include "tools/zmfrc/report/conversion_report.h"

// The title line (what was converted into what) across the top at twice the font's size, then
// a header over each column of rows, then one row per output frame, in columns of at most
// kSheetRowsPerColumn rows: the output's number, its start in milliseconds, its even-line and
// odd-line fields, then the input fields its record names (a whole frame: both fields of that
// frame; woven: the two fields). Sources not known stay blank.
// Precondition: all pictures have the size of inputs[0] (or there are no outputs).
RgbImage ContactSheet(const std::string& title, const std::vector<GrayImage>& inputs,
                      const std::vector<GrayImage>& outputs,
                      const std::vector<OutputRecord>& records);

inline constexpr int kSheetRowsPerColumn = 30;

// Where things are on a sheet, in pixels: a row's top is kSheetRowsTop + row × (field height +
// kSheetGap); within a column, the output's number starts at kSheetGap, its time at
// kSheetTimeX, and the first of its four fields at kSheetFieldsX, each field kSheetGap apart
// and the two sources a further kSheetArrowWidth + kSheetGap to the right.
inline constexpr int kSheetGap = 4;
inline constexpr int kSheetTitleY = kSheetGap;
inline constexpr int kSheetHeaderY = kSheetTitleY + 14 + 2 * kSheetGap;
inline constexpr int kSheetRowsTop = kSheetHeaderY + 7 + 2 * kSheetGap;
inline constexpr int kSheetTimeX = kSheetGap + 36;
inline constexpr int kSheetFieldsX = kSheetTimeX + 48;
inline constexpr int kSheetArrowWidth = 16;
