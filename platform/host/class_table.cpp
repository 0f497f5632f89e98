// Class lookup of CoGetClassObject and CoCreateInstance: the platform's own
// classes first, then in-process servers named in the registry, loaded once
// and kept until CoFreeUnusedLibraries finds them unused.
#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/host/builtin_classes.h"
#include "platform/host/filter_mapper.h"
#include "platform/host/registry.h"
#include "platform/host/seeking.h"
#include "platform/host/utf8.h"

namespace {

// Resolves a CLSID to a class object and, from that, to a new object. CoCreateInstance goes
// through CoGetClassObject, which tries the static built-in factories, then reads a server path
// from the registry and has Load open that library or reuse it. The libraries share one table
// under one lock, and an entry stays until CoFreeUnusedLibraries removes it.
typedef HRESULT (*CreateFunction)(IUnknown* outer, REFIID riid, void** ppv);
typedef HRESULT (*GetClassObjectFunction)(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
typedef HRESULT (*CanUnloadNowFunction)();

// The class object of a built-in class; it lives as long as the process.
class BuiltinFactory final : public IClassFactory {
 public:
  explicit BuiltinFactory(CreateFunction create) : create_(create) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    // No AddRef is needed before handing out the pointer, because the reference count is fixed.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
      *ppv = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // Constant counts: the factories are function statics, so no Release may ever destroy one.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    return create_(pUnkOuter, riid, ppv);
  }
  // Nothing to hold, since a built-in class has no library that could be unloaded.
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

 private:
  const CreateFunction create_;
};

BuiltinFactory* FindBuiltin(REFCLSID rclsid) {
  static BuiltinFactory seekingPassThru(zm_host::CreateSeekingPassThru);
  static BuiltinFactory filterMapper2(zm_host::CreateFilterMapper2);
  if (IsEqualCLSID(rclsid, CLSID_SeekingPassThru)) return &seekingPassThru;
  if (IsEqualCLSID(rclsid, CLSID_FilterMapper2)) return &filterMapper2;
  return nullptr;
}

// One opened server with its two entry points, which are valid only until handle is closed.
struct Library {
  void* handle;
  GetClassObjectFunction getClassObject;
  CanUnloadNowFunction canUnloadNow;  // may be null: the library then stays
};

// Libraries by path. Recursive: a library may create objects while it loads.
struct Libraries {
  std::recursive_mutex lock;
  std::map<std::string, Library> loaded;
};

Libraries& TheLibraries() {
  // Allocated once and never deleted, so the table still exists for calls made while static
  // objects are destroyed at process exit.
  static auto* libraries = new Libraries;
  return *libraries;
}

// The server path registered for rclsid, or empty.
std::string ServerPath(REFCLSID rclsid) {
  // The registry form takes 38 characters and a terminator, so 40 is enough.
  WCHAR clsid[40];
  StringFromGUID2(rclsid, clsid, 40);
  const std::wstring keyPath = std::wstring(L"CLSID\\") + clsid + L"\\InprocServer32";
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return {};
  DWORD type = REG_NONE;
  DWORD size = 0;
  std::wstring path;
  // The first query asks only for type and size. A value that isn't REG_SZ, or is too short for
  // one character, leaves path empty, which the caller reports as an unregistered class.
  if (RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      type == REG_SZ && size >= sizeof(WCHAR)) {
    // size counts bytes and may include the terminator: a three-letter path stored with it gives
    // four characters.
    path.resize(size / sizeof(WCHAR));
    if (RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<LPBYTE>(&path[0]),
                         &size) != ERROR_SUCCESS) {
      path.clear();
    }
  }
  RegCloseKey(key);
  // Passing c_str() ends the text at the first terminator, so a stored one doesn't become part of
  // the table key.
  return zm_host::ToUtf8(path.c_str());
}

// The loaded library at path, loading it on first use.
HRESULT Load(const std::string& path, GetClassObjectFunction* getClassObject) {
  Libraries& libraries = TheLibraries();
  std::lock_guard<std::recursive_mutex> lock(libraries.lock);
  auto it = libraries.loaded.find(path);
  if (it == libraries.loaded.end()) {
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call; RTLD_LOCAL keeps one
    // server's exports from satisfying another's symbols.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    auto get = reinterpret_cast<GetClassObjectFunction>(dlsym(handle, "DllGetClassObject"));
    // A library without this export can't serve classes, so it is closed and never enters the
    // table.
    if (!get) {
      dlclose(handle);
      return CO_E_ERRORINDLL;
    }
    auto canUnload = reinterpret_cast<CanUnloadNowFunction>(dlsym(handle, "DllCanUnloadNow"));
    it = libraries.loaded.emplace(path, Library{handle, get, canUnload}).first;
  }
  *getClassObject = it->second.getClassObject;
  return S_OK;
}

}  // namespace

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_INVALIDARG;
  *ppv = nullptr;
  // Either in-process bit is enough: CLSCTX_ALL passes, while CLSCTX_LOCAL_SERVER alone (0x4
  // against the mask 0x3) is refused.
  if (!(dwClsContext & CLSCTX_INPROC)) return REGDB_E_CLASSNOTREG;
  // Checked before the registry, so a registered server can't replace a built-in class.
  if (BuiltinFactory* factory = FindBuiltin(rclsid)) return factory->QueryInterface(riid, ppv);
  const std::string path = ServerPath(rclsid);
  if (path.empty()) return REGDB_E_CLASSNOTREG;
  GetClassObjectFunction getClassObject = nullptr;
  const HRESULT hr = Load(path, &getClassObject);
  if (FAILED(hr)) return hr;
  return getClassObject(rclsid, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                         LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory,
                                reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(pUnkOuter, riid, ppv);
  // The factory is needed only for this one call, so its reference is dropped whether or not
  // creation succeeded.
  factory->Release();
  if (FAILED(hr)) *ppv = nullptr;
  return hr;
}

void CoFreeUnusedLibraries() {
  Libraries& libraries = TheLibraries();
  std::lock_guard<std::recursive_mutex> lock(libraries.lock);
  for (auto it = libraries.loaded.begin(); it != libraries.loaded.end();) {
    // S_FALSE, meaning still in use, keeps the entry, as does a missing export.
    if (it->second.canUnloadNow && it->second.canUnloadNow() == S_OK) {
      dlclose(it->second.handle);
      // erase returns the following entry, so only the other branch advances the iterator.
      it = libraries.loaded.erase(it);
    } else {
      ++it;
    }
  }
}
