// Text conversion and the wide-string calls of the Win32 API. Wide strings are
// wchar_t; the code pages are UTF-8 (CP_ACP is taken as UTF-8 on this host).
#pragma once

#include <cwchar>

#include "platform/host/types.h"

#define CP_ACP 0
#define CP_UTF8 65001
#define MB_ERR_INVALID_CHARS 0x00000008

// As on Windows: cbMultiByte / cchWideChar -1 takes the terminator along;
// a zero output size asks for the size needed.
EXTERN_C int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr,
                                        int cbMultiByte, LPWSTR lpWideCharStr, int cchWideChar);
EXTERN_C int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr,
                                        int cchWideChar, LPSTR lpMultiByteStr, int cbMultiByte,
                                        LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar);

inline int lstrlenW(LPCWSTR s) { return s ? static_cast<int>(std::wcslen(s)) : 0; }
inline LPWSTR lstrcpyW(LPWSTR dst, LPCWSTR src) { return std::wcscpy(dst, src); }
inline LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int n) {
  if (n <= 0) return dst;
  std::wcsncpy(dst, src, static_cast<size_t>(n - 1));
  dst[n - 1] = L'\0';
  return dst;
}
inline LPWSTR lstrcatW(LPWSTR dst, LPCWSTR src) { return std::wcscat(dst, src); }
inline int lstrcmpW(LPCWSTR a, LPCWSTR b) { return std::wcscmp(a, b); }
EXTERN_C int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b);
#define lstrlen lstrlenW
#define lstrcpy lstrcpyW
#define lstrcpyn lstrcpynW
#define lstrcat lstrcatW
#define lstrcmp lstrcmpW
#define lstrcmpi lstrcmpiW
