// Headless dialog model for non-Windows hosts: the window, dialog and combo-box calls a
// property page makes, over window objects held in memory. Nothing is drawn.
//
// Dialogs come from descriptions registered for a module and resource id (the module
// registers its resources with HostRegisterDialog / HostRegisterString); a window handle
// is an opaque pointer to a window object. Tests act as a user through HostSelectComboItem.
#pragma once

#include "platform/host/mediatypes.h"
#include "platform/host/types.h"

// Window handles are pointers to the model's window objects; an instance handle names
// the module whose resources are looked up.
struct HWND__;
typedef HWND__* HWND;
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;

#ifndef CALLBACK
#define CALLBACK
#endif

// RECT comes with the media types.
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;

typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff))
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff))
#define MAKELONG(a, b) \
  (static_cast<LONG>(static_cast<DWORD>(static_cast<WORD>(a)) | (static_cast<DWORD>(static_cast<WORD>(b)) << 16)))
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))

// Window and control styles
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_VSCROLL 0x00200000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define DS_SETFONT 0x40L
#define SS_LEFT 0x0L
#define CBS_DROPDOWN 0x2L

// Messages and notifications
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define CB_ADDSTRING 0x0143
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_RESETCONTENT 0x014B
#define CB_SETCURSEL 0x014E
#define CB_OKAY 0
#define CB_ERR (-1)
#define CBN_SELCHANGE 1

// Window data slots
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16
#define GWLP_USERDATA (-21)

// ShowWindow commands
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5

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

// Acts as a user on a combo box: selects the item (-1: none), then sends WM_COMMAND
// with CBN_SELCHANGE to its dialog. FALSE when hCombo is not a combo box.
BOOL HostSelectComboItem(HWND hCombo, int nIndex);
