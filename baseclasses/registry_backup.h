// A registry key as it was before registration wrote to it, to be put back when registration
// fails: its values and subkeys all the way down, or that it was not there.
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"

class CRegistryKeyBackup {
 public:
  // Reads hRoot\szKey with everything under it; a key that is not there is recorded as such.
  HRESULT Take(HKEY hRoot, const std::wstring& key);
  // Makes the key what it was: what is there now goes, subkeys and all, and a key that was
  // there is written again as it was read.
  HRESULT Restore() const;

 private:
  struct Value {
    std::wstring name;
    DWORD dwType;
    std::vector<BYTE> data;
  };
  struct Tree {
    std::wstring name;  // relative to the parent
    std::vector<Value> values;
    std::vector<Tree> subkeys;
  };

  // The tree of an open key, and the tree written under hParent.
  static LONG Read(HKEY hKey, Tree* pTree);
  static LONG Write(HKEY hParent, const Tree& tree);

  HKEY m_hRoot = nullptr;
  std::wstring m_Key;
  bool m_bThere = false;
  Tree m_Tree;
};

// Deletes szSubKey of hParent after its own subkeys, deepest first; a Win32 result.
LONG DeleteKeyTree(HKEY hParent, LPCWSTR szSubKey);
