#include "baseclasses/module_registration.h"

#include "baseclasses/class_factory.h"
#include "baseclasses/module_entry.h"
#include "baseclasses/registration.h"

namespace {

// The module's file path, from the handle DllEntryPoint recorded. A path that does not
// fit is an error rather than a truncated registration.
HRESULT GetModulePath(WCHAR (&szPath)[MAX_PATH]) {
  char szAnsi[MAX_PATH];
  const DWORD cch = GetModuleFileNameA(g_hInst, szAnsi, MAX_PATH);
  if (cch == 0) return RegistrationError(GetLastError());
  if (cch >= MAX_PATH) return RegistrationError(ERROR_INSUFFICIENT_BUFFER);
  if (MultiByteToWideChar(CP_ACP, 0, szAnsi, -1, szPath, MAX_PATH) == 0) {
    return RegistrationError(GetLastError());
  }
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

// Lists or removes every template's filter; the first failure ends the loop.
HRESULT ApplyFilters(BOOL bRegister) {
  const HRESULT hrInit = CoInitialize(nullptr);
  HRESULT hr = S_OK;
  {
    Mapper mapper;
    hr = mapper.Create();
    for (int i = 0; SUCCEEDED(hr) && i < g_cTemplates; i++) {
      if (g_Templates[i].m_pAMovieSetup_Filter) {
        hr = mapper.Apply(g_Templates[i].m_pAMovieSetup_Filter, bRegister);
      }
    }
  }
  CoFreeUnusedLibraries();
  // COM already set up differently on this thread still serves the mapper, but is
  // not ours to tear down.
  if (SUCCEEDED(hrInit)) CoUninitialize();
  return hr;
}

}  // namespace

STDAPI AMovieDllRegisterServer2(BOOL bRegister) {
  WCHAR szPath[MAX_PATH];
  HRESULT hr = GetModulePath(szPath);
  if (FAILED(hr)) return hr;

  if (bRegister) {
    for (int i = 0; i < g_cTemplates; i++) {
      hr = AMovieSetupRegisterServer(*g_Templates[i].m_ClsID, g_Templates[i].m_Name, szPath);
      if (FAILED(hr)) return hr;
    }
    return ApplyFilters(TRUE);
  }

  hr = ApplyFilters(FALSE);
  if (FAILED(hr)) return hr;
  for (int i = 0; i < g_cTemplates; i++) {
    const HRESULT hrKey = AMovieSetupUnregisterServer(*g_Templates[i].m_ClsID);
    if (FAILED(hrKey)) return hrKey;
  }
  return hr;
}
