// Names held by filters and pins: a heap copy, and the copy into a fixed info record.
#pragma once

#include <cwchar>
#include <new>

#include "platform/win32.h"

// A new[] copy of pName (null for null, or when memory is short).
inline WCHAR* DuplicateWideName(LPCWSTR pName) {
  if (!pName) return NULL;
  const size_t cch = std::wcslen(pName) + 1;
  WCHAR* pCopy = new (std::nothrow) WCHAR[cch];
  if (pCopy) std::wmemcpy(pCopy, pName, cch);
  return pCopy;
}

// pName (null: empty) into achName, cut to fit and always terminated.
template <size_t N>
void CopyWideName(WCHAR (&achName)[N], LPCWSTR pName) {
  achName[0] = L'\0';
  if (!pName) return;
  std::wcsncpy(achName, pName, N - 1);
  achName[N - 1] = L'\0';
}
