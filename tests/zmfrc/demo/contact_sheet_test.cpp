/*
 * Builds a contact sheet from three numbered pattern frames and two outputs, one a whole input
 * frame and one woven from fields of two frames, then reads the drawn numbers and text back from
 * the sheet's pixels. Region cuts one colour channel out of the sheet as a grey image, which
 * ReadFieldNumber and ReadText can decode. The expected positions are computed from the sheet's
 * layout constants, so a change of layout has to be followed here.
 */
#include "tools/zmfrc/demo/contact_sheet.h"

#include <gtest/gtest.h>

#include "tools/zmfrc/demo/bitmap_font.h"
#include "tests/zmfrc/demo/pattern_reader.h"
#include "tools/zmfrc/demo/test_pattern.h"

namespace {

// One colour channel of a region of the sheet.
GrayImage Region(const RgbImage& sheet, int32_t x, int32_t y, int32_t w, int32_t h, int channel) {
  // The region must lie wholly inside the sheet, as the index into the interleaved pixels is not
  // checked.
  GrayImage g(w, h, 0);
  for (int32_t row = 0; row < h; ++row) {
    for (int32_t col = 0; col < w; ++col) {
      g.Set(col, row,
            sheet.pixels[(static_cast<size_t>(y + row) * static_cast<size_t>(sheet.width) +
                          static_cast<size_t>(x + col)) *
                             3 +
                         static_cast<size_t>(channel)]);
    }
  }
  return g;
}

TEST(ContactSheet, EachRowShowsTheOutputFieldsThenTheirSourceFields) {
  const int32_t w = kPatternMinWidth, h = kPatternMinHeight;
  const std::vector<GrayImage> inputs = {PatternFrame(w, h, 0), PatternFrame(w, h, 1),
                                         PatternFrame(w, h, 2)};
  // Output 0 is input frame 2; output 1 shows frame 0's bottom field on its top lines and
  // frame 1's top field on its bottom lines.
  GrayImage woven(w, h, 0);
  // Even lines take the odd line below, odd lines the even line above; y + 1 stays inside the
  // picture only while h is even.
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x)
      woven.Set(x, y, inputs[y % 2 ? 1 : 0].At(x, y % 2 ? y - 1 : y + 1));
  }
  OutputRecord whole;
  whole.frame = 2;
  OutputRecord weave;
  weave.woven = true;
  // Each pair is input frame, then field: {0, 1} is field number 2 * 0 + 1 = 1, and {1, 0} is 2 *
  // 1 + 0 = 2.
  weave.fields[0] = {0, 1};
  weave.fields[1] = {1, 0};
  whole.start = 0;
  // Shown as 41.7 in the MS column, at 10000 units to the millisecond.
  weave.start = 417188;
  const RgbImage sheet =
      ContactSheet("25 -> 24000/1001, whole frames", inputs, {inputs[2], woven}, {whole, weave});

  // A row is one field high, half a frame, because the two fields stand side by side.
  const int32_t fieldH = h / 2, rowH = fieldH + kSheetGap;
  const int32_t outputX = kSheetFieldsX,
                sourceX = outputX + 2 * (w + kSheetGap) + kSheetArrowWidth + kSheetGap;
  struct Expect {
    int row;
    int64_t outputFields[2];
    int64_t sourceFields[2];
  };
  const Expect expects[] = {{0, {4, 5}, {4, 5}}, {1, {1, 2}, {1, 2}}};
  for (const Expect& e : expects) {
    for (int k = 0; k < 2; ++k) {
      // A trace of 11 means row 1, second field.
      SCOPED_TRACE(e.row * 10 + k);
      const int32_t y = kSheetRowsTop + e.row * rowH;
      EXPECT_EQ(ReadFieldNumber(Region(sheet, outputX + k * (w + 4), y, w, fieldH, 0)),
                e.outputFields[k]);
      EXPECT_EQ(ReadFieldNumber(Region(sheet, sourceX + k * (w + 4), y, w, fieldH, 2)),
                e.sourceFields[k]);
    }
  }

  // The legend: the title, the header over the columns, each row's number and time.
  const GrayImage grey = Region(sheet, 0, 0, sheet.width, sheet.height, 1);
  struct Text {
    int32_t x, y, scale;
    std::string text;
  };
  // The title is expected in capitals because the font draws small letters as capitals. The
  // offsets centre text 7 pixels high, or 14 at scale 2, on its row.
  const Text texts[] = {
      {kSheetGap, kSheetTitleY, 2, "25 -> 24000/1001, WHOLE FRAMES"},
      {kSheetGap, kSheetHeaderY, 1, "OUT"},
      {kSheetTimeX, kSheetHeaderY, 1, "MS"},
      {outputX, kSheetHeaderY, 1, "OUTPUT FRAME"},
      {sourceX, kSheetHeaderY, 1, "INPUT FRAME OR FIELDS"},
      {kSheetGap, kSheetRowsTop + (fieldH - 14) / 2, 2, "0"},
      {kSheetGap, kSheetRowsTop + rowH + (fieldH - 14) / 2, 2, "1"},
      {kSheetTimeX, kSheetRowsTop + (fieldH - 7) / 2, 1, "0.0"},
      {kSheetTimeX, kSheetRowsTop + rowH + (fieldH - 7) / 2, 1, "41.7"},
  };
  for (const Text& t : texts)
    EXPECT_EQ(ReadText(grey, t.x, t.y, t.text.size(), t.scale, 200), t.text);
}

}  // namespace
