// The demo's contact sheet: each output frame's two fields beside the input fields they show.
#pragma once

#include <vector>

#include "tools/zmfrc/report/conversion_report.h"
#include "tools/zmfrc/demo/gray_image.h"
#include "tools/zmfrc/demo/png_writer.h"

// One row per output frame, in columns of at most kSheetRowsPerColumn rows: the output's
// number, its even-line and odd-line fields, then the input fields its record names (a whole
// frame: both fields of that frame; woven: the two fields). Sources not known stay blank.
// Precondition: all pictures have the size of inputs[0] (or there are no outputs).
RgbImage ContactSheet(const std::vector<GrayImage>& inputs, const std::vector<GrayImage>& outputs,
                      const std::vector<OutputRecord>& records);

inline constexpr int kSheetRowsPerColumn = 30;
