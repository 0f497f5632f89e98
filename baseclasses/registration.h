// Filter setup data and the registration of one COM server or one filter.
//
// A filter describes itself to the filter mapper in an AMOVIESETUP_FILTER (its
// IAMovieSetup lists it); a module names that data in its factory template, and
// AMovieDllRegisterServer2 (module_registration.h) registers every template.
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"

// One media type of a pin: pointers to its major type and subtype.
typedef REGPINTYPES AMOVIESETUP_MEDIATYPE;

// One pin of a filter. Registration hands these to the mapper as REGFILTERPINS.
struct AMOVIESETUP_PIN {
  LPCWSTR strName;
  BOOL bRendered;
  BOOL bOutput;
  BOOL bZero;
  BOOL bMany;
  const CLSID* clsConnectsToFilter;
  LPCWSTR strConnectsToPin;
  UINT nTypes;
  const AMOVIESETUP_MEDIATYPE* lpTypes;
};

// A filter as the mapper lists it: class, name, merit and pins.
struct AMOVIESETUP_FILTER {
  const CLSID* clsID;
  LPCWSTR strName;
  DWORD dwMerit;
  UINT nPins;
  const AMOVIESETUP_PIN* lpPin;
};

typedef AMOVIESETUP_MEDIATYPE* LPAMOVIESETUP_MEDIATYPE;
typedef AMOVIESETUP_PIN* LPAMOVIESETUP_PIN;
typedef AMOVIESETUP_FILTER* LPAMOVIESETUP_FILTER;

// A failed Win32 call's error as an HRESULT; failure even when the code is 0.
inline HRESULT RegistrationError(DWORD dwError) {
  return static_cast<HRESULT>(0x80070000u | dwError);
}

// Writes HKEY_CLASSES_ROOT\CLSID\{clsServer} (default value szDescription) and its
// szServerType subkey (default value szFileName, "ThreadingModel" szThreadingModel).
STDAPI AMovieSetupRegisterServer(const CLSID& clsServer, LPCWSTR szDescription, LPCWSTR szFileName,
                                 LPCWSTR szThreadingModel = L"Both",
                                 LPCWSTR szServerType = L"InprocServer32");

// The key that AMovieSetupRegisterServer writes under HKEY_CLASSES_ROOT: "CLSID\{clsServer}".
std::wstring ServerKeyName(const CLSID& clsServer);

// The keys under HKEY_CLASSES_ROOT where the filter mappers keep a filter listed as
// AMovieSetupRegisterFilter2 and AMovieSetupRegisterFilter list it: the instance key of the
// default category of DirectShow filters, and the older mapper's filter key (its pins go
// under the filter's server key).
std::vector<std::wstring> FilterListingKeyNames(const CLSID& clsFilter);

// Deletes HKEY_CLASSES_ROOT\CLSID\{clsServer} with all its subkeys, deepest first.
// A key that is not there is no error.
STDAPI AMovieSetupUnregisterServer(const CLSID& clsServer);

// Lists (bRegister TRUE) or removes one filter with the filter mapper. Listing first
// removes any earlier entry; a filter the mapper does not know (0x80070002) is no error.
STDAPI AMovieSetupRegisterFilter2(const AMOVIESETUP_FILTER* pSetup, IFilterMapper2* pMapper,
                                  BOOL bRegister);
// The same with the older mapper: the filter, then each pin, then each pin's types.
STDAPI AMovieSetupRegisterFilter(const AMOVIESETUP_FILTER* pSetup, IFilterMapper* pMapper,
                                 BOOL bRegister);
