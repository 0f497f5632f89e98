/*
 * Tests the acceptance check for whole video media types and, beneath it, the lookup and reading
 * of the picture header in the format block. The acceptance test is table driven: each row becomes
 * a byte image in TestMediaType, goes through IsAcceptedVideoType and is compared with the row's
 * answer. The lookup test uses the same builder to pin offsets and smallest sizes. The last test
 * lays out its bytes by hand, because the builder cannot place a block at an odd address.
 */
#include "formats/video_type_check.h"

#include <gtest/gtest.h>

#include <vector>

#include "formats/bitmap_header.h"
#include "tests/formats/media_type_builder.h"

namespace {

// Rows fill this by position, so a new member belongs at the end with a default value, or the
// existing rows shift.
struct TypeCase {
  const char* what;
  GUID subtype;
  GUID formattype;
  ULONG cbFormat;  // 0: the full block of the format type
  int32_t width, height;
  uint16_t bitCount;
  uint32_t compression;
  bool acceptP010, acceptY210;
  bool expected;
  bool acceptDecoderFormats = false;
};

TEST(IsAcceptedVideoType, AcceptanceTable) {
  const GUID vih = FORMAT_VideoInfo, vih2 = FORMAT_VideoInfo2;
  const bool ok = true, no = false;
  // The header takes 40 bytes, so the smallest blocks are 48 + 40 = 88 and 72 + 40 = 112 bytes; 87
  // and 111 must fail. An odd height is refused for P010, NV12 and YV12, whose chroma rows each
  // serve two lines, but accepted for YUY2, Y210 and UYVY. INT32_MIN is even, yet its positive
  // counterpart 2147483648 does not fit an int32_t, so the check must not depend on negating it.
  const TypeCase cases[] = {
      {"RGB32 in 88 bytes", MEDIASUBTYPE_RGB32, vih, 88, 640, 480, 32, 0, false, false, ok},
      {"RGB32 in 87 bytes", MEDIASUBTYPE_RGB32, vih, 87, 640, 480, 32, 0, false, false, no},
      {"RGB32 of 24 bits", MEDIASUBTYPE_RGB32, vih, 0, 640, 480, 24, 0, false, false, no},
      {"RGB32 with BI_BITFIELDS", MEDIASUBTYPE_RGB32, vih, 0, 640, 480, 32, 3, false, false, no},
      {"RGB32 in VIDEOINFOHEADER2", MEDIASUBTYPE_RGB32, vih2, 0, 641, -481, 32, 0, false, false,
       ok},
      {"RGB32 of odd size", MEDIASUBTYPE_RGB32, vih, 0, 641, 481, 32, 0, false, false, ok},
      {"YUY2 640 x 480 in 112 bytes", MEDIASUBTYPE_YUY2, vih2, 112, 640, 480, 16, 0, false, false,
       ok},
      {"YUY2 in 111 bytes", MEDIASUBTYPE_YUY2, vih2, 111, 640, 480, 16, 0, false, false, no},
      {"YUY2 VIDEOINFOHEADER2 block of 88 bytes", MEDIASUBTYPE_YUY2, vih2, 88, 640, 480, 16, 0,
       false, false, no},
      {"YUY2 width 641", MEDIASUBTYPE_YUY2, vih2, 0, 641, 480, 16, 0, false, false, no},
      {"YUY2 height 481", MEDIASUBTYPE_YUY2, vih2, 0, 640, 481, 16, 0, false, false, ok},
      {"YUY2 any bit count", MEDIASUBTYPE_YUY2, vih, 0, 640, 480, 7, 9, false, false, ok},
      {"YUY2 negative width", MEDIASUBTYPE_YUY2, vih, 0, -640, 480, 16, 0, false, false, ok},
      {"P010 switched off", MEDIASUBTYPE_P010, vih2, 0, 1920, 1080, 24, 0, false, true, no},
      {"P010 switched on", MEDIASUBTYPE_P010, vih2, 0, 1920, 1080, 24, 0, true, false, ok},
      {"P010 height 1081", MEDIASUBTYPE_P010, vih2, 0, 1920, 1081, 24, 0, true, false, no},
      {"P010 top-down", MEDIASUBTYPE_P010, vih, 0, 1920, -1080, 24, 0, true, false, ok},
      {"P010 width 1921", MEDIASUBTYPE_P010, vih, 0, 1921, 1080, 24, 0, true, false, no},
      {"Y210 switched off", MEDIASUBTYPE_Y210, vih2, 0, 1920, 1080, 32, 0, true, false, no},
      {"Y210 odd height", MEDIASUBTYPE_Y210, vih2, 0, 1920, 1081, 32, 0, false, true, ok},
      {"Y210 odd width", MEDIASUBTYPE_Y210, vih2, 0, 1919, 1080, 32, 0, false, true, no},
      {"RGB24 subtype", MEDIASUBTYPE_RGB24, vih, 0, 640, 480, 24, 0, true, true, no},
      {"format type none", MEDIASUBTYPE_RGB32, FORMAT_None, 88, 640, 480, 32, 0, false, false, no},
      {"INT_MIN height, even", MEDIASUBTYPE_P010, vih, 0, 2, INT32_MIN, 24, 0, true, false, ok},
      // The decoder formats: refused on a new filter, whatever the other switches say.
      {"NV12 switched off", MEDIASUBTYPE_NV12, vih, 0, 1920, 1080, 12, 0, true, true, no},
      {"YV12 switched off", MEDIASUBTYPE_YV12, vih, 0, 1920, 1080, 12, 0, true, true, no},
      {"IYUV switched off", MEDIASUBTYPE_IYUV, vih, 0, 1920, 1080, 12, 0, true, true, no},
      {"I420 switched off", MEDIASUBTYPE_I420, vih, 0, 1920, 1080, 12, 0, true, true, no},
      {"UYVY switched off", MEDIASUBTYPE_UYVY, vih, 0, 1920, 1080, 16, 0, true, true, no},
      {"NV12", MEDIASUBTYPE_NV12, vih, 0, 1920, 1080, 12, 0, false, false, ok, true},
      {"NV12 in VIDEOINFOHEADER2, top-down", MEDIASUBTYPE_NV12, vih2, 0, 1920, -1080, 12, 0, false,
       false, ok, true},
      {"NV12 odd width", MEDIASUBTYPE_NV12, vih, 0, 1919, 1080, 12, 0, false, false, no, true},
      {"NV12 odd height", MEDIASUBTYPE_NV12, vih2, 0, 1920, 1081, 12, 0, false, false, no, true},
      {"YV12", MEDIASUBTYPE_YV12, vih2, 0, 720, 576, 12, 0, false, false, ok, true},
      {"YV12 odd height", MEDIASUBTYPE_YV12, vih, 0, 720, 575, 12, 0, false, false, no, true},
      {"IYUV", MEDIASUBTYPE_IYUV, vih, 0, 640, 480, 12, 0, false, false, ok, true},
      {"I420 odd width", MEDIASUBTYPE_I420, vih, 0, 641, 480, 12, 0, false, false, no, true},
      {"I420 any bit count", MEDIASUBTYPE_I420, vih2, 0, 640, 480, 0, 7, false, false, ok, true},
      {"UYVY odd height", MEDIASUBTYPE_UYVY, vih, 0, 720, 481, 16, 0, false, false, ok, true},
      {"UYVY odd width", MEDIASUBTYPE_UYVY, vih2, 0, 721, 480, 16, 0, false, false, no, true},
      {"UYVY in 111 bytes", MEDIASUBTYPE_UYVY, vih2, 111, 720, 480, 16, 0, false, false, no, true},
      {"the switch leaves P010 off", MEDIASUBTYPE_P010, vih2, 0, 1920, 1080, 24, 0, false, false,
       no, true},
  };
  for (const TypeCase& c : cases) {
    TestMediaType mt(c.subtype, c.formattype,
                     c.cbFormat ? c.cbFormat : TestMediaType::FullSize(c.formattype));
    // Fields that would end past cbFormat are skipped, so short blocks can be filled too: in the
    // 88-byte VIDEOINFOHEADER2 row the bit count ends at 72 + 16 = 88 and is written, the
    // compression after it is not.
    mt.Picture(c.width, c.height, c.bitCount, c.compression);
    EXPECT_EQ(IsAcceptedVideoType(*mt.get(), c.acceptP010, c.acceptY210, c.acceptDecoderFormats),
              c.expected)
        << c.what;
  }
}

// Both types start from the 88-byte RGB32 block that the table accepts and change one thing each,
// so a refusal can only come from that change.
TEST(IsAcceptedVideoType, MissingBlockOrMajorType) {
  TestMediaType noBlock(MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, 88);
  noBlock.Picture(640, 480, 32);
  // cbFormat stays 88, so the size does not give the missing block away. The builder still owns
  // the memory through its own pointer.
  noBlock.get()->pbFormat = nullptr;
  EXPECT_FALSE(IsAcceptedVideoType(*noBlock.get(), false, false));
  TestMediaType audio(MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, 88);
  audio.Picture(640, 480, 32);
  audio.get()->majortype = MEDIATYPE_Audio;
  EXPECT_FALSE(IsAcceptedVideoType(*audio.get(), false, false));
}

TEST(GetBitmapHeader, OffsetsAndSmallestBlocks) {
  struct Case {
    GUID formattype;
    ULONG cbFormat;
    ptrdiff_t at;  // -1: none
  };
  // The 4096-byte rows show that the offset follows the format type, not the block size, and that
  // a large block does not help FORMAT_None. For size 0 the builder still allocates one byte, so
  // pbFormat is not null and the refusal has to come from cbFormat.
  const Case cases[] = {
      {FORMAT_VideoInfo, 88, 48},   {FORMAT_VideoInfo, 87, -1},   {FORMAT_VideoInfo, 0, -1},
      {FORMAT_VideoInfo2, 112, 72}, {FORMAT_VideoInfo2, 111, -1}, {FORMAT_VideoInfo2, 4096, 72},
      {FORMAT_None, 4096, -1},
  };
  for (const Case& c : cases) {
    TestMediaType mt(MEDIASUBTYPE_RGB32, c.formattype, c.cbFormat);
    const BITMAPINFOHEADER* header = GetBitmapHeader(mt.get());
    if (c.at < 0) {
      EXPECT_EQ(header, nullptr) << c.cbFormat;
    } else {
      EXPECT_EQ(reinterpret_cast<const BYTE*>(header) - mt.get()->pbFormat, c.at) << c.cbFormat;
    }
  }
  EXPECT_EQ(GetBitmapHeader(nullptr), nullptr);
}

// The block starts one byte into the vector, which puts the picture header at offset 1 + 48 = 49.
// An ordinary int32_t access at such an odd address is undefined in C++, so the test writes its
// values with memcpy and the code under test must read them as carefully.
TEST(GetBitmapHeader, UnalignedBlockReadsByteWise) {
  std::vector<BYTE> bytes(1 + 88);
  const int32_t width = 720, height = -576;
  const uint16_t bits = 16;
  std::memcpy(&bytes[1 + 48 + 4], &width, 4);
  std::memcpy(&bytes[1 + 48 + 8], &height, 4);
  std::memcpy(&bytes[1 + 48 + 14], &bits, 2);
  AM_MEDIA_TYPE mt{};
  mt.majortype = MEDIATYPE_Video;
  mt.subtype = MEDIASUBTYPE_YUY2;
  mt.formattype = FORMAT_VideoInfo;
  mt.cbFormat = 88;
  // The media type only borrows the vector's memory, so the vector must outlive it and the block
  // must not be freed through it.
  mt.pbFormat = bytes.data() + 1;
  const BitmapFields f = ReadBitmapFields(GetBitmapHeader(&mt));
  EXPECT_EQ(f.width, 720);
  EXPECT_EQ(f.height, -576);
  EXPECT_EQ(f.bitCount, 16);
  EXPECT_TRUE(IsAcceptedVideoType(mt, false, false));
}

}  // namespace
