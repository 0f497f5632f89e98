/*
 * Checks the sizes, field offsets and result codes that the platform header supplies against the
 * Windows values. The tests share no state and call no system function.
 */
#include "platform/win32.h"

#include <gtest/gtest.h>

namespace {

TEST(PlatformTypes, SizesMatchWindows) {
  EXPECT_EQ(sizeof(LONG), 4u);
  EXPECT_EQ(sizeof(DWORD), 4u);
  EXPECT_EQ(sizeof(BOOL), 4u);
  EXPECT_EQ(sizeof(WCHAR), sizeof(wchar_t));  // wide text is wchar_t on both targets
  EXPECT_EQ(sizeof(GUID), 16u);
  EXPECT_EQ(sizeof(REFERENCE_TIME), 8u);
}

TEST(PlatformTypes, ResultMacros) {
  EXPECT_TRUE(SUCCEEDED(HRESULT(1)));
  // The top bit marks failure, so 1 is still a success.
  EXPECT_TRUE(FAILED(HRESULT(0x80004005)));
  // Error 2 goes into the low word, under facility 7 and the failure bit.
  EXPECT_EQ(HRESULT_FROM_WIN32(2), HRESULT(0x80070002));
}

}  // namespace

namespace {

TEST(PlatformTypes, MediaTypeLayoutsMatchWindows) {
  EXPECT_EQ(sizeof(BITMAPINFOHEADER), 40u);
  EXPECT_EQ(sizeof(VIDEOINFOHEADER), 88u);
  EXPECT_EQ(sizeof(VIDEOINFOHEADER2), 112u);
  // Two 16-byte rectangles, two 4-byte rates and the 8-byte frame time come first: 32 + 8 + 8 =
  // 48.
  EXPECT_EQ(offsetof(VIDEOINFOHEADER, bmiHeader), 48u);
  EXPECT_EQ(offsetof(VIDEOINFOHEADER2, bmiHeader), 72u);
  EXPECT_EQ(offsetof(VIDEOINFOHEADER2, dwInterlaceFlags), 48u);
  EXPECT_EQ(offsetof(VIDEOINFOHEADER, AvgTimePerFrame), 40u);
}

}  // namespace
