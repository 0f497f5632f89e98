#include "tests/wine/wine_suite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>

namespace wine_suite {

std::wstring ModulePath() { return L"" ZM_WINE_MODULE; }

std::wstring MediaPath(const wchar_t* name) { return std::wstring(L"" ZM_WINE_MEDIA L"/") + name; }

std::string ArtifactPath(const char* name) { return std::string(ZM_WINE_ARTIFACTS "/") + name; }

long RunProcess(const std::wstring& commandLine, DWORD timeoutMs) {
  std::wstring line = commandLine;
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    return -1;
  }
  long result = -1;
  if (WaitForSingleObject(pi.hProcess, timeoutMs) == WAIT_OBJECT_0) {
    DWORD code = 0;
    if (GetExitCodeProcess(pi.hProcess, &code)) result = static_cast<long>(code);
  } else {
    TerminateProcess(pi.hProcess, 1);
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return result;
}

long RunRegsvr32(bool unregister) {
  std::wstring cmd = L"regsvr32.exe /s ";
  if (unregister) cmd += L"/u ";
  cmd += L"\"" + ModulePath() + L"\"";
  return RunProcess(cmd, 60000);
}

bool SamePath(std::wstring a, std::wstring b) {
  auto norm = [](std::wstring& s) {
    for (auto& c : s) c = c == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(c));
  };
  norm(a);
  norm(b);
  return a == b;
}

namespace {

// Each test process registers the module first and unregisters it at the end, so a
// case starts from a registered module whatever ran before it.
class RegisteredModule : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ASSERT_EQ(RunRegsvr32(false), 0) << "regsvr32 of the module failed";
  }
  void TearDown() override {
    RunRegsvr32(true);
    CoUninitialize();
  }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new RegisteredModule);

}  // namespace
}  // namespace wine_suite
