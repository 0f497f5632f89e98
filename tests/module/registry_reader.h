// Reading back what registration wrote under HKEY_CLASSES_ROOT.
#pragma once

#include <string>

#include "platform/win32.h"

namespace registry_reader {

// "CLSID\{...}" for clsid.
inline std::wstring ServerKey(const CLSID& clsid) {
  WCHAR sz[40];
  StringFromGUID2(clsid, sz, 40);
  return std::wstring(L"CLSID\\") + sz;
}

inline bool KeyExists(const std::wstring& key) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

// The REG_SZ value (the default one for a null name), or "(none)" when there is none.
inline std::wstring ReadString(const std::wstring& key, LPCWSTR szValue) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
    return L"(no key)";
  WCHAR buf[512] = {};
  DWORD cb = sizeof(buf) - sizeof(WCHAR);
  DWORD type = 0;
  const LONG lr = RegQueryValueExW(h, szValue, nullptr, &type, reinterpret_cast<BYTE*>(buf), &cb);
  RegCloseKey(h);
  return lr == ERROR_SUCCESS && type == REG_SZ ? std::wstring(buf) : L"(none)";
}

}  // namespace registry_reader
