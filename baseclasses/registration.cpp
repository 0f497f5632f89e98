#include "baseclasses/registration.h"

#include <cwchar>
#include <new>

#include "baseclasses/registry_backup.h"

namespace {

// The mapper's answer for a filter it does not have.
constexpr HRESULT kFilterNotFound = static_cast<HRESULT>(0x80070002u);

// "CLSID\{...}" for clsid; the buffer takes 6 + 38 characters and the NUL.
constexpr int kClsidKeyChars = 45;
// StringFromGUID2 counts the NUL in its limit, so it gets 45 - 6 = 39 characters: 38 for the
// braced GUID and one for the terminator.
void FormatClsidKey(const CLSID& clsid, WCHAR (&szKey)[kClsidKeyChars]) {
  std::wcscpy(szKey, L"CLSID\\");
  StringFromGUID2(clsid, szKey + 6, kClsidKeyChars - 6);
}

// Sets the default value (szName null) or a named REG_SZ value of hKey.
HRESULT SetString(HKEY hKey, LPCWSTR szName, LPCWSTR szValue) {
  // RegSetValueExW wants bytes with the terminator included: "Both" gives (4 + 1) * 2 = 10.
  // szValue must not be null, since its length is taken unchecked.
  const DWORD cb = static_cast<DWORD>((std::wcslen(szValue) + 1) * sizeof(WCHAR));
  const LONG lr =
      RegSetValueExW(hKey, szName, 0, REG_SZ, reinterpret_cast<const BYTE*>(szValue), cb);
  return lr == ERROR_SUCCESS ? S_OK : RegistrationError(static_cast<DWORD>(lr));
}

// An existing key is opened rather than refused, so registering again overwrites the old values.
// On success the caller owns *phKey and must close it.
HRESULT CreateKey(HKEY hParent, LPCWSTR szSubKey, HKEY* phKey) {
  const LONG lr = RegCreateKeyExW(hParent, szSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_READ | KEY_WRITE, nullptr, phKey, nullptr);
  return lr == ERROR_SUCCESS ? S_OK : RegistrationError(static_cast<DWORD>(lr));
}

// A class identifier in registry form, braces included.
std::wstring GuidText(const GUID& guid) {
  WCHAR szGuid[39];
  StringFromGUID2(guid, szGuid, 39);
  return szGuid;
}

}  // namespace

std::wstring ServerKeyName(const CLSID& clsServer) { return L"CLSID\\" + GuidText(clsServer); }

std::vector<std::wstring> FilterListingKeyNames(const CLSID& clsFilter) {
  return {ServerKeyName(CLSID_LegacyAmFilterCategory) + L"\\Instance\\" + GuidText(clsFilter),
          L"Filter\\" + GuidText(clsFilter)};
}

STDAPI AMovieSetupRegisterServer(const CLSID& clsServer, LPCWSTR szDescription, LPCWSTR szFileName,
                                 LPCWSTR szThreadingModel, LPCWSTR szServerType) {
  WCHAR szKey[kClsidKeyChars];
  FormatClsidKey(clsServer, szKey);

  HKEY hClsid = nullptr;
  HRESULT hr = CreateKey(HKEY_CLASSES_ROOT, szKey, &hClsid);
  if (FAILED(hr)) return hr;
  // The first failure skips the remaining steps, but the handles opened so far are still closed.
  // Values already written are not rolled back.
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
  return RegistrationError(static_cast<DWORD>(lr));
}

STDAPI AMovieSetupRegisterFilter2(const AMOVIESETUP_FILTER* pSetup, IFilterMapper2* pMapper,
                                  BOOL bRegister) {
  if (!pSetup || !pMapper) return E_POINTER;
  // When registering, this result is overwritten below, so a failed removal does not stop the new
  // entry.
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
    // Version 1 selects the cPins/rgPins member of the union in REGFILTER2.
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
      // The older mapper takes the class by value, so a null pointer becomes CLSID_NULL.
      const CLSID connectsTo = pin.clsConnectsToFilter ? *pin.clsConnectsToFilter : CLSID_NULL;
      hr = pMapper->RegisterPin(clsid, pin.strName, pin.bRendered, pin.bOutput, pin.bZero,
                                pin.bMany, connectsTo, pin.strConnectsToPin);
      // Both loops test hr, so the first pin or type that fails ends the registration with its
      // error.
      for (UINT t = 0; SUCCEEDED(hr) && t < pin.nTypes; t++) {
        hr = pMapper->RegisterPinType(clsid, pin.strName, *pin.lpTypes[t].clsMajorType,
                                      *pin.lpTypes[t].clsMinorType);
      }
    }
  }
  return hr == kFilterNotFound ? S_OK : hr;
}
