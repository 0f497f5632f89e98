#include "baseclasses/module_registration.h"

#include "baseclasses/class_factory.h"
#include "baseclasses/module_entry.h"
#include "baseclasses/registration.h"
#include "baseclasses/registry_backup.h"

namespace {

// The module's file path in UTF-16, from the handle DllEntryPoint recorded: an
// installation folder may have any name the file system takes (an 8-bit path would turn
// what the code page lacks into '?'). COM loads no in-process server from a path of
// MAX_PATH units or more, so such a path is an error rather than a registration that
// cannot create anything (or a truncated one).
HRESULT GetModulePath(WCHAR (&szPath)[MAX_PATH]) {
  const DWORD cch = GetModuleFileNameW(g_hInst, szPath, MAX_PATH);
  if (cch == 0) return RegistrationError(GetLastError());
  if (cch >= MAX_PATH) return RegistrationError(ERROR_INSUFFICIENT_BUFFER);
  return S_OK;
}

// The registered mapper in process: IFilterMapper2, else the older IFilterMapper.
struct Mapper {
  IFilterMapper2* pMapper2 = nullptr;
  IFilterMapper* pMapper1 = nullptr;

  HRESULT Create() {
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IFilterMapper2, reinterpret_cast<void**>(&pMapper2));
    if (SUCCEEDED(hr)) return hr;
    pMapper2 = nullptr;
    hr = CoCreateInstance(CLSID_FilterMapper, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper,
                          reinterpret_cast<void**>(&pMapper1));
    if (FAILED(hr)) pMapper1 = nullptr;
    return hr;
  }
  HRESULT Apply(const AMOVIESETUP_FILTER* pSetup, BOOL bRegister) {
    return pMapper2 ? AMovieSetupRegisterFilter2(pSetup, pMapper2, bRegister)
                    : AMovieSetupRegisterFilter(pSetup, pMapper1, bRegister);
  }
  ~Mapper() {
    if (pMapper2) pMapper2->Release();
    if (pMapper1) pMapper1->Release();
  }
};

// Lists or removes the filters of the first cTemplates templates; the first failure
// ends the loop. *pcReached (when given) is the number of templates taken up to and
// including the one that failed.
HRESULT ApplyFilters(BOOL bRegister, int cTemplates, int* pcReached) {
  const HRESULT hrInit = CoInitialize(nullptr);
  HRESULT hr = S_OK;
  int i = 0;
  {
    Mapper mapper;
    hr = mapper.Create();
    for (; SUCCEEDED(hr) && i < cTemplates; i++) {
      if (g_Templates[i].m_pAMovieSetup_Filter) {
        hr = mapper.Apply(g_Templates[i].m_pAMovieSetup_Filter, bRegister);
      }
    }
  }
  if (pcReached) *pcReached = i;
  CoFreeUnusedLibraries();
  // COM already set up differently on this thread still serves the mapper, but is
  // not ours to tear down.
  if (SUCCEEDED(hrInit)) CoUninitialize();
  return hr;
}

// Removes the COM server keys of the first cTemplates templates, every one of them even
// after a failure; the result is the first failure.
HRESULT UnregisterServers(int cTemplates) {
  HRESULT hr = S_OK;
  for (int i = 0; i < cTemplates; i++) {
    const HRESULT hrKey = AMovieSetupUnregisterServer(*g_Templates[i].m_ClsID);
    if (SUCCEEDED(hr)) hr = hrKey;
  }
  return hr;
}

// What registration writes to, as it was before: each template's server key and, for a
// template with setup data, the keys of its filter listing.
class CRegistrationBackup {
 public:
  HRESULT Take() {
    for (int i = 0; i < g_cTemplates; i++) {
      HRESULT hr = Add(ServerKeyName(*g_Templates[i].m_ClsID));
      if (FAILED(hr)) return hr;
      if (!g_Templates[i].m_pAMovieSetup_Filter) continue;
      for (const std::wstring& key : FilterListingKeyNames(*g_Templates[i].m_ClsID)) {
        hr = Add(key);
        if (FAILED(hr)) return hr;
      }
    }
    return S_OK;
  }
  // Every key back as it was: what this registration made goes, what it overwrote returns.
  void Restore() const {
    for (const CRegistryKeyBackup& key : m_Keys) key.Restore();
  }

 private:
  HRESULT Add(const std::wstring& key) {
    m_Keys.emplace_back();
    return m_Keys.back().Take(HKEY_CLASSES_ROOT, key);
  }
  std::vector<CRegistryKeyBackup> m_Keys;
};

// Registration that fails takes back what it did and nothing more: the filters it listed go
// through the mapper, then every key it wrote to is put back as it was. An earlier
// registration that it was replacing (the same module again, or another copy) is left whole,
// server keys and listing alike, so that its filter can still be created and found.
HRESULT RegisterModule(LPCWSTR szPath) {
  CRegistrationBackup backup;
  HRESULT hr = backup.Take();
  if (FAILED(hr)) return hr;
  for (int i = 0; i < g_cTemplates; i++) {
    hr = AMovieSetupRegisterServer(*g_Templates[i].m_ClsID, g_Templates[i].m_Name, szPath);
    if (FAILED(hr)) {
      backup.Restore();
      return hr;
    }
  }
  int cReached = 0;
  hr = ApplyFilters(TRUE, g_cTemplates, &cReached);
  if (FAILED(hr)) {
    ApplyFilters(FALSE, cReached, nullptr);
    backup.Restore();
  }
  return hr;
}

// Unregistration removes the keys even when the mapper refuses; its failure is reported.
HRESULT UnregisterModule() {
  const HRESULT hrFilters = ApplyFilters(FALSE, g_cTemplates, nullptr);
  const HRESULT hrKeys = UnregisterServers(g_cTemplates);
  return FAILED(hrFilters) ? hrFilters : hrKeys;
}

}  // namespace

STDAPI AMovieDllRegisterServer2(BOOL bRegister) {
  WCHAR szPath[MAX_PATH];
  const HRESULT hr = GetModulePath(szPath);
  if (FAILED(hr)) return hr;
  return bRegister ? RegisterModule(szPath) : UnregisterModule();
}
