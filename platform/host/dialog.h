// Headless dialog model for non-Windows hosts: the window, dialog and combo-box calls a
// property page makes, over window objects held in memory. Nothing is drawn.
//
// Dialogs come from descriptions registered for a module and resource id (the module
// registers its resources with HostRegisterDialog / HostRegisterString); a window handle
// is an opaque pointer to a window object. Tests act as a user as a combo box would:
// CB_SETCURSEL on the list, then WM_COMMAND with CBN_SELCHANGE to its dialog.
#pragma once

#include "platform/host/mediatypes.h"
#include "platform/host/types.h"
#include "platform/host/window.h"

// Window and control styles
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_VSCROLL 0x00200000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define DS_SETFONT 0x40L
#define SS_LEFT 0x0L
#define CBS_DROPDOWN 0x2L
#define CBS_DROPDOWNLIST 0x3L

// Creates the dialog registered for (hInstance, id) as a child of hWndParent: its
// controls, then WM_INITDIALOG (wParam: the first control, lParam: dwInitParam) to
// lpDialogFunc. Null when no such dialog is registered.
HWND CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent,
                        DLGPROC lpDialogFunc, LPARAM dwInitParam);
// Destroys the window and its children.
BOOL DestroyWindow(HWND hWnd);
BOOL IsWindow(HWND hWnd);
// A window that stands for the screen; never destroyed.
HWND GetDesktopWindow();
HWND GetDlgItem(HWND hDlg, int nIDDlgItem);
int GetDlgCtrlID(HWND hWnd);
// A dialog passes messages to its dialog procedure; a combo box answers the CB_*
// messages above; other windows answer 0.
LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LONG_PTR SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
// GWL_STYLE gives the style the window was made with, WS_VISIBLE as ShowWindow last set it.
LONG_PTR GetWindowLongPtrW(HWND hWnd, int nIndex);
// Copies the string registered for (hInstance, uID), truncated to cchBufferMax - 1
// characters and terminated; the length copied, or 0 when there is none.
int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);
// Dialog units to pixels at the model's fixed base units (6 x 13 pixels per 4 x 8 units).
BOOL MapDialogRect(HWND hDlg, LPRECT lpRect);
BOOL GetWindowRect(HWND hWnd, LPRECT lpRect);
BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
// Gives the previous visibility, as Windows does.
BOOL ShowWindow(HWND hWnd, int nCmdShow);
BOOL IsWindowVisible(HWND hWnd);
HWND SetParent(HWND hWndChild, HWND hWndNewParent);
HWND GetParent(HWND hWnd);
// The first child of hWndParent after hWndChildAfter (null: from the start) whose class
// and text match; a null class or text matches any. Dialogs have the class "#32770".
HWND FindWindowExW(HWND hWndParent, HWND hWndChildAfter, LPCWSTR lpszClass, LPCWSTR lpszWindow);

// A dialog description: what a DIALOGEX resource holds. Positions in dialog units.
struct HostDialogItem {
  const wchar_t* text;
  int id;
  const wchar_t* className;  // "Static", "ComboBox", ...
  DWORD style;
  int x, y, cx, cy;
};
struct HostDialogTemplate {
  DWORD style;
  int x, y, cx, cy;
  const HostDialogItem* items;
  int nItems;
};

// The module's resources, kept by pointer (descriptions live as long as the module).
void HostRegisterDialog(HINSTANCE hInstance, int id, const HostDialogTemplate* pTemplate);
void HostRegisterString(HINSTANCE hInstance, int id, const wchar_t* text);
