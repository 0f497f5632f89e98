// GUIDs in registry form, both ways.
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// All sixteen bytes differ, so a swapped or misplaced one shows in the text. The leading 0A also
// checks that zeros are padded.
const GUID kSample = {0x0A1B2C3D, 0x4E5F, 0x6071, {0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9}};

TEST(PlatformGuidText, StringFromGuid2WritesUpperCaseRegistryForm) {
  WCHAR text[39];
  EXPECT_EQ(StringFromGUID2(kSample, text, 39), 39);  // characters with the terminator
  EXPECT_EQ(std::wstring(text), L"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
}

// The text takes 32 digits, 4 hyphens and 2 braces, 38 characters in all, which leaves no room
// here for the terminator.
TEST(PlatformGuidText, StringFromGuid2RefusesAShortBuffer) {
  WCHAR text[38];
  EXPECT_EQ(StringFromGUID2(kSample, text, 38), 0);
}

TEST(PlatformGuidText, ClsidFromStringReadsEitherCase) {
  for (const wchar_t* text :
       {L"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", L"{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}"}) {
    CLSID clsid = {};
    EXPECT_EQ(CLSIDFromString(text, &clsid), S_OK) << text;
    EXPECT_TRUE(IsEqualCLSID(clsid, kSample)) << text;
  }
}

// Each string breaks the form in one way. Any failure code passes, since only refusal is checked.
TEST(PlatformGuidText, MalformedStringsAreRefused) {
  const wchar_t* cases[] = {
      L"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9",    // no braces
      L"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F}",   // one digit short
      L"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8FG}",  // not hex
      L"{0A1B2C3D_4E5F-6071-8293-A4B5C6D7E8F9}",  // wrong separator
  };
  for (const wchar_t* text : cases) {
    IID iid = {};
    EXPECT_TRUE(FAILED(IIDFromString(text, &iid))) << text;
  }
}

}  // namespace
