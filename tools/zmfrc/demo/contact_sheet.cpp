#include "tools/zmfrc/demo/contact_sheet.h"

#include <algorithm>
#include <string>

#include "tools/zmfrc/demo/digit_font.h"
#include "tools/zmfrc/demo/test_pattern.h"

namespace {

constexpr int32_t kGap = 4;
constexpr int32_t kLabelWidth = 40;
constexpr int32_t kArrowWidth = 16;
constexpr uint8_t kSheetBackground = 96;

struct Colour {
  uint8_t r, g, b;
};

void Paint(RgbImage& sheet, int32_t x, int32_t y, uint8_t v, Colour tint) {
  if (x < 0 || y < 0 || x >= sheet.width || y >= sheet.height) return;
  uint8_t* p = sheet.pixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(sheet.width) +
                                      static_cast<size_t>(x)) * 3;
  p[0] = static_cast<uint8_t>(v * tint.r / 255);
  p[1] = static_cast<uint8_t>(v * tint.g / 255);
  p[2] = static_cast<uint8_t>(v * tint.b / 255);
}

void Blit(RgbImage& sheet, const GrayImage& image, int32_t x, int32_t y, Colour tint) {
  for (int32_t row = 0; row < image.height; ++row) {
    for (int32_t col = 0; col < image.width; ++col) Paint(sheet, x + col, y + row, image.At(col, row), tint);
  }
}

}  // namespace

RgbImage ContactSheet(const std::vector<GrayImage>& inputs, const std::vector<GrayImage>& outputs,
                      const std::vector<OutputRecord>& records) {
  const int32_t rows = static_cast<int32_t>(std::min(outputs.size(), records.size()));
  const int32_t w = inputs.empty() ? 1 : inputs[0].width;
  const int32_t fieldH = inputs.empty() ? 1 : inputs[0].height / 2;
  const int32_t rowH = fieldH + kGap;
  const int32_t columnW = kLabelWidth + 4 * (w + kGap) + kArrowWidth + 2 * kGap;
  const int32_t columns = std::max(1, (rows + kSheetRowsPerColumn - 1) / kSheetRowsPerColumn);
  const int32_t perColumn = std::min(std::max(rows, 1), kSheetRowsPerColumn);

  RgbImage sheet{columns * columnW, perColumn * rowH + kGap, {}};
  sheet.pixels.assign(static_cast<size_t>(sheet.width) * static_cast<size_t>(sheet.height) * 3,
                      kSheetBackground);
  const Colour plain{255, 255, 255};
  const Colour output{255, 235, 200};   // output fields warm
  const Colour source{200, 225, 255};   // input fields cool

  for (int32_t i = 0; i < rows; ++i) {
    const int32_t x0 = (i / kSheetRowsPerColumn) * columnW + kGap;
    const int32_t y0 = (i % kSheetRowsPerColumn) * rowH + kGap;
    GrayImage label(kLabelWidth - kGap, fieldH, kSheetBackground);
    DrawText(label, 0, (fieldH - kGlyphHeight * 2) / 2, std::to_string(i), 2, 255);
    Blit(sheet, label, x0, y0, plain);
    int32_t x = x0 + kLabelWidth;
    for (int parity : {0, 1}) {
      Blit(sheet, FieldOf(outputs[static_cast<size_t>(i)], parity), x, y0, output);
      x += w + kGap;
    }
    GrayImage arrow(kArrowWidth, fieldH, kSheetBackground);
    DrawText(arrow, 2, (fieldH - kGlyphHeight) / 2, "-", 1, 255);
    Blit(sheet, arrow, x, y0, plain);
    x += kArrowWidth + kGap;

    const OutputRecord& r = records[static_cast<size_t>(i)];
    FieldSource sources[2] = {{r.frame, 0}, {r.frame, 1}};
    if (r.woven) {
      sources[0] = r.fields[0];
      sources[1] = r.fields[1];
    }
    for (const FieldSource& s : sources) {
      if (s.frame >= 0 && s.frame < static_cast<int64_t>(inputs.size())) {
        Blit(sheet, FieldOf(inputs[static_cast<size_t>(s.frame)], s.field), x, y0,
             source);
      }
      x += w + kGap;
    }
  }
  return sheet;
}
