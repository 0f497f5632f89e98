#include "baseclasses/module_registration.h"

#include "baseclasses/class_factory.h"
#include "baseclasses/module_entry.h"
#include "baseclasses/registration.h"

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

// Registration that fails takes back what it wrote: the keys of the templates reached
// (the one that failed included, it may be half written) and the filters listed.
HRESULT RegisterModule(LPCWSTR szPath) {
  for (int i = 0; i < g_cTemplates; i++) {
    const HRESULT hr =
        AMovieSetupRegisterServer(*g_Templates[i].m_ClsID, g_Templates[i].m_Name, szPath);
    if (FAILED(hr)) {
      UnregisterServers(i + 1);
      return hr;
    }
  }
  int cReached = 0;
  const HRESULT hr = ApplyFilters(TRUE, g_cTemplates, &cReached);
  if (FAILED(hr)) {
    ApplyFilters(FALSE, cReached, nullptr);
    UnregisterServers(g_cTemplates);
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
