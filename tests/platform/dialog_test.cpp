// The host's dialog model: dialogs made from registered descriptions, their controls,
// combo boxes, message routing to the dialog procedure, strings and geometry.
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Positions and sizes are in dialog units, not pixels. The geometry test relies on the first combo
// box standing at (8, 16).
const HostDialogItem kItems[] = {
    {L"Label", -1, L"Static", WS_CHILD | WS_VISIBLE, 4, 8, 40, 8},
    {L"", 200, L"ComboBox", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 8, 16, 80, 40},
    {L"", 201, L"ComboBox", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 8, 32, 80, 40},
};
const HostDialogTemplate kDialog = {WS_CHILD | WS_VISIBLE, 0, 0, 100, 80, kItems, 3};

// Only the address matters: it gives a module handle that no other object in the process shares.
int g_nModule;
const HINSTANCE kModule = reinterpret_cast<HINSTANCE>(&g_nModule);
constexpr int kDialogId = 7;

// One call of the dialog procedure. Tests read these in order of arrival from g_Delivered.
struct Delivered {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT selectionSeen;  // CB_GETCURSEL of the sender during a WM_COMMAND
};
std::vector<Delivered> g_Delivered;

// Keeps the creation parameter in DWLP_USER, where the tests look for 1234, and answers WM_COMMAND
// with 42 so that a sender can tell the procedure's own result from a default 0. For WM_COMMAND,
// lParam has to be the combo box handle.
INT_PTR CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
  // CB_ERR stands for messages other than WM_COMMAND, so a recorded 0 means that the first entry
  // was really selected.
  LRESULT selection = CB_ERR;
  if (msg == WM_COMMAND)
    selection = SendMessageW(reinterpret_cast<HWND>(lParam), CB_GETCURSEL, 0, 0);
  g_Delivered.push_back({hwnd, msg, wParam, lParam, selection});
  return msg == WM_COMMAND ? 42 : FALSE;
}

// Makes one dialog per test. The description has to be registered before creation, and the record
// is emptied first so that it holds just what creation delivered.
class DialogModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HostRegisterDialog(kModule, kDialogId, &kDialog);
    g_Delivered.clear();
    m_hDialog = CreateDialogParamW(kModule, MAKEINTRESOURCEW(kDialogId), GetDesktopWindow(),
                                   RecordingProc, 1234);
    ASSERT_NE(m_hDialog, nullptr);
  }
  void TearDown() override { DestroyWindow(m_hDialog); }
  HWND m_hDialog = nullptr;
};

TEST_F(DialogModelTest, CreatesTheControlsThenDeliversOneInitDialog) {
  HWND hList = GetDlgItem(m_hDialog, 200);
  ASSERT_NE(hList, nullptr);
  EXPECT_EQ(GetDlgCtrlID(hList), 200);
  EXPECT_EQ(GetParent(hList), m_hDialog);
  EXPECT_EQ(GetParent(m_hDialog), GetDesktopWindow());
  EXPECT_EQ(GetDlgItem(m_hDialog, 999), nullptr);
  ASSERT_EQ(g_Delivered.size(), 1u);
  EXPECT_EQ(g_Delivered[0].msg, static_cast<UINT>(WM_INITDIALOG));
  EXPECT_EQ(g_Delivered[0].lParam, 1234);
  // The procedure was handed this control's handle in WM_INITDIALOG, so the controls already
  // existed when the message was sent.
  EXPECT_EQ(g_Delivered[0].wParam, reinterpret_cast<WPARAM>(GetDlgItem(m_hDialog, -1)));
  EXPECT_EQ(GetWindowLongPtrW(m_hDialog, DWLP_USER), 1234);
  EXPECT_EQ(FindWindowExW(GetDesktopWindow(), nullptr, L"#32770", nullptr), m_hDialog);
  // The search begins after hList, so it skips control 200 and finds the next combo box. The line
  // below matches by title alone.
  EXPECT_EQ(FindWindowExW(m_hDialog, hList, L"ComboBox", nullptr), GetDlgItem(m_hDialog, 201));
  EXPECT_EQ(FindWindowExW(m_hDialog, nullptr, nullptr, L"Label"), GetDlgItem(m_hDialog, -1));
}

TEST_F(DialogModelTest, UnknownResourcesGiveNothing) {
  // Three ways to miss: an id nobody registered, the right id under another module, and a name in
  // place of a number.
  EXPECT_EQ(CreateDialogParamW(kModule, MAKEINTRESOURCEW(8), nullptr, RecordingProc, 0), nullptr);
  EXPECT_EQ(CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kDialogId), nullptr, RecordingProc, 0),
            nullptr);
  EXPECT_EQ(CreateDialogParamW(kModule, L"named", nullptr, RecordingProc, 0), nullptr);
  // Filled beforehand so that the check shows a missing string empties the buffer.
  WCHAR text[8] = L"x";
  EXPECT_EQ(LoadStringW(kModule, 55, text, 8), 0);
  EXPECT_EQ(text[0], L'\0');
}

TEST_F(DialogModelTest, ComboBoxesHoldStringsAndOneSelection) {
  HWND hList = GetDlgItem(m_hDialog, 200);
  EXPECT_EQ(SendMessageW(hList, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(SendMessageW(hList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"b")), 0);
  EXPECT_EQ(SendMessageW(hList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"a longer")), 1);
  EXPECT_EQ(SendMessageW(hList, CB_GETCOUNT, 0, 0), 2);
  // Lengths leave out the terminator: "a longer" is 8 characters. With two strings, index 2 is the
  // first one out of range.
  EXPECT_EQ(SendMessageW(hList, CB_GETLBTEXTLEN, 1, 0), 8);
  EXPECT_EQ(SendMessageW(hList, CB_GETLBTEXTLEN, 2, 0), CB_ERR);
  WCHAR text[16] = {};
  EXPECT_EQ(SendMessageW(hList, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text)), 8);
  EXPECT_EQ(std::wstring(text), L"a longer");
  EXPECT_EQ(SendMessageW(hList, CB_GETLBTEXT, 5, reinterpret_cast<LPARAM>(text)), CB_ERR);

  // The rows run in order on one list. Index 2 is out of range and index -1 asks for no selection;
  // both answer CB_ERR and clear what was selected. The row with index 1 between them gives -1 a
  // selection to clear.
  const struct {
    WPARAM index;
    LRESULT result;
    LRESULT selection;
  } selections[] = {
      {1, 1, 1},
      {0, 0, 0},
      {2, CB_ERR, CB_ERR},
      {1, 1, 1},
      {static_cast<WPARAM>(-1), CB_ERR, CB_ERR},
  };
  for (const auto& s : selections) {
    EXPECT_EQ(SendMessageW(hList, CB_SETCURSEL, s.index, 0), s.result) << s.index;
    EXPECT_EQ(SendMessageW(hList, CB_GETCURSEL, 0, 0), s.selection) << s.index;
  }
  // Selects again after the -1 row, so that the CB_ERR below is the work of CB_RESETCONTENT.
  SendMessageW(hList, CB_SETCURSEL, 1, 0);
  EXPECT_EQ(SendMessageW(hList, CB_RESETCONTENT, 0, 0), CB_OKAY);
  EXPECT_EQ(SendMessageW(hList, CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessageW(hList, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(SendMessageW(GetDlgItem(m_hDialog, 201), CB_GETCOUNT, 0, 0), 0) << "lists are separate";
}

TEST_F(DialogModelTest, MessagesToTheDialogGoToItsProcedure) {
  HWND hList = GetDlgItem(m_hDialog, 201);
  SendMessageW(hList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"one"));
  SendMessageW(hList, CB_SETCURSEL, 0, 0);
  // Drops the WM_INITDIALOG recorded in SetUp, leaving the command as the one entry.
  g_Delivered.clear();
  EXPECT_EQ(SendMessageW(m_hDialog, WM_COMMAND, MAKEWPARAM(201, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(hList)),
            42);
  ASSERT_EQ(g_Delivered.size(), 1u);
  EXPECT_EQ(LOWORD(g_Delivered[0].wParam), 201);
  EXPECT_EQ(HIWORD(g_Delivered[0].wParam), CBN_SELCHANGE);
  // The procedure queried the combo box while still handling the command, so this also covers a
  // nested SendMessageW.
  EXPECT_EQ(g_Delivered[0].selectionSeen, 0);
  EXPECT_EQ(SendMessageW(GetDlgItem(m_hDialog, -1), WM_COMMAND, 0, 0), 0) << "a label answers 0";
}

// SetWindowLongPtrW returns the previous value: 0 for a slot not yet written, and 1234 for
// DWLP_USER, which RecordingProc filled during creation. A control has no such dialog slot, so
// both writing and reading it give 0.
TEST_F(DialogModelTest, WindowDataSlots) {
  EXPECT_EQ(SetWindowLongPtrW(m_hDialog, GWLP_USERDATA, 5), 0);
  EXPECT_EQ(GetWindowLongPtrW(m_hDialog, GWLP_USERDATA), 5);
  EXPECT_EQ(SetWindowLongPtrW(m_hDialog, DWLP_USER, 9), 1234);
  EXPECT_EQ(GetWindowLongPtrW(m_hDialog, DWLP_USER), 9);
  EXPECT_EQ(SetWindowLongPtrW(GetDlgItem(m_hDialog, 200), DWLP_USER, 9), 0) << "not a dialog";
  EXPECT_EQ(GetWindowLongPtrW(GetDlgItem(m_hDialog, 200), DWLP_USER), 0);
}

TEST_F(DialogModelTest, DestroyingADialogDestroysItsControls) {
  HWND hList = GetDlgItem(m_hDialog, 200);
  ASSERT_TRUE(IsWindow(hList));
  EXPECT_TRUE(DestroyWindow(m_hDialog));
  EXPECT_FALSE(IsWindow(m_hDialog));
  EXPECT_FALSE(IsWindow(hList));
  EXPECT_FALSE(DestroyWindow(m_hDialog));
  EXPECT_EQ(FindWindowExW(GetDesktopWindow(), nullptr, L"#32770", nullptr), nullptr);
  EXPECT_FALSE(DestroyWindow(GetDesktopWindow()));
  // Keeps TearDown from passing on the handle destroyed above.
  m_hDialog = nullptr;
}

TEST_F(DialogModelTest, GeometryInDialogUnitsAndPixels) {
  RECT rect;
  ASSERT_TRUE(GetWindowRect(m_hDialog, &rect));
  EXPECT_EQ(rect.right - rect.left, 150);  // 100 units at 6 pixels per 4
  EXPECT_EQ(rect.bottom - rect.top, 130);  // 80 units at 13 pixels per 8
  RECT units = {0, 0, 4, 8};
  ASSERT_TRUE(MapDialogRect(m_hDialog, &units));
  EXPECT_EQ(units.right, 6);
  EXPECT_EQ(units.bottom, 13);

  ASSERT_TRUE(MoveWindow(m_hDialog, 10, 20, 300, 200, TRUE));
  ASSERT_TRUE(GetWindowRect(m_hDialog, &rect));
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.right, 310);
  RECT item;
  ASSERT_TRUE(GetWindowRect(GetDlgItem(m_hDialog, 200), &item));
  // The control stands at 8 units across and 16 down, which is 8 * 6 / 4 = 12 and 16 * 13 / 8 = 26
  // pixels, added to the dialog's new origin of (10, 20).
  EXPECT_EQ(item.left, 10 + 12) << "controls move with their dialog";
  EXPECT_EQ(item.top, 20 + 26);
}

TEST_F(DialogModelTest, VisibilityAndParents) {
  EXPECT_TRUE(IsWindowVisible(m_hDialog));
  // ShowWindow reports whether the window was visible before the call, hence true when hiding and
  // false when showing again.
  EXPECT_TRUE(ShowWindow(m_hDialog, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(m_hDialog));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(m_hDialog, 200))) << "hidden with its dialog";
  EXPECT_FALSE(ShowWindow(m_hDialog, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(m_hDialog));

  // Made with no parent and no dialog procedure, both of which creation must accept.
  HWND hOther = CreateDialogParamW(kModule, MAKEINTRESOURCEW(kDialogId), nullptr, nullptr, 0);
  ASSERT_NE(hOther, nullptr);
  HWND hList = GetDlgItem(m_hDialog, 200);
  EXPECT_EQ(SetParent(hList, hOther), m_hDialog);
  EXPECT_EQ(GetParent(hList), hOther);
  EXPECT_EQ(GetDlgItem(m_hDialog, 200), nullptr);
  // The moved combo box goes with its new parent, while the dialog it came from stays for
  // TearDown.
  DestroyWindow(hOther);
  EXPECT_FALSE(IsWindow(hList));
}

TEST(DialogModelStrings, LoadStringCopiesAndTruncates) {
  HostRegisterString(kModule, 102, L"Frame Rate");
  WCHAR text[32];
  EXPECT_EQ(LoadStringW(kModule, 102, text, 32), 10);
  EXPECT_EQ(std::wstring(text), L"Frame Rate");
  WCHAR shortText[6];
  // Room for 6 characters holds 5 and the terminator, and the result counts only the 5. A null
  // buffer, tried last, copies nothing and gives 0.
  EXPECT_EQ(LoadStringW(kModule, 102, shortText, 6), 5);
  EXPECT_EQ(std::wstring(shortText), L"Frame");
  EXPECT_EQ(LoadStringW(kModule, 102, nullptr, 6), 0);
}

}  // namespace
