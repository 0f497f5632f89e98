// Code-page conversions of wide text.
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PlatformText, Utf8RoundTripsThroughWideText) {
  const char* utf8 = "Zelmar \xC3\xA9\xE2\x82\xAC";  // "Zelmar é€"
  // A null buffer of size 0 makes the call only measure, and a length of -1 counts the terminator:
  // 9 characters + 1 = 10.
  const int wideLength = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  EXPECT_EQ(wideLength, 10);  // with the terminator
  WCHAR wide[16] = {};
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, 16), 10);
  EXPECT_EQ(std::wstring(wide), L"Zelmar \u00E9\u20AC");
  char back[32] = {};
  // The same text takes 7 ASCII bytes, 2 for é, 3 for € and 1 terminator: 13.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, -1, back, 32, nullptr, nullptr), 13);
  EXPECT_EQ(std::string(back), utf8);
}

TEST(PlatformText, ConversionIntoAShortBufferFails) {
  WCHAR wide[3];
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abcdef", -1, wide, 3), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
}

TEST(PlatformText, ExplicitLengthsTakeNoTerminator) {
  WCHAR wide[8] = {};
  // With a count of 3 no terminator is written; the zeroed array supplies the one that the string
  // constructor needs.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abcdef", 3, wide, 8), 3);
  EXPECT_EQ(std::wstring(wide), L"abc");
}

TEST(PlatformText, CaseBlindComparison) {
  EXPECT_EQ(lstrcmpiW(L"InprocServer32", L"INPROCSERVER32"), 0);
  // Case must be folded here: by plain code values 'a' is above 'A', which would reverse the
  // result.
  EXPECT_LT(lstrcmpiW(L"abc", L"ABD"), 0);
  EXPECT_GT(lstrcmpiW(L"abcd", L"ABC"), 0);
}

}  // namespace
