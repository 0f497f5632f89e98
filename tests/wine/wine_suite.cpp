/*
 * Shared helpers for the Wine tests, plus process-wide setup that is installed during static
 * initialization, before any test runs. The environment starts COM and registers the module
 * through RunRegsvr32, which builds a command line for RunProcess; its teardown undoes both in
 * reverse order. ConnectFilters relies on FindPin to get one pin from each filter and then joins
 * them in the graph. A listener arms a timer around each test and ends the whole process if a test
 * overruns.
 */
#include "tests/wine/wine_suite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <string>

namespace wine_suite {

std::wstring ModulePath() { return L"" ZM_WINE_MODULE; }

std::wstring MediaPath(const wchar_t* name) { return std::wstring(L"" ZM_WINE_MEDIA L"/") + name; }

std::string ArtifactPath(const char* name) { return std::string(ZM_WINE_ARTIFACTS "/") + name; }

// Gives the exit code, or -1 when the process cannot be started, its code cannot be read, or it is
// killed for outlasting timeoutMs.
long RunProcess(const std::wstring& commandLine, DWORD timeoutMs) {
  // CreateProcessW may write into its command line buffer, so it gets a modifiable copy.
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

long RunRegsvr32(bool unregister, const std::wstring& module) {
  std::wstring cmd = L"regsvr32.exe /s ";
  if (unregister) cmd += L"/u ";
  cmd += L"\"" + module + L"\"";
  return RunProcess(cmd, 60000);
}

// Takes copies because both are normalized in place: C:/Dir/A.ax and c:\dir\a.ax compare equal.
// Only text is compared, so a relative path does not match its absolute form.
bool SamePath(std::wstring a, std::wstring b) {
  auto norm = [](std::wstring& s) {
    for (auto& c : s) c = c == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(c));
  };
  norm(a);
  norm(b);
  return a == b;
}

HRESULT FindPin(IBaseFilter* filter, PIN_DIRECTION dir, IPin** out) {
  ComPtr<IEnumPins> pins;
  HRESULT hr = filter->EnumPins(&pins);
  if (FAILED(hr)) return hr;
  IPin* pin = nullptr;
  while (pins->Next(1, &pin, nullptr) == S_OK) {
    PIN_DIRECTION d;
    // The reference from Next passes to the caller, who must release it; pins of the other
    // direction are released below.
    if (SUCCEEDED(pin->QueryDirection(&d)) && d == dir) {
      *out = pin;
      return S_OK;
    }
    pin->Release();
  }
  return VFW_E_NOT_FOUND;
}

HRESULT ConnectFilters(IGraphBuilder* graph, IBaseFilter* from, IBaseFilter* to) {
  ComPtr<IPin> out;
  ComPtr<IPin> in;
  HRESULT hr = FindPin(from, PINDIR_OUTPUT, &out);
  if (SUCCEEDED(hr)) hr = FindPin(to, PINDIR_INPUT, &in);
  if (SUCCEEDED(hr)) hr = graph->ConnectDirect(out.get(), in.get(), nullptr);
  return hr;
}

PageInfo ReadPageInfo(IPropertyPage* page) {
  PageInfo result;
  PROPPAGEINFO info = {};
  info.cb = sizeof info;
  result.hr = page->GetPageInfo(&info);
  if (SUCCEEDED(result.hr)) {
    if (info.pszTitle) result.title = info.pszTitle;
    result.size = info.size;
    // The caller of GetPageInfo owns these strings; CoTaskMemFree accepts null for those left
    // unset.
    CoTaskMemFree(info.pszTitle);
    CoTaskMemFree(info.pszDocString);
    CoTaskMemFree(info.pszHelpFile);
  }
  return result;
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

// googletest takes ownership of the environment and deletes it.
const auto* const registered = ::testing::AddGlobalTestEnvironment(new RegisteredModule);

// Bounds every test of the process: one that has no result within kTestLimitMs (a graph or
// a modal frame that never ends) ends the process with a message naming it, before ctest's
// own time-out and whether or not ctest runs it.
class Watchdog : public ::testing::EmptyTestEventListener {
 public:
  static constexpr DWORD kTestLimitMs = 90000;

  void OnTestStart(const ::testing::TestInfo& info) override {
    name_ = std::string(info.test_suite_name()) + "." + info.name();
    if (!CreateTimerQueueTimer(&timer_, nullptr, Expired, this, kTestLimitMs, 0,
                               WT_EXECUTEONLYONCE)) {
      timer_ = nullptr;
    }
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    // INVALID_HANDLE_VALUE waits for a running callback to finish, so Expired cannot read name_
    // while the next test overwrites it.
    if (timer_) DeleteTimerQueueTimer(nullptr, timer_, INVALID_HANDLE_VALUE);
    timer_ = nullptr;
  }

 private:
  static VOID CALLBACK Expired(PVOID self, BOOLEAN) {
    std::fprintf(stderr, "%s: no result within %lu s; ending the test process\n",
                 static_cast<Watchdog*>(self)->name_.c_str(),
                 static_cast<unsigned long>(kTestLimitMs / 1000));
    // TerminateProcess skips the C runtime's cleanup and TearDown, so the message is flushed first
    // and the module stays registered.
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
  }

  std::string name_;
  HANDLE timer_ = nullptr;
};

const bool watched = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new Watchdog);
  return true;
}();

}  // namespace
}  // namespace wine_suite
