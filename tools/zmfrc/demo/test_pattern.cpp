/*
 * Makes numbered interlaced pictures and reads the numbers back, so that a field can be identified
 * after processing. PatternField draws one field, PatternFrame weaves two of them line by line,
 * and FieldOf takes them apart again. Drawing and reading share NumberRow, kMargin and kScale,
 * which must stay in step. The YUY2 helpers carry only the grey values across.
 */
#include "tools/zmfrc/demo/test_pattern.h"

#include <string>

#include "tools/zmfrc/demo/bitmap_font.h"

namespace {

constexpr int32_t kScale = 4;
constexpr int32_t kMargin = 4;
constexpr uint8_t kBackground = 32;
constexpr uint8_t kInk = 235;
constexpr uint8_t kBar = 128;
// Lies between kBar and kInk, so the bar and the background never count as ink.
constexpr uint8_t kThreshold = 180;

int32_t NumberRow(int row) { return kMargin + row * (kGlyphHeight * kScale + 2 * kMargin); }

std::string Padded(int64_t n) {
  std::string s = std::to_string(n);
  while (s.size() < static_cast<size_t>(kPatternDigits)) s.insert(s.begin(), '0');
  return s;
}

int64_t ReadNumber(const GrayImage& field, int row) {
  const std::string text =
      ReadText(field, kMargin, NumberRow(row), kPatternDigits, kScale, kThreshold);
  // One unreadable character rejects the whole number, which also means stoll is given nothing but
  // digits.
  if (text.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoll(text);
}

}  // namespace

GrayImage PatternField(int32_t width, int32_t fieldHeight, int64_t frame, int field) {
  GrayImage image(width, fieldHeight, kBackground);
  const int64_t fieldNumber = 2 * frame + field;
  // The bar moves 4 pixels a field, below the numbers.
  const int32_t barTop = NumberRow(2);
  // Wraps at the right edge: field 33 at width 128 gives 132 % 128 = 4. The remainder is taken in
  // 64 bits, before narrowing.
  const auto barX = static_cast<int32_t>((fieldNumber * 4) % width);
  // A field no taller than barTop gets no bar.
  for (int32_t y = barTop; y < fieldHeight; ++y) {
    for (int32_t x = barX; x < barX + 4; ++x) image.Set(x, y, kBar);
  }
  DrawText(image, kMargin, NumberRow(0), Padded(frame), kScale, kInk);
  DrawText(image, kMargin, NumberRow(1), Padded(fieldNumber), kScale, kInk);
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

int64_t ReadFrameNumber(const GrayImage& field) { return ReadNumber(field, 0); }
int64_t ReadFieldNumber(const GrayImage& field) { return ReadNumber(field, 1); }

std::vector<uint8_t> GrayToYuy2(const GrayImage& image) {
  std::vector<uint8_t> out(image.pixels.size() * 2);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    out[2 * i] = image.pixels[i];
    // YUY2 alternates luma and chroma bytes; 128 is zero colour.
    out[2 * i + 1] = 128;
  }
  return out;
}

GrayImage Yuy2ToGray(const std::vector<uint8_t>& yuy2, int32_t width, int32_t height) {
  GrayImage image(width, height, 0);
  for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = yuy2[2 * i];
  return image;
}
