#include "baseclasses/registry_backup.h"

#include "baseclasses/registration.h"

namespace {

// Registry names have at most 255 characters (keys) or 16,383 (values).
constexpr DWORD kKeyNameChars = 256;
constexpr DWORD kValueNameChars = 16384;

HRESULT AsResult(LONG lr) {
  return lr == ERROR_SUCCESS ? S_OK : RegistrationError(static_cast<DWORD>(lr));
}

}  // namespace

LONG DeleteKeyTree(HKEY hParent, LPCWSTR szSubKey) {
  HKEY hKey = nullptr;
  LONG lr = RegOpenKeyExW(hParent, szSubKey, 0, KEY_READ | KEY_WRITE, &hKey);
  if (lr != ERROR_SUCCESS) return lr;
  WCHAR szChild[kKeyNameChars];
  for (;;) {
    DWORD cchChild = kKeyNameChars;
    lr = RegEnumKeyExW(hKey, 0, szChild, &cchChild, nullptr, nullptr, nullptr, nullptr);
    if (lr != ERROR_SUCCESS) break;
    lr = DeleteKeyTree(hKey, szChild);
    if (lr != ERROR_SUCCESS) break;
  }
  RegCloseKey(hKey);
  if (lr != ERROR_NO_MORE_ITEMS) return lr;
  return RegDeleteKeyW(hParent, szSubKey);
}

LONG CRegistryKeyBackup::Read(HKEY hKey, Tree* pTree) {
  std::vector<WCHAR> name(kValueNameChars);
  for (DWORD i = 0;; ++i) {
    // The size first, then the data into room of that size.
    DWORD cchName = kValueNameChars;
    DWORD cbData = 0;
    LONG lr = RegEnumValueW(hKey, i, name.data(), &cchName, nullptr, nullptr, nullptr, &cbData);
    if (lr == ERROR_NO_MORE_ITEMS) break;
    if (lr != ERROR_SUCCESS) return lr;
    Value value;
    value.data.resize(cbData);
    cchName = kValueNameChars;
    lr = RegEnumValueW(hKey, i, name.data(), &cchName, nullptr, &value.dwType,
                       cbData ? value.data.data() : nullptr, &cbData);
    if (lr != ERROR_SUCCESS) return lr;
    value.data.resize(cbData);
    value.name.assign(name.data(), cchName);
    pTree->values.push_back(std::move(value));
  }
  for (DWORD i = 0;; ++i) {
    DWORD cchName = kKeyNameChars;
    LONG lr = RegEnumKeyExW(hKey, i, name.data(), &cchName, nullptr, nullptr, nullptr, nullptr);
    if (lr == ERROR_NO_MORE_ITEMS) break;
    if (lr != ERROR_SUCCESS) return lr;
    Tree subkey;
    subkey.name.assign(name.data(), cchName);
    HKEY hSubkey = nullptr;
    lr = RegOpenKeyExW(hKey, subkey.name.c_str(), 0, KEY_READ, &hSubkey);
    if (lr != ERROR_SUCCESS) return lr;
    lr = Read(hSubkey, &subkey);
    RegCloseKey(hSubkey);
    if (lr != ERROR_SUCCESS) return lr;
    pTree->subkeys.push_back(std::move(subkey));
  }
  return ERROR_SUCCESS;
}

LONG CRegistryKeyBackup::Write(HKEY hParent, const Tree& tree) {
  HKEY hKey = nullptr;
  LONG lr = RegCreateKeyExW(hParent, tree.name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_READ | KEY_WRITE, nullptr, &hKey, nullptr);
  if (lr != ERROR_SUCCESS) return lr;
  for (const Value& value : tree.values) {
    lr = RegSetValueExW(hKey, value.name.empty() ? nullptr : value.name.c_str(), 0, value.dwType,
                        value.data.data(), static_cast<DWORD>(value.data.size()));
    if (lr != ERROR_SUCCESS) break;
  }
  for (size_t i = 0; lr == ERROR_SUCCESS && i < tree.subkeys.size(); ++i) {
    lr = Write(hKey, tree.subkeys[i]);
  }
  RegCloseKey(hKey);
  return lr;
}

HRESULT CRegistryKeyBackup::Take(HKEY hRoot, const std::wstring& key) {
  m_hRoot = hRoot;
  m_Key = key;
  m_Tree = Tree{key, {}, {}};
  HKEY hKey = nullptr;
  LONG lr = RegOpenKeyExW(hRoot, key.c_str(), 0, KEY_READ, &hKey);
  m_bThere = lr == ERROR_SUCCESS;
  if (lr == ERROR_FILE_NOT_FOUND) return S_OK;
  if (lr != ERROR_SUCCESS) return AsResult(lr);
  lr = Read(hKey, &m_Tree);
  RegCloseKey(hKey);
  return AsResult(lr);
}

HRESULT CRegistryKeyBackup::Restore() const {
  const LONG lr = DeleteKeyTree(m_hRoot, m_Key.c_str());
  if (lr != ERROR_SUCCESS && lr != ERROR_FILE_NOT_FOUND) return AsResult(lr);
  return m_bThere ? AsResult(Write(m_hRoot, m_Tree)) : S_OK;
}
