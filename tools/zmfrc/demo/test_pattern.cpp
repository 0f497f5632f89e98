/*
 * Each field is drawn as a picture of its own, and a frame is made by interleaving the lines of
 * two such pictures. FieldOf takes one field back out of a frame, and the last two functions
 * convert between grey pictures and packed YUY2 bytes. The functions keep no state, so calls can
 * come in any order.
 */
#include "tools/zmfrc/demo/test_pattern.h"

#include <string>

#include "tools/zmfrc/demo/bitmap_font.h"

namespace {

constexpr uint8_t kBackground = 32;
constexpr uint8_t kInk = 235;
constexpr uint8_t kBar = 128;

// Pads only: a number of more than kPatternDigits digits is drawn whole and takes more width.
std::string Padded(int64_t n) {
  std::string s = std::to_string(n);
  while (s.size() < static_cast<size_t>(kPatternDigits)) s.insert(s.begin(), '0');
  return s;
}

}  // namespace

int32_t PatternNumberRow(int row) {
  return kPatternMargin + row * (kGlyphHeight * kPatternScale + 2 * kPatternMargin);
}

GrayImage PatternField(int32_t width, int32_t fieldHeight, int64_t frame, int field) {
  GrayImage image(width, fieldHeight, kBackground);
  const int64_t fieldNumber = 2 * frame + field;
  // The bar moves 4 pixels a field, below the numbers.
  const int32_t barTop = PatternNumberRow(2);
  // Wraps at the right edge: frame 20, field 1 is field 41, and 164 % 128 puts the bar at 36 in a
  // picture 128 wide.
  const auto barX = static_cast<int32_t>((fieldNumber * 4) % width);
  for (int32_t y = barTop; y < fieldHeight; ++y) {
    for (int32_t x = barX; x < barX + 4; ++x) image.Set(x, y, kBar);
  }
  DrawText(image, kPatternMargin, PatternNumberRow(0), Padded(frame), kPatternScale, kInk);
  DrawText(image, kPatternMargin, PatternNumberRow(1), Padded(fieldNumber), kPatternScale, kInk);
  return image;
}

GrayImage PatternFrame(int32_t width, int32_t height, int64_t frame) {
  const GrayImage fields[2] = {PatternField(width, height / 2, frame, 0),
                               PatternField(width, height / 2, frame, 1)};
  GrayImage image(width, height, kBackground);
  for (int32_t y = 0; y < height; ++y) {
    const GrayImage& f = fields[y % 2];
    for (int32_t x = 0; x < width; ++x) image.Set(x, y, f.At(x, y / 2));
  }
  return image;
}

GrayImage FieldOf(const GrayImage& frame, int field) {
  GrayImage image(frame.width, frame.height / 2, 0);
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < frame.width; ++x) image.Set(x, y, frame.At(x, 2 * y + field));
  }
  return image;
}

std::vector<uint8_t> GrayToYuy2(const GrayImage& image) {
  std::vector<uint8_t> out(image.pixels.size() * 2);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    out[2 * i] = image.pixels[i];
    out[2 * i + 1] = 128;
  }
  return out;
}

GrayImage Yuy2ToGray(const std::vector<uint8_t>& yuy2, int32_t width, int32_t height) {
  GrayImage image(width, height, 0);
  for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = yuy2[2 * i];
  return image;
}
