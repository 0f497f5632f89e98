/*
 * Keeps a record of filter registrations: each implemented registration method builds a Call,
 * pushes it onto calls and only then picks its answer from results the test set beforehand, so
 * refused calls are on record too. CFakeMapper2 takes a whole filter in one RegisterFilter call
 * and unpacks its pin table, while CFakeMapper takes the same facts piece by piece, as separate
 * calls for the filter, a pin and a media type.
 */
#include "tests/module/fake_mappers.h"

namespace fake_mappers {

STDMETHODIMP CFakeMapper2::QueryInterface(REFIID riid, void** ppv) {
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IFilterMapper2)) {
    *ppv = static_cast<IFilterMapper2*>(this);
    // Release only counts down and never deletes, so a mapper can live on a test's stack; m_cRef
    // back at 1 shows that the references handed out were given back.
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP CFakeMapper2::UnregisterFilter(const CLSID* pCategory, LPCOLESTR szInstance,
                                            REFCLSID filter) {
  Call call;
  call.what = "UnregisterFilter";
  call.filter = filter;
  call.bDefaults = !pCategory && !szInstance;
  calls.push_back(call);
  return hrUnregister;
}

STDMETHODIMP CFakeMapper2::RegisterFilter(REFCLSID filter, LPCWSTR name, IMoniker** ppMoniker,
                                          const CLSID* pCategory, LPCOLESTR szInstance,
                                          const REGFILTER2* prf2) {
  Call call;
  call.what = "RegisterFilter";
  call.filter = filter;
  call.name = name ? name : L"";
  call.bDefaults = !ppMoniker && !pCategory && !szInstance;
  if (prf2) {
    call.dwVersion = prf2->dwVersion;
    call.dwMerit = prf2->dwMerit;
    // cPins and rgPins are the version 1 arm of a union, so any other version records its number
    // and merit but no pins.
    for (ULONG i = 0; prf2->dwVersion == 1 && i < prf2->cPins; i++) {
      const REGFILTERPINS& p = prf2->rgPins[i];
      // Strings and ids are copied by value, with null pointers turned into L"" or GUID_NULL, so
      // the record outlives the caller's tables.
      Pin pin{p.strName,
              p.bRendered,
              p.bOutput,
              p.bZero,
              p.bMany,
              p.clsConnectsToFilter ? *p.clsConnectsToFilter : GUID_NULL,
              p.strConnectsToPin ? p.strConnectsToPin : L"",
              {}};
      for (UINT t = 0; t < p.nMediaTypes; t++) {
        pin.types.emplace_back(*p.lpMediaType[t].clsMajorType, *p.lpMediaType[t].clsMinorType);
      }
      call.pins.push_back(pin);
    }
  }
  calls.push_back(call);
  return hrRegister;
}

STDMETHODIMP CFakeMapper::QueryInterface(REFIID riid, void** ppv) {
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IFilterMapper)) {
    *ppv = static_cast<IFilterMapper*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

// Must run after push_back, when size() - 1 is the index of the current call: with nFailingCall =
// 3 the fourth call fails. The default, the largest size_t, matches no recorded call.
HRESULT CFakeMapper::Result() { return calls.size() - 1 == nFailingCall ? hrFailing : S_OK; }

STDMETHODIMP CFakeMapper::UnregisterFilter(CLSID filter) {
  Call call;
  call.what = "UnregisterFilter";
  call.filter = filter;
  calls.push_back(call);
  // Result() would answer S_OK here and hide hrUnregister; a matching nFailingCall still takes
  // precedence.
  return calls.size() - 1 == nFailingCall ? hrFailing : hrUnregister;
}

STDMETHODIMP CFakeMapper::RegisterFilter(CLSID filter, LPCWSTR name, DWORD dwMerit) {
  Call call;
  call.what = "RegisterFilter";
  call.filter = filter;
  call.name = name;
  call.dwMerit = dwMerit;
  calls.push_back(call);
  return Result();
}

STDMETHODIMP CFakeMapper::RegisterPin(CLSID filter, LPCWSTR name, BOOL bRendered, BOOL bOutput,
                                      BOOL bZero, BOOL bMany, CLSID connectsToFilter,
                                      LPCWSTR connectsToPin) {
  Call call;
  call.what = "RegisterPin";
  call.filter = filter;
  call.name = name;
  call.pins.push_back(Pin{name,
                          bRendered,
                          bOutput,
                          bZero,
                          bMany,
                          connectsToFilter,
                          connectsToPin ? connectsToPin : L"",
                          {}});
  calls.push_back(call);
  return Result();
}

STDMETHODIMP CFakeMapper::RegisterPinType(CLSID filter, LPCWSTR pin, CLSID major, CLSID minor) {
  Call call;
  call.what = "RegisterPinType";
  call.filter = filter;
  call.name = pin;
  // Only the name and the one type pair come from the caller; the flags and connection fields are
  // fillers.
  call.pins.push_back(Pin{pin, FALSE, FALSE, FALSE, FALSE, GUID_NULL, L"", {{major, minor}}});
  calls.push_back(call);
  return Result();
}

}  // namespace fake_mappers
