// Filter mappers that record what they are asked and answer with set results.
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"

namespace fake_mappers {

// One pin as a mapper was given it, with its media types as (major, minor) pairs.
struct Pin {
  std::wstring name;
  BOOL bRendered, bOutput, bZero, bMany;
  CLSID connectsToFilter;
  std::wstring connectsToPin;
  std::vector<std::pair<CLSID, CLSID>> types;
};

// One call: what ("UnregisterFilter", "RegisterFilter", "RegisterPin", "RegisterPinType"),
// for which filter, and the rest of its arguments as far as that call has them.
struct Call {
  std::string what;
  CLSID filter;
  std::wstring name;
  bool bDefaults = true;  // null category, instance and moniker where the call takes them
  DWORD dwVersion = 0;
  DWORD dwMerit = 0;
  std::vector<Pin> pins;
};

class CFakeMapper2 : public IFilterMapper2 {
 public:
  std::vector<Call> calls;
  HRESULT hrUnregister = S_OK;
  HRESULT hrRegister = S_OK;

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_cRef; }
  STDMETHODIMP_(ULONG) Release() override { return --m_cRef; }
  STDMETHODIMP CreateCategory(REFCLSID, DWORD, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP UnregisterFilter(const CLSID* pCategory, LPCOLESTR szInstance,
                                REFCLSID filter) override;
  STDMETHODIMP RegisterFilter(REFCLSID filter, LPCWSTR name, IMoniker** ppMoniker,
                              const CLSID* pCategory, LPCOLESTR szInstance,
                              const REGFILTER2* prf2) override;
  STDMETHODIMP EnumMatchingFilters(IEnumMoniker**, DWORD, BOOL, DWORD, BOOL, DWORD, const GUID*,
                                   const REGPINMEDIUM*, const CLSID*, BOOL, BOOL, DWORD,
                                   const GUID*, const REGPINMEDIUM*, const CLSID*) override {
    return E_NOTIMPL;
  }

  ULONG m_cRef = 1;
};

class CFakeMapper : public IFilterMapper {
 public:
  std::vector<Call> calls;
  HRESULT hrUnregister = S_OK;
  // Result of the call with this index in calls; S_OK for the others.
  size_t nFailingCall = static_cast<size_t>(-1);
  HRESULT hrFailing = E_FAIL;

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_cRef; }
  STDMETHODIMP_(ULONG) Release() override { return --m_cRef; }
  STDMETHODIMP RegisterFilter(CLSID filter, LPCWSTR name, DWORD dwMerit) override;
  STDMETHODIMP RegisterFilterInstance(CLSID, LPCWSTR, CLSID*) override { return E_NOTIMPL; }
  STDMETHODIMP RegisterPin(CLSID filter, LPCWSTR name, BOOL bRendered, BOOL bOutput, BOOL bZero,
                           BOOL bMany, CLSID connectsToFilter, LPCWSTR connectsToPin) override;
  STDMETHODIMP RegisterPinType(CLSID filter, LPCWSTR pin, CLSID major, CLSID minor) override;
  STDMETHODIMP UnregisterFilter(CLSID filter) override;
  STDMETHODIMP UnregisterFilterInstance(CLSID) override { return E_NOTIMPL; }
  STDMETHODIMP UnregisterPin(CLSID, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP EnumMatchingFilters(IEnumRegFilters**, DWORD, BOOL, CLSID, CLSID, BOOL, BOOL, CLSID,
                                   CLSID) override {
    return E_NOTIMPL;
  }

  ULONG m_cRef = 1;

 private:
  HRESULT Result();
};

}  // namespace fake_mappers
