/*
 * Keeps windows as heap objects in memory, so that dialog code can run without a display.
 * Registration fills two tables keyed by module and resource id, and creating a dialog looks up
 * its template there, builds the window and its controls, then calls the dialog procedure.
 * Messages go to that procedure or, for a combo box, to a built-in handler working on the item
 * list. The public calls check a handle against one set of live windows before following it.
 * Nothing here takes a lock, so calls from several threads must be serialised by the callers.
 */
#include "platform/host/dialog.h"

#include <algorithm>
#include <cwchar>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// A window of the model: a dialog, one of its controls, or the desktop.
struct HWND__ {
  HWND parent = nullptr;
  // Creation order, which is also the order GetDlgItem and FindWindowExW search in. Destroying a
  // window destroys these too.
  std::vector<HWND> children;
  int id = 0;
  std::wstring className;
  std::wstring text;
  DWORD style = 0;
  RECT rect = {0, 0, 0, 0};  // screen pixels
  bool visible = false;
  DLGPROC proc = nullptr;  // dialogs only
  LONG_PTR msgResult = 0;
  LONG_PTR user = 0;
  LONG_PTR userData = 0;
  // combo boxes
  std::vector<std::wstring> items;
  // An index into items, or CB_ERR when nothing is selected.
  int selection = CB_ERR;
};

namespace {

// Pixels per 4 horizontal and per 8 vertical dialog units.
constexpr LONG kBaseUnitX = 6;
constexpr LONG kBaseUnitY = 13;

using ResourceKey = std::pair<HINSTANCE, int>;

// A function-local static is built on first use, so a registration made from another source file's
// static initialiser finds the map ready.
std::map<ResourceKey, const HostDialogTemplate*>& Dialogs() {
  static std::map<ResourceKey, const HostDialogTemplate*> dialogs;
  return dialogs;
}

std::map<ResourceKey, std::wstring>& Strings() {
  static std::map<ResourceKey, std::wstring> strings;
  return strings;
}

// Every window from NewWindow until DestroyTree. Membership is what makes a handle valid.
std::set<HWND>& LiveWindows() {
  static std::set<HWND> windows;
  return windows;
}

// The class name must match exactly, capitals included; a control with another spelling answers 0
// to the CB_* messages.
bool IsCombo(HWND hWnd) { return hWnd->className == L"ComboBox"; }

// Converts the edges rather than the size, so rounding depends on position. With y = 7 and cy =
// 14, top is 7 * 13 / 8 = 11 and bottom is 21 * 13 / 8 = 34: a height of 23, though 14 units alone
// give 22.
RECT DialogUnitsToPixels(int x, int y, int cx, int cy) {
  RECT rect = {x, y, x + cx, y + cy};
  rect.left = rect.left * kBaseUnitX / 4;
  rect.right = rect.right * kBaseUnitX / 4;
  rect.top = rect.top * kBaseUnitY / 8;
  rect.bottom = rect.bottom * kBaseUnitY / 8;
  return rect;
}

// Shifts rect by the origin's top left corner; the origin's right and bottom play no part.
void OffsetBy(RECT& rect, const RECT& origin) {
  rect.left += origin.left;
  rect.right += origin.left;
  rect.top += origin.top;
  rect.bottom += origin.top;
}

HWND NewWindow(HWND parent, int id, const wchar_t* className, const wchar_t* text, DWORD style,
               const RECT& rect) {
  HWND hWnd = new HWND__;
  hWnd->parent = parent;
  hWnd->id = id;
  hWnd->className = className;
  hWnd->text = text;
  hWnd->style = style;
  hWnd->rect = rect;
  hWnd->visible = (style & WS_VISIBLE) != 0;
  if (parent) parent->children.push_back(hWnd);
  LiveWindows().insert(hWnd);
  return hWnd;
}

// Takes the window out of its parent's list and leaves it parentless but alive. Without a parent
// it does nothing.
void Unlink(HWND hWnd) {
  if (!hWnd->parent) return;
  std::vector<HWND>& siblings = hWnd->parent->children;
  for (auto it = siblings.begin(); it != siblings.end(); ++it) {
    if (*it == hWnd) {
      siblings.erase(it);
      break;
    }
  }
  hWnd->parent = nullptr;
}

// Each recursive call unlinks the child from this list, so the loop takes the last one until none
// is left; iterating over the list would break as it shrinks. No message is sent to the dialog
// procedure.
void DestroyTree(HWND hWnd) {
  while (!hWnd->children.empty()) DestroyTree(hWnd->children.back());
  Unlink(hWnd);
  LiveWindows().erase(hWnd);
  delete hWnd;
}

LRESULT ComboMessage(HWND hCombo, UINT msg, WPARAM wParam, LPARAM lParam) {
  const int nCount = static_cast<int>(hCombo->items.size());
  const int nIndex = static_cast<int>(wParam);
  const bool bInRange = nIndex >= 0 && nIndex < nCount;
  switch (msg) {
    case CB_ADDSTRING:
      if (!lParam) return CB_ERR;
      hCombo->items.emplace_back(reinterpret_cast<const wchar_t*>(lParam));
      // The count was taken before the insertion, so it is the new item's index: the first string
      // added gives 0, the second 1.
      return nCount;
    case CB_GETCOUNT:
      return nCount;
    case CB_GETCURSEL:
      return hCombo->selection;
    case CB_SETCURSEL:
      // An index out of range (-1 among them) clears the selection.
      hCombo->selection = bInRange ? nIndex : CB_ERR;
      return hCombo->selection;
    case CB_GETLBTEXTLEN:
      return bInRange ? static_cast<LRESULT>(hCombo->items[nIndex].size()) : CB_ERR;
    case CB_GETLBTEXT:
      if (!bInRange || !lParam) return CB_ERR;
      // Copies the terminator as well, so the buffer needs room for CB_GETLBTEXTLEN + 1
      // characters.
      std::wmemcpy(reinterpret_cast<wchar_t*>(lParam), hCombo->items[nIndex].c_str(),
                   hCombo->items[nIndex].size() + 1);
      return static_cast<LRESULT>(hCombo->items[nIndex].size());
    case CB_RESETCONTENT:
      hCombo->items.clear();
      hCombo->selection = CB_ERR;
      return CB_OKAY;
    default:
      return 0;
  }
}

}  // namespace

// Registering the same id again replaces the entry. The template is not copied, whereas
// HostRegisterString copies its text.
void HostRegisterDialog(HINSTANCE hInstance, int id, const HostDialogTemplate* pTemplate) {
  Dialogs()[{hInstance, id}] = pTemplate;
}

void HostRegisterString(HINSTANCE hInstance, int id, const wchar_t* text) {
  Strings()[{hInstance, id}] = text;
}

HWND GetDesktopWindow() {
  static HWND desktop = NewWindow(nullptr, 0, L"#32769", L"", WS_VISIBLE, RECT{0, 0, 1920, 1080});
  return desktop;
}

HWND CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent,
                        DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  if (!IS_INTRESOURCE(lpTemplateName)) return nullptr;
  if (hWndParent && !IsWindow(hWndParent)) return nullptr;
  const int id = static_cast<int>(reinterpret_cast<ULONG_PTR>(lpTemplateName));
  const auto found = Dialogs().find({hInstance, id});
  if (found == Dialogs().end()) return nullptr;
  const HostDialogTemplate& dialog = *found->second;

  RECT rect = DialogUnitsToPixels(dialog.x, dialog.y, dialog.cx, dialog.cy);
  if (hWndParent) OffsetBy(rect, hWndParent->rect);
  // The dialog's rectangle is in screen pixels by now, so the controls below can be offset from it
  // directly.
  HWND hDlg = NewWindow(hWndParent, 0, L"#32770", L"", dialog.style, rect);
  hDlg->proc = lpDialogFunc;
  for (int i = 0; i < dialog.nItems; ++i) {
    const HostDialogItem& item = dialog.items[i];
    RECT itemRect = DialogUnitsToPixels(item.x, item.y, item.cx, item.cy);
    OffsetBy(itemRect, hDlg->rect);
    NewWindow(hDlg, item.id, item.className, item.text, item.style, itemRect);
  }
  // Runs last, so the procedure can already reach every control through GetDlgItem. Its return
  // value is ignored.
  if (lpDialogFunc) {
    const HWND hFirst = hDlg->children.empty() ? nullptr : hDlg->children.front();
    lpDialogFunc(hDlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(hFirst), dwInitParam);
  }
  return hDlg;
}

BOOL DestroyWindow(HWND hWnd) {
  if (!IsWindow(hWnd) || hWnd == GetDesktopWindow()) return FALSE;
  DestroyTree(hWnd);
  return TRUE;
}

// Compares the pointer only and never follows it, so null or a destroyed window's handle can be
// passed.
BOOL IsWindow(HWND hWnd) { return hWnd && LiveWindows().count(hWnd) ? TRUE : FALSE; }

HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
  if (!IsWindow(hDlg)) return nullptr;
  for (HWND child : hDlg->children) {
    if (child->id == nIDDlgItem) return child;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND hWnd) { return IsWindow(hWnd) ? hWnd->id : 0; }

LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (!IsWindow(hWnd)) return 0;
  if (hWnd->proc) return hWnd->proc(hWnd, Msg, wParam, lParam);
  if (IsCombo(hWnd)) return ComboMessage(hWnd, Msg, wParam, lParam);
  return 0;
}

namespace {

// The storage behind an index, or null for a dead handle or unknown index. The DWLP_* slots exist
// only on windows with a dialog procedure.
LONG_PTR* WindowSlot(HWND hWnd, int nIndex) {
  if (!IsWindow(hWnd)) return nullptr;
  switch (nIndex) {
    case GWLP_USERDATA:
      return &hWnd->userData;
    case DWLP_MSGRESULT:
      return hWnd->proc ? &hWnd->msgResult : nullptr;
    case DWLP_USER:
      return hWnd->proc ? &hWnd->user : nullptr;
    default:
      return nullptr;
  }
}

}  // namespace

LONG_PTR SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  LONG_PTR* slot = WindowSlot(hWnd, nIndex);
  if (!slot) return 0;
  const LONG_PTR previous = *slot;
  *slot = dwNewLong;
  return previous;
}

LONG_PTR GetWindowLongPtrW(HWND hWnd, int nIndex) {
  // The style as created, WS_VISIBLE as ShowWindow left it.
  if (nIndex == GWL_STYLE && IsWindow(hWnd)) {
    return static_cast<LONG_PTR>((hWnd->style & ~static_cast<DWORD>(WS_VISIBLE)) |
                                 (hWnd->visible ? WS_VISIBLE : 0));
  }
  LONG_PTR* slot = WindowSlot(hWnd, nIndex);
  return slot ? *slot : 0;
}

int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
  if (!lpBuffer || cchBufferMax <= 0) return 0;
  const auto found = Strings().find({hInstance, static_cast<int>(uID)});
  if (found == Strings().end()) {
    lpBuffer[0] = 0;
    return 0;
  }
  const std::wstring& text = found->second;
  // One place is kept for the terminator: with room for 5, a text of 6 characters is cut to 4 and
  // 4 is returned.
  const size_t nCopy = std::min(text.size(), static_cast<size_t>(cchBufferMax - 1));
  std::wmemcpy(lpBuffer, text.c_str(), nCopy);
  lpBuffer[nCopy] = 0;
  return static_cast<int>(nCopy);
}

BOOL MapDialogRect(HWND hDlg, LPRECT lpRect) {
  if (!IsWindow(hDlg) || !hDlg->proc || !lpRect) return FALSE;
  *lpRect = DialogUnitsToPixels(lpRect->left, lpRect->top, lpRect->right - lpRect->left,
                                lpRect->bottom - lpRect->top);
  return TRUE;
}

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect) {
  if (!IsWindow(hWnd) || !lpRect) return FALSE;
  *lpRect = hWnd->rect;
  return TRUE;
}

// X and Y count from the parent's top left corner, or from the screen's when there is no parent.
BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL) {
  if (!IsWindow(hWnd)) return FALSE;
  RECT rect = {X, Y, X + nWidth, Y + nHeight};
  if (hWnd->parent) OffsetBy(rect, hWnd->parent->rect);
  // The shift must be taken before the old rectangle is overwritten. Since all rectangles are in
  // screen pixels, every descendant needs the same shift, not just the direct children.
  const LONG dx = rect.left - hWnd->rect.left;
  const LONG dy = rect.top - hWnd->rect.top;
  hWnd->rect = rect;
  // Children keep their place within the window.
  std::vector<HWND> pending(hWnd->children);
  while (!pending.empty()) {
    HWND child = pending.back();
    pending.pop_back();
    child->rect = RECT{child->rect.left + dx, child->rect.top + dy, child->rect.right + dx,
                       child->rect.bottom + dy};
    pending.insert(pending.end(), child->children.begin(), child->children.end());
  }
  return TRUE;
}

BOOL ShowWindow(HWND hWnd, int nCmdShow) {
  if (!IsWindow(hWnd)) return FALSE;
  const BOOL bWasVisible = hWnd->visible ? TRUE : FALSE;
  hWnd->visible = nCmdShow != SW_HIDE;
  return bWasVisible;
}

// True only if the window and all its ancestors are visible; the walk ends at the one without a
// parent. A dead handle never enters the loop and gives FALSE.
BOOL IsWindowVisible(HWND hWnd) {
  for (HWND w = hWnd; IsWindow(w); w = w->parent) {
    if (!w->visible) return FALSE;
    if (!w->parent) return TRUE;
  }
  return FALSE;
}

HWND SetParent(HWND hWndChild, HWND hWndNewParent) {
  if (!IsWindow(hWndChild) || (hWndNewParent && !IsWindow(hWndNewParent))) return nullptr;
  // A parentless window reports the desktop as its previous parent, which leaves null to mean
  // failure.
  HWND previous = hWndChild->parent ? hWndChild->parent : GetDesktopWindow();
  Unlink(hWndChild);
  hWndChild->parent = hWndNewParent;
  if (hWndNewParent) hWndNewParent->children.push_back(hWndChild);
  return previous;
}

HWND GetParent(HWND hWnd) { return IsWindow(hWnd) ? hWnd->parent : nullptr; }

HWND FindWindowExW(HWND hWndParent, HWND hWndChildAfter, LPCWSTR lpszClass, LPCWSTR lpszWindow) {
  HWND parent = hWndParent ? hWndParent : GetDesktopWindow();
  if (!IsWindow(parent)) return nullptr;
  // With hWndChildAfter given, children are skipped up to and including it. If it is not a child
  // of this parent, nothing matches and the result is null.
  bool bSearching = hWndChildAfter == nullptr;
  for (HWND child : parent->children) {
    if (!bSearching) {
      bSearching = child == hWndChildAfter;
      continue;
    }
    if ((!lpszClass || child->className == lpszClass) &&
        (!lpszWindow || child->text == lpszWindow)) {
      return child;
    }
  }
  return nullptr;
}
