// What a picture's digest covers: each byte changes the whole frame's digest, and a byte of a
// picture line changes its field's digest and not the other's.
#include "tools/zmfrc/report/picture_digest.h"

#include <gtest/gtest.h>

#include "tests/zmfrc/media_fixture.h"

namespace {

TEST(PictureDigest, EveryByteCountsInTheWholeAndInItsFieldOnly) {
  // RGB32 buffers are bottom-up (buffer row r is picture line height-1-r); P010's chroma follows
  // the luma lines and belongs to no field. Odd heights leave the top field a line longer.
  for (const PixelFormat pf :
       {PixelFormat::kRgb32, PixelFormat::kYuy2, PixelFormat::kP010, PixelFormat::kY210}) {
    const VideoFormat f = MakeFormat(pf, 6, pf == PixelFormat::kP010 ? 4 : 5);
    const std::vector<uint8_t> frame = PatternFrame(f, 0);
    const PictureDigest base = DigestPicture(frame, f);
    EXPECT_NE(base.field[0], base.field[1]) << PixelFormatName(pf);
    const auto line = static_cast<size_t>(LineBytes(pf, f.width));
    const auto lines = line * static_cast<size_t>(f.height);
    for (size_t i = 0; i < frame.size(); ++i) {
      std::vector<uint8_t> changed = frame;
      changed[i] ^= 0x40;
      const PictureDigest d = DigestPicture(changed, f);
      const size_t row = i / line;
      const size_t pictureLine =
          pf == PixelFormat::kRgb32 ? static_cast<size_t>(f.height) - 1 - row : row;
      const int field = i < lines ? static_cast<int>(pictureLine % 2) : -1;
      EXPECT_NE(d.whole, base.whole) << PixelFormatName(pf) << " byte " << i;
      for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(d.field[k] != base.field[k], k == field)
            << PixelFormatName(pf) << " byte " << i << " field " << k;
      }
    }
  }
}

// A frame and the same frame with its fields swapped: each field digest moves with its lines,
// and the whole differs (a top-field-first weave is not its bottom-field-first twin).
TEST(PictureDigest, SwappedFieldsAreAnotherPicture) {
  const VideoFormat f = MakeFormat(PixelFormat::kYuy2, 4, 4);
  const auto line = static_cast<size_t>(LineBytes(f.pixelFormat, f.width));
  std::vector<uint8_t> frame = PatternFrame(f, 1);
  std::copy(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(2 * line),
            frame.begin() + static_cast<std::ptrdiff_t>(2 * line));  // lines 2, 3 repeat 0, 1
  const PictureDigest d = DigestPicture(frame, f);
  std::vector<uint8_t> swapped = frame;  // line pairs (0 1) (2 3) become (1 0) (3 2)
  for (size_t y = 0; y < 4; y += 2) {
    std::swap_ranges(swapped.begin() + static_cast<std::ptrdiff_t>(y * line),
                     swapped.begin() + static_cast<std::ptrdiff_t>((y + 1) * line),
                     swapped.begin() + static_cast<std::ptrdiff_t>((y + 1) * line));
  }
  const PictureDigest s = DigestPicture(swapped, f);
  EXPECT_EQ(s.field[0], d.field[1]);
  EXPECT_EQ(s.field[1], d.field[0]);
  EXPECT_NE(s.whole, d.whole);
}

}  // namespace
