// The bitmap font, PNG compression and the interlaced test pattern.
#include <gtest/gtest.h>

#include <string>

#include "tools/zmfrc/demo/png_writer.h"
#include "tools/zmfrc/demo/bitmap_font.h"
#include "tests/zmfrc/demo/pattern_reader.h"
#include "tools/zmfrc/demo/test_pattern.h"

namespace {

TEST(BitmapFont, EveryGlyphReadsBackAtEveryScale) {
  const std::string text = "0123456789+-:.,/>()=ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int32_t scale : {1, 2, 3}) {
    GrayImage image(TextWidth(text.size(), scale) + 4, kGlyphHeight * scale + 4, 0);
    DrawText(image, 2, 2, text, scale, 255);
    EXPECT_EQ(ReadText(image, 2, 2, text.size(), scale, 128), text) << scale;
  }
  GrayImage small(8, 8, 0);
  DrawText(small, 5, 5, "88", 2, 255);  // clipped, not written outside
  EXPECT_EQ(small.pixels.size(), 64u);
  EXPECT_EQ(ReadText(GrayImage(12, 12, 0), 0, 0, 1, 1, 1), " ");
  GrayImage small2(TextWidth(6, 1), kGlyphHeight, 0);
  DrawText(small2, 0, 0, "Fields", 1, 255);
  EXPECT_EQ(ReadText(small2, 0, 0, 6, 1, 128), "FIELDS");
}

// Contact sheets are large flat areas: compressed, they are a small part of their pixels (the
// sheets were once written as stored blocks, larger than the pixels).
TEST(Png, PicturesOfFlatAreasAreCompressed) {
  RgbImage flat{640, 480, std::vector<uint8_t>(640 * 480 * 3, 96)};
  for (int32_t y = 100; y < 200; ++y) {
    for (int32_t x = 0; x < 640; ++x)
      flat.pixels[static_cast<size_t>(y * 640 + x) * 3] = static_cast<uint8_t>(x);
  }
  EXPECT_LT(EncodePng(flat).size(), flat.pixels.size() / 50);
}

TEST(TestPattern, EachFieldShowsItsFrameAndFieldNumber) {
  for (int64_t frame : {0, 7, 123, 9999}) {
    const GrayImage woven = PatternFrame(kPatternMinWidth, kPatternMinHeight, frame);
    for (int field : {0, 1}) {
      const GrayImage f = FieldOf(woven, field);
      EXPECT_EQ(ReadFrameNumber(f), frame);
      EXPECT_EQ(ReadFieldNumber(f), 2 * frame + field);
    }
  }
}

TEST(TestPattern, Yuy2CarriesTheLumaAndNeutralChroma) {
  const GrayImage g = PatternFrame(kPatternMinWidth, kPatternMinHeight, 5);
  const std::vector<uint8_t> yuy2 = GrayToYuy2(g);
  ASSERT_EQ(yuy2.size(), g.pixels.size() * 2);
  EXPECT_EQ(yuy2[1], 128);
  EXPECT_EQ(yuy2[3], 128);
  EXPECT_EQ(Yuy2ToGray(yuy2, g.width, g.height).pixels, g.pixels);
}

}  // namespace
