#include "baseclasses/registration.h"

#include <cwchar>
#include <new>

#include "baseclasses/class_factory.h"
#include "baseclasses/module_entry.h"

namespace {

// A failed Win32 call's error as an HRESULT; failure even when the code is 0.
HRESULT ErrorResult(DWORD dwError) { return static_cast<HRESULT>(0x80070000u | dwError); }

// The mapper's answer for a filter it does not have.
constexpr HRESULT kFilterNotFound = static_cast<HRESULT>(0x80070002u);

// "CLSID\{...}" for clsid; the buffer takes 6 + 38 characters and the NUL.
constexpr int kClsidKeyChars = 45;
void FormatClsidKey(const CLSID& clsid, WCHAR (&szKey)[kClsidKeyChars]) {
  std::wcscpy(szKey, L"CLSID\\");
  StringFromGUID2(clsid, szKey + 6, kClsidKeyChars - 6);
}

// Sets the default value (szName null) or a named REG_SZ value of hKey.
HRESULT SetString(HKEY hKey, LPCWSTR szName, LPCWSTR szValue) {
  const DWORD cb = static_cast<DWORD>((std::wcslen(szValue) + 1) * sizeof(WCHAR));
  const LONG lr = RegSetValueExW(hKey, szName, 0, REG_SZ, reinterpret_cast<const BYTE*>(szValue), cb);
  return lr == ERROR_SUCCESS ? S_OK : ErrorResult(static_cast<DWORD>(lr));
}

HRESULT CreateKey(HKEY hParent, LPCWSTR szSubKey, HKEY* phKey) {
  const LONG lr = RegCreateKeyExW(hParent, szSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_READ | KEY_WRITE, nullptr, phKey, nullptr);
  return lr == ERROR_SUCCESS ? S_OK : ErrorResult(static_cast<DWORD>(lr));
}

// Deletes szSubKey of hParent after its own subkeys, deepest first.
LONG DeleteKeyTree(HKEY hParent, LPCWSTR szSubKey) {
  HKEY hKey = nullptr;
  LONG lr = RegOpenKeyExW(hParent, szSubKey, 0, KEY_READ | KEY_WRITE, &hKey);
  if (lr != ERROR_SUCCESS) return lr;
  // Registry key names have at most 255 characters.
  WCHAR szChild[256];
  for (;;) {
    DWORD cchChild = 256;
    lr = RegEnumKeyExW(hKey, 0, szChild, &cchChild, nullptr, nullptr, nullptr, nullptr);
    if (lr != ERROR_SUCCESS) break;
    lr = DeleteKeyTree(hKey, szChild);
    if (lr != ERROR_SUCCESS) break;
  }
  RegCloseKey(hKey);
  if (lr != ERROR_NO_MORE_ITEMS) return lr;
  return RegDeleteKeyW(hParent, szSubKey);
}

// The module's file path, from the handle DllEntryPoint recorded. A path that does not
// fit is an error rather than a truncated registration.
HRESULT GetModulePath(WCHAR (&szPath)[MAX_PATH]) {
  char szAnsi[MAX_PATH];
  const DWORD cch = GetModuleFileNameA(g_hInst, szAnsi, MAX_PATH);
  if (cch == 0) return ErrorResult(GetLastError());
  if (cch >= MAX_PATH) return ErrorResult(ERROR_INSUFFICIENT_BUFFER);
  if (MultiByteToWideChar(CP_ACP, 0, szAnsi, -1, szPath, MAX_PATH) == 0) {
    return ErrorResult(GetLastError());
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

STDAPI AMovieSetupRegisterServer(const CLSID& clsServer, LPCWSTR szDescription,
                                 LPCWSTR szFileName, LPCWSTR szThreadingModel,
                                 LPCWSTR szServerType) {
  WCHAR szKey[kClsidKeyChars];
  FormatClsidKey(clsServer, szKey);

  HKEY hClsid = nullptr;
  HRESULT hr = CreateKey(HKEY_CLASSES_ROOT, szKey, &hClsid);
  if (FAILED(hr)) return hr;
  hr = SetString(hClsid, nullptr, szDescription);
  if (SUCCEEDED(hr)) {
    HKEY hServer = nullptr;
    hr = CreateKey(hClsid, szServerType, &hServer);
    if (SUCCEEDED(hr)) {
      hr = SetString(hServer, nullptr, szFileName);
      if (SUCCEEDED(hr)) hr = SetString(hServer, L"ThreadingModel", szThreadingModel);
      RegCloseKey(hServer);
    }
  }
  RegCloseKey(hClsid);
  return hr;
}

STDAPI AMovieSetupUnregisterServer(const CLSID& clsServer) {
  WCHAR szKey[kClsidKeyChars];
  FormatClsidKey(clsServer, szKey);
  const LONG lr = DeleteKeyTree(HKEY_CLASSES_ROOT, szKey);
  if (lr == ERROR_SUCCESS || lr == ERROR_FILE_NOT_FOUND) return S_OK;
  return ErrorResult(static_cast<DWORD>(lr));
}

STDAPI AMovieSetupRegisterFilter2(const AMOVIESETUP_FILTER* pSetup, IFilterMapper2* pMapper,
                                  BOOL bRegister) {
  if (!pSetup || !pMapper) return E_POINTER;
  HRESULT hr = pMapper->UnregisterFilter(nullptr, nullptr, *pSetup->clsID);
  if (bRegister) {
    REGFILTERPINS* pPins = new (std::nothrow) REGFILTERPINS[pSetup->nPins];
    if (!pPins) return E_OUTOFMEMORY;
    for (UINT i = 0; i < pSetup->nPins; i++) {
      const AMOVIESETUP_PIN& pin = pSetup->lpPin[i];
      // The mapper only reads the name.
      pPins[i].strName = const_cast<LPWSTR>(pin.strName);
      pPins[i].bRendered = pin.bRendered;
      pPins[i].bOutput = pin.bOutput;
      pPins[i].bZero = pin.bZero;
      pPins[i].bMany = pin.bMany;
      pPins[i].clsConnectsToFilter = pin.clsConnectsToFilter;
      pPins[i].strConnectsToPin = pin.strConnectsToPin;
      pPins[i].nMediaTypes = pin.nTypes;
      pPins[i].lpMediaType = pin.lpTypes;
    }
    REGFILTER2 rf2 = {};
    rf2.dwVersion = 1;
    rf2.dwMerit = pSetup->dwMerit;
    rf2.cPins = pSetup->nPins;
    rf2.rgPins = pPins;
    hr = pMapper->RegisterFilter(*pSetup->clsID, pSetup->strName, nullptr, nullptr, nullptr, &rf2);
    delete[] pPins;
  }
  return hr == kFilterNotFound ? S_OK : hr;
}

STDAPI AMovieSetupRegisterFilter(const AMOVIESETUP_FILTER* pSetup, IFilterMapper* pMapper,
                                 BOOL bRegister) {
  if (!pSetup || !pMapper) return E_POINTER;
  const CLSID& clsid = *pSetup->clsID;
  HRESULT hr = pMapper->UnregisterFilter(clsid);
  if (bRegister) {
    hr = pMapper->RegisterFilter(clsid, pSetup->strName, pSetup->dwMerit);
    for (UINT i = 0; SUCCEEDED(hr) && i < pSetup->nPins; i++) {
      const AMOVIESETUP_PIN& pin = pSetup->lpPin[i];
      const CLSID connectsTo = pin.clsConnectsToFilter ? *pin.clsConnectsToFilter : CLSID_NULL;
      hr = pMapper->RegisterPin(clsid, pin.strName, pin.bRendered, pin.bOutput, pin.bZero,
                                pin.bMany, connectsTo, pin.strConnectsToPin);
      for (UINT t = 0; SUCCEEDED(hr) && t < pin.nTypes; t++) {
        hr = pMapper->RegisterPinType(clsid, pin.strName, *pin.lpTypes[t].clsMajorType,
                                      *pin.lpTypes[t].clsMinorType);
      }
    }
  }
  return hr == kFilterNotFound ? S_OK : hr;
}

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
