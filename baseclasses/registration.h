// Filter setup data and the registration of a module's COM classes and filters.
//
// A module describes each filter it lists with the filter mapper in an
// AMOVIESETUP_FILTER and names it in its factory template; AMovieDllRegisterServer2
// registers (or removes) every template's COM server and every filter with setup data.
#pragma once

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

// Writes HKEY_CLASSES_ROOT\CLSID\{clsServer} (default value szDescription) and its
// szServerType subkey (default value szFileName, "ThreadingModel" szThreadingModel).
STDAPI AMovieSetupRegisterServer(const CLSID& clsServer, LPCWSTR szDescription,
                                 LPCWSTR szFileName, LPCWSTR szThreadingModel = L"Both",
                                 LPCWSTR szServerType = L"InprocServer32");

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

// Registers (TRUE) or unregisters (FALSE) every entry of g_Templates: its COM server
// under the module's own path and, for entries with setup data, its filter.
STDAPI AMovieDllRegisterServer2(BOOL bRegister);
