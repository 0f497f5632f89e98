// The property page inside Wine's real property frame (OleCreatePropertyFrame), shown on
// the X display. The frame is modal, so a second thread plays the user: it reads the
// lists, takes a screenshot, picks a rate and a mode, presses Apply and closes the frame.
#include "tests/wine/wine_suite.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace wine_suite {
namespace {

constexpr int kRateList = 1014;
constexpr int kModeList = 1015;
const wchar_t kCaption[] = L"Converter";

struct FrameUser {
  HWND frame = nullptr;
  std::vector<std::wstring> rates;
  std::vector<std::wstring> modes;
  LRESULT rateSelection = CB_ERR;
  LRESULT modeSelection = CB_ERR;
  long screenshotResult = -1;
  bool applied = false;
};

BOOL CALLBACK FindFrame(HWND hwnd, LPARAM param) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  wchar_t title[256] = {};
  GetWindowTextW(hwnd, title, 255);
  if (pid == GetCurrentProcessId() && IsWindowVisible(hwnd) && wcsstr(title, kCaption)) {
    *reinterpret_cast<HWND*>(param) = hwnd;
    return FALSE;
  }
  return TRUE;
}

struct ChildSearch {
  int id;
  const wchar_t* text;
  HWND found;
};

BOOL CALLBACK FindChild(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<ChildSearch*>(param);
  if (search->text) {
    wchar_t text[64] = {};
    GetWindowTextW(hwnd, text, 63);
    std::wstring plain;
    for (const wchar_t* p = text; *p; ++p) {
      if (*p != L'&') plain += *p;
    }
    if (plain == search->text) search->found = hwnd;
  } else if (GetDlgCtrlID(hwnd) == search->id) {
    search->found = hwnd;
  }
  return search->found == nullptr;
}

HWND Child(HWND frame, int id, const wchar_t* text = nullptr) {
  ChildSearch search = {id, text, nullptr};
  EnumChildWindows(frame, FindChild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::vector<std::wstring> Items(HWND list) {
  std::vector<std::wstring> items;
  LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t text[64] = {};
    SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    items.push_back(text);
  }
  return items;
}

// Picks a row as a user would: the selection changes, then the list notifies its dialog.
void Choose(HWND list, int id, int row) {
  SendMessageW(list, CB_SETCURSEL, row, 0);
  SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

DWORD WINAPI PlayUser(void* param) {
  auto* user = static_cast<FrameUser*>(param);
  for (int i = 0; i < 200 && !user->frame; ++i) {
    EnumWindows(FindFrame, reinterpret_cast<LPARAM>(&user->frame));
    if (!user->frame) Sleep(50);
  }
  if (!user->frame) return 1;
  HWND rates = Child(user->frame, kRateList);
  HWND modes = Child(user->frame, kModeList);
  if (rates && modes) {
    user->rates = Items(rates);
    user->modes = Items(modes);
    user->rateSelection = SendMessageW(rates, CB_GETCURSEL, 0, 0);
    user->modeSelection = SendMessageW(modes, CB_GETCURSEL, 0, 0);
    std::string png = ArtifactPath("property_page.png");
    user->screenshotResult =
        RunProcess(L"/usr/bin/import -window root " + std::wstring(png.begin(), png.end()), 30000);
    Choose(rates, kRateList, 2);  // "25"
    Choose(modes, kModeList, 0);  // "Field"
    if (HWND apply = Child(user->frame, 0, L"Apply")) {
      SendMessageW(user->frame, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(apply), BN_CLICKED),
                   reinterpret_cast<LPARAM>(apply));
      user->applied = true;
    }
  }
  PostMessageW(user->frame, WM_COMMAND, IDOK, 0);
  return 0;
}

TEST(PropertyPage, FrameShowsTheListsAndApplyChangesTheFilter) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (the test command starts Xvfb)";
  ComPtr<IUnknown> filter;
  ASSERT_EQ(CoCreateInstance(CLSID_ZMFramerateConverter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&filter)),
            S_OK);
  ComPtr<IZMFramerateConverter> settings;
  ASSERT_EQ(filter.As(IID_IZMFramerateConverter, &settings), S_OK);

  FrameUser user;
  HANDLE thread = CreateThread(nullptr, 0, PlayUser, &user, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  IUnknown* objects[] = {filter.get()};
  CLSID page = CLSID_ZMConverterProp;
  HRESULT hr = OleCreatePropertyFrame(nullptr, 0, 0, kCaption, 1, objects, 1, &page, 0, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
  CloseHandle(thread);
  ASSERT_EQ(hr, S_OK);
  ASSERT_NE(user.frame, nullptr) << "the property frame never appeared";

  EXPECT_EQ(user.rates, (std::vector<std::wstring>{L"15", L"24", L"25", L"50", L"23.97", L"29.97", L"59.94"}));
  EXPECT_EQ(user.modes, (std::vector<std::wstring>{L"Field", L"Progressive"}));
  EXPECT_EQ(user.rateSelection, 0);  // a new filter: 15
  EXPECT_EQ(user.modeSelection, 1);  // and Progressive
  EXPECT_EQ(user.screenshotResult, 0) << "screenshot " << ArtifactPath("property_page.png");
  EXPECT_TRUE(user.applied);

  float rate = 0;
  int mode = -1;
  EXPECT_EQ(settings->GetOutputFramerate(&rate), S_OK);
  EXPECT_EQ(rate, 25.0f);
  EXPECT_EQ(settings->GetCombineMode(&mode, 0), S_OK);
  EXPECT_EQ(mode, 0);
}

}  // namespace
}  // namespace wine_suite
