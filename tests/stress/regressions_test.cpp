// Inputs that the fuzz targets found faults with, kept as plain cases.
#include <gtest/gtest.h>

#include "baseclasses/streams.h"

namespace {

// A picture header of any size in a reconnection: the line size times the line count
// could overflow 64 bits before it was saturated to the largest 32-bit size.
TEST(FuzzRegressionTest, BitmapSizeOfAHugeHeaderSaturates) {
  struct Case {
    LONG width, height;
    WORD bitCount;
    DWORD expected;
  } cases[] = {
      {0x7FFFFFFF, 0x7FFFFFFF, 0xFFFF, 0xFFFFFFFFu},
      {0x7FFFFFFF, -0x7FFFFFFF, 32, 0xFFFFFFFFu},
      {65536, 16384, 32, 0xFFFFFFFFu},  // exactly 2^32 bytes
      {65536, 16383, 32, 0xFFFC0000u},
      {0, 0x7FFFFFFF, 32, 0u},
      {640, 480, 32, 1228800u},
  };
  for (const Case& c : cases) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = c.width;
    header.biHeight = c.height;
    header.biBitCount = c.bitCount;
    EXPECT_EQ(GetBitmapSize(&header), c.expected)
        << c.width << "x" << c.height << "x" << c.bitCount;
  }
}

}  // namespace
