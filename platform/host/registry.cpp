// The registry as a tree of keys in memory, one lock for all of it.
#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <map>
#include <memory>
#include <iterator>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/host/registry.h"

namespace {

// Orders names by their towlower forms one character at a time, the shorter first when one is a
// prefix of the other. "Ab" and "aB" are neither less nor greater, so the maps take them as one
// name and keep the spelling inserted first. Enumeration follows this order too.
struct CaseBlindLess {
  bool operator()(const std::wstring& a, const std::wstring& b) const {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
      const wint_t ca = std::towlower(static_cast<wint_t>(a[i]));
      const wint_t cb = std::towlower(static_cast<wint_t>(b[i]));
      if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
  }
};

struct Value {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

// Subkeys are shared pointers so that an open handle can keep its Key alive after the tree has
// dropped it. Both maps must stay sorted, because the enumeration calls use an index as a position
// in them.
struct Key {
  std::map<std::wstring, std::shared_ptr<Key>, CaseBlindLess> subkeys;
  std::map<std::wstring, Value, CaseBlindLess> values;  // L"" is the default value
  // Set by MarkDeleted and not reset; Live turns it into ERROR_KEY_DELETED for handles still open
  // on the key.
  bool deleted = false;
};

// An open handle: HKEY points at one of these.
struct OpenKey {
  std::shared_ptr<Key> key;
};

// The mutex guards the three trees and openKeys alike. It is not recursive, so a function that
// holds it must not call one of the Reg functions that lock it.
struct Registry {
  std::mutex lock;
  std::shared_ptr<Key> classesRoot = std::make_shared<Key>();
  std::shared_ptr<Key> currentUser = std::make_shared<Key>();
  std::shared_ptr<Key> localMachine = std::make_shared<Key>();
  // Handles given out and not yet closed. Membership is tested before a handle is treated as a
  // pointer.
  std::unordered_set<HKEY> openKeys;
};

// Made on first use and kept to the end of the process, so that static
// initialisers and late threads may use it.
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

// The key behind hKey, or null for a handle that is not open; lock held.
std::shared_ptr<Key> Resolve(HKEY hKey) {
  Registry& registry = TheRegistry();
  if (hKey == HKEY_CLASSES_ROOT) return registry.classesRoot;
  if (hKey == HKEY_CURRENT_USER) return registry.currentUser;
  if (hKey == HKEY_LOCAL_MACHINE) return registry.localMachine;
  // An unknown or closed handle is only compared here; the cast below is reached just for pointers
  // that NewHandle made and RegCloseKey has not yet deleted.
  if (registry.openKeys.count(hKey) == 0) return nullptr;
  return reinterpret_cast<OpenKey*>(hKey)->key;
}

// Empty parts are dropped, so "\A\\B" gives A and B just as "A\B" does. A null or empty path gives
// no parts, which Walk takes to mean the starting key itself.
std::vector<std::wstring> SplitPath(LPCWSTR path) {
  std::vector<std::wstring> parts;
  std::wstring part;
  for (const WCHAR* p = path ? path : L""; *p; ++p) {
    if (*p == L'\\') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += *p;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// Walks from key along parts; null where a part is missing; lock held.
std::shared_ptr<Key> Walk(std::shared_ptr<Key> key, const std::vector<std::wstring>& parts) {
  for (const std::wstring& part : parts) {
    auto it = key->subkeys.find(part);
    if (it == key->subkeys.end()) return nullptr;
    key = it->second;
  }
  return key;
}

// Marks the whole subtree before clearing the maps, since clearing first would lose the way to the
// children. Keys with open handles survive as empty, marked nodes; the others are freed as their
// last pointer goes.
void MarkDeleted(Key& key) {
  key.deleted = true;
  for (auto& subkey : key.subkeys) MarkDeleted(*subkey.second);
  key.subkeys.clear();
  key.values.clear();
}

// The caller must hold the lock. The OpenKey belongs to the handle and lives until RegCloseKey;
// each call makes a separate handle, even for a key that is already open.
HKEY NewHandle(std::shared_ptr<Key> key) {
  HKEY handle = reinterpret_cast<HKEY>(new OpenKey{std::move(key)});
  TheRegistry().openKeys.insert(handle);
  return handle;
}

// The open, undeleted key behind hKey into *key, or the error; lock held.
LSTATUS Live(HKEY hKey, std::shared_ptr<Key>* key) {
  *key = Resolve(hKey);
  if (!*key) return ERROR_INVALID_HANDLE;
  if ((*key)->deleted) return ERROR_KEY_DELETED;
  return ERROR_SUCCESS;
}

std::wstring ValueName(LPCWSTR name) { return name ? name : L""; }

// Removes the subkey at path under hKey when allowed(key); lock held.
template <typename Allowed>
LSTATUS DeleteSubkey(HKEY hKey, LPCWSTR lpSubKey, Allowed allowed) {
  std::shared_ptr<Key> base;
  // ERROR_SUCCESS is zero, so the branch is taken only for an error. The other functions test Live
  // in the same way.
  if (LSTATUS status = Live(hKey, &base)) return status;
  std::vector<std::wstring> parts = SplitPath(lpSubKey);
  // With no parts the target would be hKey itself, which has no parent here to erase it from. This
  // also keeps the root keys from being marked deleted.
  if (parts.empty()) return ERROR_INVALID_PARAMETER;
  // Copied, not referenced, because pop_back destroys the element.
  const std::wstring leaf = parts.back();
  parts.pop_back();
  std::shared_ptr<Key> parent = Walk(base, parts);
  if (!parent) return ERROR_FILE_NOT_FOUND;
  auto it = parent->subkeys.find(leaf);
  if (it == parent->subkeys.end()) return ERROR_FILE_NOT_FOUND;
  if (!allowed(*it->second)) return ERROR_ACCESS_DENIED;
  // Must come before the erase, which invalidates the iterator and may free the key.
  MarkDeleted(*it->second);
  parent->subkeys.erase(it);
  return ERROR_SUCCESS;
}

}  // namespace

// Creates each missing key along the path. The disposition is REG_CREATED_NEW_KEY if at least one
// part was made: with A present, "A\B" creates only B and reports new. An empty path yields a
// second handle to the key behind hKey.
LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM,
                               const SECURITY_ATTRIBUTES*, PHKEY phkResult,
                               LPDWORD lpdwDisposition) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(TheRegistry().lock);
  std::shared_ptr<Key> key;
  if (LSTATUS status = Live(hKey, &key)) return status;
  DWORD disposition = REG_OPENED_EXISTING_KEY;
  for (const std::wstring& part : SplitPath(lpSubKey)) {
    // The index operator inserts a null pointer for a missing name, which the next test tells
    // apart from an existing subkey. The reference lets the new Key be stored without a second
    // lookup.
    std::shared_ptr<Key>& child = key->subkeys[part];
    if (!child) {
      child = std::make_shared<Key>();
      disposition = REG_CREATED_NEW_KEY;
    }
    key = child;
  }
  *phkResult = NewHandle(key);
  if (lpdwDisposition) *lpdwDisposition = disposition;
  return ERROR_SUCCESS;
}

// With an empty path no handle is added, so the result and hKey are closed by one and the same
// RegCloseKey. Other paths give a handle of their own.
LSTATUS WINAPI RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
  if (phkResult && (!lpSubKey || !*lpSubKey)) {
    std::lock_guard<std::mutex> lock(TheRegistry().lock);
    std::shared_ptr<Key> key;
    if (LSTATUS status = Live(hKey, &key)) return status;
    *phkResult = hKey;  // as on Windows: the same handle back
    return ERROR_SUCCESS;
  }
  return RegCreateKeyExW(hKey, lpSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                         nullptr, phkResult, nullptr);
}

LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(TheRegistry().lock);
  std::shared_ptr<Key> base;
  if (LSTATUS status = Live(hKey, &base)) return status;
  std::shared_ptr<Key> key = Walk(base, SplitPath(lpSubKey));
  if (!key) return ERROR_FILE_NOT_FOUND;
  *phkResult = NewHandle(key);
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
  if (phkResult && (!lpSubKey || !*lpSubKey)) {
    std::lock_guard<std::mutex> lock(TheRegistry().lock);
    std::shared_ptr<Key> key;
    if (LSTATUS status = Live(hKey, &key)) return status;
    *phkResult = hKey;
    return ERROR_SUCCESS;
  }
  return RegOpenKeyExW(hKey, lpSubKey, 0, KEY_ALL_ACCESS, phkResult);
}

LSTATUS WINAPI RegCloseKey(HKEY hKey) {
  // Root handles are constants, not OpenKey pointers, and are absent from openKeys; closing them
  // succeeds and changes nothing.
  if (hKey == HKEY_CLASSES_ROOT || hKey == HKEY_CURRENT_USER || hKey == HKEY_LOCAL_MACHINE)
    return ERROR_SUCCESS;
  std::lock_guard<std::mutex> lock(TheRegistry().lock);
  // Erasing first makes a second close of the same handle fail here instead of reaching the
  // delete.
  if (TheRegistry().openKeys.erase(hKey) == 0) return ERROR_INVALID_HANDLE;
  delete reinterpret_cast<OpenKey*>(hKey);
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType,
                              const BYTE* lpData, DWORD cbData) {
  if (!lpData && cbData != 0) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(TheRegistry().lock);
  std::shared_ptr<Key> key;
  if (LSTATUS status = Live(hKey, &key)) return status;
  // Creates the value if it is missing, otherwise replaces both its type and data. A null name
  // becomes the empty string, the default value.
  Value& value = key->values[ValueName(lpValueName)];
  value.type = dwType;
  value.data.assign(lpData, lpData + cbData);
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegSetValueW(HKEY hKey, LPCWSTR lpSubKey, DWORD dwType, LPCWSTR lpData, DWORD) {
  if (dwType != REG_SZ || !lpData) return ERROR_INVALID_PARAMETER;
  // The lock is not held here, since each of the three calls below takes it for itself. The
  // temporary handle is closed whether or not the value was set.
  HKEY subkey = nullptr;
  if (LSTATUS status = RegCreateKeyExW(hKey, lpSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       KEY_SET_VALUE, nullptr, &subkey, nullptr)) {
    return status;
  }
  // The stored size counts the terminator: "abc" takes 4 * sizeof(WCHAR) bytes. The caller's own
  // byte count is ignored.
  const DWORD bytes = static_cast<DWORD>((std::wcslen(lpData) + 1) * sizeof(WCHAR));
  const LSTATUS status =
      RegSetValueExW(subkey, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpData), bytes);
  RegCloseKey(subkey);
  return status;
}

LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD, LPDWORD lpType,
                                LPBYTE lpData, LPDWORD lpcbData) {
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(TheRegistry().lock);
  std::shared_ptr<Key> key;
  if (LSTATUS status = Live(hKey, &key)) return status;
  auto it = key->values.find(ValueName(lpValueName));
  if (it == key->values.end()) return ERROR_FILE_NOT_FOUND;
  const Value& value = it->second;
  if (lpType) *lpType = value.type;
  if (!lpcbData) return ERROR_SUCCESS;
  const DWORD size = static_cast<DWORD>(value.data.size());
  // The caller's capacity is saved before the needed size overwrites it. For 4 bytes of data and
  // room for 2, *lpcbData becomes 4, the result is ERROR_MORE_DATA and lpData is untouched, though
  // the type has been written.
  const DWORD room = *lpcbData;
  *lpcbData = size;
  if (!lpData) return ERROR_SUCCESS;
  if (room < size) return ERROR_MORE_DATA;
  std::copy(value.data.begin(), value.data.end(), lpData);
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegQueryValueW(HKEY hKey, LPCWSTR lpSubKey, LPWSTR lpData, PLONG lpcbData) {
  HKEY subkey = nullptr;
  if (LSTATUS status = RegOpenKeyExW(hKey, lpSubKey, 0, KEY_QUERY_VALUE, &subkey)) return status;
  DWORD type = REG_NONE;
  DWORD size = lpcbData ? static_cast<DWORD>(*lpcbData) : 0;
  LSTATUS status = RegQueryValueExW(subkey, nullptr, nullptr, &type,
                                    reinterpret_cast<LPBYTE>(lpData), lpcbData ? &size : nullptr);
  RegCloseKey(subkey);
  // A missing key has already returned above, so this error can only mean that the default value
  // is unset.
  if (status == ERROR_FILE_NOT_FOUND) {
    // An unset default value reads as the empty string.
    size = sizeof(WCHAR);
    status = (lpData && lpcbData && *lpcbData < static_cast<LONG>(size)) ? ERROR_MORE_DATA
                                                                         : ERROR_SUCCESS;
    if (status == ERROR_SUCCESS && lpData) lpData[0] = L'\0';
  } else if (status == ERROR_SUCCESS && type != REG_SZ) {
    // Returns before the size is written back, so *lpcbData keeps the caller's number, although
    // lpData may already hold the data.
    return ERROR_INVALID_DATA;
  }
  if (lpcbData) *lpcbData = static_cast<LONG>(size);
  return status;
}

LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  std::lock_guard<std::mutex> lock(TheRegistry().lock);
  std::shared_ptr<Key> key;
  if (LSTATUS status = Live(hKey, &key)) return status;
  return key->values.erase(ValueName(lpValueName)) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  std::lock_guard<std::mutex> lock(TheRegistry().lock);
  // Only subkeys block the deletion; values go with the key.
  return DeleteSubkey(hKey, lpSubKey, [](const Key& key) { return key.subkeys.empty(); });
}

LSTATUS WINAPI RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey) {
  std::lock_guard<std::mutex> lock(TheRegistry().lock);
  // A named subkey is removed along with its tree. Without a name the code below empties hKey's
  // key but leaves it unmarked, so its handles stay usable.
  if (lpSubKey && *lpSubKey) return DeleteSubkey(hKey, lpSubKey, [](const Key&) { return true; });
  std::shared_ptr<Key> key;
  if (LSTATUS status = Live(hKey, &key)) return status;
  for (auto& subkey : key->subkeys) MarkDeleted(*subkey.second);
  key->subkeys.clear();
  key->values.clear();
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD,
                             LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(TheRegistry().lock);
  std::shared_ptr<Key> key;
  if (LSTATUS status = Live(hKey, &key)) return status;
  // Indexes are positions in the current map, so adding or deleting a subkey between calls can
  // shift the later ones.
  if (dwIndex >= key->subkeys.size()) return ERROR_NO_MORE_ITEMS;
  auto it = key->subkeys.begin();
  std::advance(it, dwIndex);
  const std::wstring& name = it->first;
  // The capacity includes the terminator, the returned length does not: "abc" needs 4 and reports
  // 3. When it is too small, *lpcchName is left unchanged.
  if (name.size() >= *lpcchName) return ERROR_MORE_DATA;
  std::wcscpy(lpName, name.c_str());
  *lpcchName = static_cast<DWORD>(name.size());
  if (lpClass && lpcchClass && *lpcchClass > 0) {
    lpClass[0] = L'\0';
    *lpcchClass = 0;
  }
  if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{};
  return ERROR_SUCCESS;
}

// The capacity is a by-value parameter, so the name's length written back to it does not reach the
// caller.
LSTATUS WINAPI RegEnumKeyW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, DWORD cchName) {
  return RegEnumKeyExW(hKey, dwIndex, lpName, &cchName, nullptr, nullptr, nullptr, nullptr);
}

LSTATUS WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                             LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (!lpValueName || !lpcchValueName || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(TheRegistry().lock);
  std::shared_ptr<Key> key;
  if (LSTATUS status = Live(hKey, &key)) return status;
  if (dwIndex >= key->values.size()) return ERROR_NO_MORE_ITEMS;
  auto it = key->values.begin();
  std::advance(it, dwIndex);
  const std::wstring& name = it->first;
  if (name.size() >= *lpcchValueName) return ERROR_MORE_DATA;
  const Value& value = it->second;
  const DWORD size = static_cast<DWORD>(value.data.size());
  // Tested before the name is copied, so a short data buffer leaves the name and type outputs
  // untouched and reports only the size needed.
  if (lpData && *lpcbData < size) {
    *lpcbData = size;
    return ERROR_MORE_DATA;
  }
  std::wcscpy(lpValueName, name.c_str());
  *lpcchValueName = static_cast<DWORD>(name.size());
  if (lpType) *lpType = value.type;
  if (lpcbData) *lpcbData = size;
  if (lpData) std::copy(value.data.begin(), value.data.end(), lpData);
  return ERROR_SUCCESS;
}

void ZmHostRegistryClear() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.lock);
  for (const std::shared_ptr<Key>& root :
       {registry.classesRoot, registry.currentUser, registry.localMachine}) {
    // Only the keys below the roots are marked, so the root handles go on working. Handles open on
    // lower keys remain in openKeys, give ERROR_KEY_DELETED when used, and still have to be
    // closed.
    for (auto& subkey : root->subkeys) MarkDeleted(*subkey.second);
    root->subkeys.clear();
    root->values.clear();
  }
}
