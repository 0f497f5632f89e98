// Module handles and paths.
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks that addresses, module handles and file paths agree, for the running executable and for a
// library loaded by its path. The executable's path has to contain platform_module_test, and
// ZM_TEST_SERVER_PATH has to name a library that exports DllCanUnloadNow.
TEST(PlatformModule, AnAddressInTheExecutableNamesTheExecutable) {
  // Static, so that it lies in the executable's image; a local would lie on the stack.
  static const int inside = 0;
  const HMODULE module = ZmHostModuleFromAddress(&inside);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module, GetModuleHandleW(nullptr));
  WCHAR fromHandle[MAX_PATH] = {};
  WCHAR fromNull[MAX_PATH] = {};
  EXPECT_GT(GetModuleFileNameW(module, fromHandle, MAX_PATH), 0u);
  EXPECT_GT(GetModuleFileNameW(nullptr, fromNull, MAX_PATH), 0u);
  EXPECT_EQ(std::wstring(fromHandle), std::wstring(fromNull));
  EXPECT_NE(std::wstring(fromNull).find(L"platform_module_test"), std::wstring::npos);
}

TEST(PlatformModule, ALibraryIsNamedByItsOwnPath) {
  const std::string path = ZM_TEST_SERVER_PATH;
  const std::wstring widePath(path.begin(), path.end());
  const HMODULE module = LoadLibraryW(widePath.c_str());
  ASSERT_NE(module, nullptr);
  FARPROC function = GetProcAddress(module, "DllCanUnloadNow");
  ASSERT_NE(function, nullptr);
  EXPECT_EQ(ZmHostModuleFromAddress(reinterpret_cast<const void*>(function)), module);
  WCHAR name[MAX_PATH] = {};
  // The count returned leaves out the terminating null.
  EXPECT_EQ(GetModuleFileNameW(module, name, MAX_PATH), widePath.size());
  EXPECT_EQ(std::wstring(name), widePath);
  EXPECT_TRUE(FreeLibrary(module));
}

TEST(PlatformModule, ATruncatedPathFillsTheBuffer) {
  // Filled with x so that the null at name[3] must come from the call. Three characters fit, yet 4
  // is returned.
  WCHAR name[4] = {L'x', L'x', L'x', L'x'};
  EXPECT_EQ(GetModuleFileNameW(nullptr, name, 4), 4u);
  EXPECT_EQ(name[3], L'\0');
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
}

}  // namespace
