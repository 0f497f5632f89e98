/*
 * Composes the sheet in memory in one pass. ContactSheet first derives the geometry from the size
 * of the first input and the number of rows, fills the sheet with the background, then draws
 * title, headers and rows over it. Text goes through Label and fields through Blit, and both end
 * in Paint, which clips and tints. Since Label paints an opaque box, later drawing covers earlier
 * drawing wherever boxes overlap.
 */
#include "tools/zmfrc/demo/contact_sheet.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "tools/zmfrc/demo/bitmap_font.h"
#include "tools/zmfrc/demo/test_pattern.h"

namespace {

constexpr uint8_t kSheetBackground = 96;

struct Colour {
  uint8_t r, g, b;
};

// Clipping happens here, pixel by pixel, so callers may place pictures partly or wholly off the
// sheet.
void Paint(RgbImage& sheet, int32_t x, int32_t y, uint8_t v, Colour tint) {
  if (x < 0 || y < 0 || x >= sheet.width || y >= sheet.height) return;
  uint8_t* p =
      sheet.pixels.data() +
      (static_cast<size_t>(y) * static_cast<size_t>(sheet.width) + static_cast<size_t>(x)) * 3;
  // The product is computed as int, so it cannot overflow a byte before the division: grey 128
  // under a tint of 200 gives 25600 / 255 = 100.
  p[0] = static_cast<uint8_t>(v * tint.r / 255);
  p[1] = static_cast<uint8_t>(v * tint.g / 255);
  p[2] = static_cast<uint8_t>(v * tint.b / 255);
}

void Blit(RgbImage& sheet, const GrayImage& image, int32_t x, int32_t y, Colour tint) {
  for (int32_t row = 0; row < image.height; ++row) {
    for (int32_t col = 0; col < image.width; ++col)
      Paint(sheet, x + col, y + row, image.At(col, row), tint);
  }
}

// Text in white on the sheet's background, in a box of width × its height at (x, y).
void Label(RgbImage& sheet, int32_t x, int32_t y, int32_t width, const std::string& text,
           int32_t scale) {
  // The box clips text that is too long, so a label cannot run into its neighbour; the width is
  // kept at 1 or more so that a narrow sheet still gives a valid picture.
  GrayImage box(std::max(width, 1), kGlyphHeight * scale, kSheetBackground);
  DrawText(box, 0, 0, text, scale, 255);
  Blit(sheet, box, x, y, Colour{255, 255, 255});
}

// A start time in milliseconds with one decimal ("41.7").
std::string MillisecondsText(int64_t units) {
  char text[32];
  // Units are 100 ns, 10000 to a millisecond: 417083 prints as 41.7.
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(units) / 10000.0);
  return text;
}

}  // namespace

RgbImage ContactSheet(const std::string& title, const std::vector<GrayImage>& inputs,
                      const std::vector<GrayImage>& outputs,
                      const std::vector<OutputRecord>& records) {
  // An output without a record, or a record without an output, gets no row.
  const int32_t rows = static_cast<int32_t>(std::min(outputs.size(), records.size()));
  const int32_t w = inputs.empty() ? 1 : inputs[0].width;
  const int32_t fieldH = inputs.empty() ? 1 : inputs[0].height / 2;
  const int32_t rowH = fieldH + kSheetGap;
  // For fields 128 wide the sources start at 88 + 264 + 16 + 4 = 372, and a column is 372 + 264 +
  // 4 = 640 wide.
  const int32_t sourcesX = kSheetFieldsX + 2 * (w + kSheetGap) + kSheetArrowWidth + kSheetGap;
  const int32_t columnW = sourcesX + 2 * (w + kSheetGap) + kSheetGap;
  // Rounds up: 31 rows need (31 + 29) / 30 = 2 columns. No rows still give one column, so the
  // header has a place.
  const int32_t columns = std::max(1, (rows + kSheetRowsPerColumn - 1) / kSheetRowsPerColumn);
  const int32_t perColumn = std::min(std::max(rows, 1), kSheetRowsPerColumn);

  const int32_t titleW = TextWidth(title.size(), 2) + 2 * kSheetGap;
  RgbImage sheet{std::max(columns * columnW, titleW), kSheetRowsTop + perColumn * rowH, {}};
  sheet.pixels.assign(static_cast<size_t>(sheet.width) * static_cast<size_t>(sheet.height) * 3,
                      kSheetBackground);
  const Colour output{255, 235, 200};  // output fields warm
  const Colour source{200, 225, 255};  // input fields cool

  Label(sheet, kSheetGap, kSheetTitleY, sheet.width - kSheetGap, title, 2);
  for (int32_t c = 0; c < columns; ++c) {
    const int32_t x0 = c * columnW;
    Label(sheet, x0 + kSheetGap, kSheetHeaderY, kSheetTimeX - kSheetGap, "OUT", 1);
    Label(sheet, x0 + kSheetTimeX, kSheetHeaderY, kSheetFieldsX - kSheetTimeX, "MS", 1);
    Label(sheet, x0 + kSheetFieldsX, kSheetHeaderY, 2 * w + kSheetGap, "OUTPUT FRAME", 1);
    Label(sheet, x0 + sourcesX, kSheetHeaderY, 2 * w + kSheetGap, "INPUT FRAME OR FIELDS", 1);
  }

  for (int32_t i = 0; i < rows; ++i) {
    // Rows run down a column before moving right: output 31 lands in column 1, second row.
    const int32_t x0 = (i / kSheetRowsPerColumn) * columnW;
    const int32_t y0 = kSheetRowsTop + (i % kSheetRowsPerColumn) * rowH;
    const OutputRecord& r = records[static_cast<size_t>(i)];
    Label(sheet, x0 + kSheetGap, y0 + (fieldH - kGlyphHeight * 2) / 2, kSheetTimeX - kSheetGap,
          std::to_string(i), 2);
    Label(sheet, x0 + kSheetTimeX, y0 + (fieldH - kGlyphHeight) / 2, kSheetFieldsX - kSheetTimeX,
          MillisecondsText(r.start), 1);
    int32_t x = x0 + kSheetFieldsX;
    for (int parity : {0, 1}) {
      Blit(sheet, FieldOf(outputs[static_cast<size_t>(i)], parity), x, y0, output);
      x += w + kSheetGap;
    }
    Label(sheet, x + 2, y0 + (fieldH - kGlyphHeight) / 2, kSheetArrowWidth - 2, "->", 1);

    // A whole frame supplies both its fields; a woven output names two fields that may come from
    // different frames.
    FieldSource sources[2] = {{r.frame, 0}, {r.frame, 1}};
    if (r.woven) {
      sources[0] = r.fields[0];
      sources[1] = r.fields[1];
    }
    x = x0 + sourcesX;
    for (const FieldSource& s : sources) {
      if (s.frame >= 0 && s.frame < static_cast<int64_t>(inputs.size())) {
        Blit(sheet, FieldOf(inputs[static_cast<size_t>(s.frame)], s.field), x, y0, source);
      }
      // Advances even when the source was skipped, so the second field keeps its own place.
      x += w + kSheetGap;
    }
  }
  return sheet;
}
