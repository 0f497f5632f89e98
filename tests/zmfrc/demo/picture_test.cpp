// Checksums, the digit font and the interlaced test pattern.
#include <gtest/gtest.h>

#include <string>

#include "tools/zmfrc/demo/checksums.h"
#include "tools/zmfrc/demo/digit_font.h"
#include "tools/zmfrc/demo/test_pattern.h"

namespace {

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(Checksums, KnownValuesAndContinuation) {
  const std::string check = "123456789";
  EXPECT_EQ(Crc32(Bytes(check), check.size()), 0xCBF43926u);
  EXPECT_EQ(Crc32(Bytes(check) + 4, 5, Crc32(Bytes(check), 4)), 0xCBF43926u);
  EXPECT_EQ(Crc32(nullptr, 0), 0u);
  const std::string wiki = "Wikipedia";
  EXPECT_EQ(Adler32(Bytes(wiki), wiki.size()), 0x11E60398u);
  EXPECT_EQ(Adler32(nullptr, 0), 1u);
  // Long runs of 0xFF stress the deferred modulo.
  const std::string ones(100000, '\xFF');
  uint32_t a = 1, b = 0;
  for (size_t i = 0; i < ones.size(); ++i) {
    a = (a + 0xFF) % 65521;
    b = (b + a) % 65521;
  }
  EXPECT_EQ(Adler32(Bytes(ones), ones.size()), b << 16 | a);
}

TEST(DigitFont, EveryGlyphReadsBackAtEveryScale) {
  const std::string text = "0123456789+-:.";
  for (int32_t scale : {1, 2, 3}) {
    GrayImage image(TextWidth(text.size(), scale) + 4, kGlyphHeight * scale + 4, 0);
    DrawText(image, 2, 2, text, scale, 255);
    EXPECT_EQ(ReadText(image, 2, 2, text.size(), scale, 128), text) << scale;
  }
  GrayImage small(8, 8, 0);
  DrawText(small, 5, 5, "88", 2, 255);  // clipped, not written outside
  EXPECT_EQ(small.pixels.size(), 64u);
  EXPECT_EQ(ReadText(GrayImage(12, 12, 0), 0, 0, 1, 1, 1), " ");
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
