// CLSID_FilterMapper2: registrations kept for the process, one per
// category and instance name.
#include <mutex>

#include "platform/host/builtin_classes.h"
#include "platform/host/com_object.h"
#include "platform/host/filter_mapper.h"

namespace {

// The lock guards the vector, so code that reads or changes filters must hold it throughout.
struct Registrations {
  std::mutex lock;
  std::vector<ZmRegisteredFilter> filters;
};

Registrations& TheRegistrations() {
  // Allocated once and never deleted, so the list can still be used by code that runs during
  // static destruction.
  static auto* registrations = new Registrations;
  return *registrations;
}

// A null or empty instance name falls back to the filter's GUID in text form. RegisterFilter and
// UnregisterFilter share this rule, so a filter registered without a name can be removed without
// one.
std::wstring InstanceName(LPCOLESTR szInstance, REFCLSID filter) {
  if (szInstance && *szInstance) return szInstance;
  // The text form takes 38 characters and a terminator, so 40 is enough.
  WCHAR text[40];
  StringFromGUID2(filter, text, 40);
  return text;
}

// A null array gives an empty list whatever the count, and a missing major or minor type is stored
// as GUID_NULL.
std::vector<ZmRegisteredPinType> PinTypes(UINT count, const REGPINTYPES* types) {
  std::vector<ZmRegisteredPinType> result;
  for (UINT i = 0; types && i < count; ++i) {
    result.push_back({types[i].clsMajorType ? *types[i].clsMajorType : GUID_NULL,
                      types[i].clsMinorType ? *types[i].clsMinorType : GUID_NULL});
  }
  return result;
}

// The pins of a REGFILTER2 into *pins; E_INVALIDARG for a malformed one.
HRESULT ReadPins(const REGFILTER2& rf2, std::vector<ZmRegisteredPin>* pins) {
  if (rf2.dwVersion == 1) {
    if (rf2.cPins && !rf2.rgPins) return E_INVALIDARG;
    for (ULONG i = 0; i < rf2.cPins; ++i) {
      const REGFILTERPINS& pin = rf2.rgPins[i];
      // Version 1 has separate booleans, folded here into the flags that version 2 carries
      // directly, so both end up in one form. A pin with bMany and bOutput set gets
      // REG_PINFLAG_B_MANY | REG_PINFLAG_B_OUTPUT.
      const DWORD flags =
          (pin.bZero ? REG_PINFLAG_B_ZERO : 0) | (pin.bRendered ? REG_PINFLAG_B_RENDERER : 0) |
          (pin.bMany ? REG_PINFLAG_B_MANY : 0) | (pin.bOutput ? REG_PINFLAG_B_OUTPUT : 0);
      pins->push_back(
          {pin.strName ? pin.strName : L"", flags, 0, PinTypes(pin.nMediaTypes, pin.lpMediaType)});
    }
    return S_OK;
  }
  if (rf2.dwVersion == 2) {
    if (rf2.cPins2 && !rf2.rgPins2) return E_INVALIDARG;
    for (ULONG i = 0; i < rf2.cPins2; ++i) {
      const REGFILTERPINS2& pin = rf2.rgPins2[i];
      // Version 2 pins have no name, so it is left empty; version 1 has no instance count, so that
      // branch stores 0.
      pins->push_back(
          {L"", pin.dwFlags, pin.cInstances, PinTypes(pin.nMediaTypes, pin.lpMediaType)});
    }
    return S_OK;
  }
  return E_INVALIDARG;
}

// Category and instance name together form the key; the class id is not compared, so one filter
// may be registered under several names.
bool Matches(const ZmRegisteredFilter& filter, REFGUID category, const std::wstring& instance) {
  return IsEqualGUID(filter.category, category) && filter.instance == instance;
}

class FilterMapper2 final : public zm_host::ComObject, public IFilterMapper2 {
 public:
  explicit FilterMapper2(IUnknown* outer) : ComObject(outer) {}

  ZM_HOST_DELEGATING_UNKNOWN

  STDMETHODIMP CreateCategory(REFCLSID, DWORD, LPCWSTR) override { return S_OK; }

  STDMETHODIMP UnregisterFilter(const CLSID* pclsidCategory, LPCOLESTR szInstance,
                                REFCLSID Filter) override {
    // A null category means the legacy filter category here, in RegisterFilter and in
    // ZmHostFindRegisteredFilter; the three must agree or entries would not be found again.
    const GUID category = pclsidCategory ? *pclsidCategory : CLSID_LegacyAmFilterCategory;
    const std::wstring instance = InstanceName(szInstance, Filter);
    Registrations& registrations = TheRegistrations();
    std::lock_guard<std::mutex> lock(registrations.lock);
    for (auto it = registrations.filters.begin(); it != registrations.filters.end(); ++it) {
      if (Matches(*it, category, instance)) {
        registrations.filters.erase(it);
        return S_OK;
      }
    }
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }

  STDMETHODIMP RegisterFilter(REFCLSID clsidFilter, LPCWSTR Name, IMoniker** ppMoniker,
                              const CLSID* pclsidCategory, LPCOLESTR szInstance,
                              const REGFILTER2* prf2) override {
    if (ppMoniker) *ppMoniker = nullptr;  // no monikers on this host
    if (!Name || !prf2) return E_POINTER;
    ZmRegisteredFilter filter{clsidFilter,
                              pclsidCategory ? *pclsidCategory : CLSID_LegacyAmFilterCategory,
                              InstanceName(szInstance, clsidFilter),
                              Name,
                              prf2->dwMerit,
                              {}};
    // Pins are read into the local entry before the lock is taken, so a malformed description
    // leaves an earlier registration untouched.
    const HRESULT hr = ReadPins(*prf2, &filter.pins);
    if (FAILED(hr)) return hr;
    Registrations& registrations = TheRegistrations();
    std::lock_guard<std::mutex> lock(registrations.lock);
    for (ZmRegisteredFilter& existing : registrations.filters) {
      if (Matches(existing, filter.category, filter.instance)) {
        // The existing slot is reused, so the entry keeps its place in the order of registration.
        existing = std::move(filter);  // registering again replaces
        return S_OK;
      }
    }
    registrations.filters.push_back(std::move(filter));
    return S_OK;
  }

  STDMETHODIMP EnumMatchingFilters(IEnumMoniker** ppEnum, DWORD, BOOL, DWORD, BOOL, DWORD,
                                   const GUID*, const REGPINMEDIUM*, const CLSID*, BOOL, BOOL,
                                   DWORD, const GUID*, const REGPINMEDIUM*, const CLSID*) override {
    // The out pointer is cleared even though the call fails, so the caller is not left with a
    // stale value.
    if (ppEnum) *ppEnum = nullptr;
    return E_NOTIMPL;
  }

 private:
  void* FindInterface(REFIID riid) override {
    // The cast must come before the conversion to void*: with two base classes, the IFilterMapper2
    // part need not share the object's address.
    return IsEqualIID(riid, IID_IFilterMapper2) ? static_cast<IFilterMapper2*>(this) : nullptr;
  }
};

}  // namespace

namespace zm_host {

HRESULT CreateFilterMapper2(IUnknown* outer, REFIID riid, void** ppv) {
  return Deliver(new FilterMapper2(outer), outer, riid, ppv);
}

}  // namespace zm_host

// Searches by class id, not instance name, and returns the first match in registration order. The
// entry is copied out under the lock; a null registration just asks whether one exists.
bool ZmHostFindRegisteredFilter(REFCLSID filter, const GUID* category,
                                ZmRegisteredFilter* registration) {
  const GUID wanted = category ? *category : CLSID_LegacyAmFilterCategory;
  Registrations& registrations = TheRegistrations();
  std::lock_guard<std::mutex> lock(registrations.lock);
  for (const ZmRegisteredFilter& existing : registrations.filters) {
    if (IsEqualCLSID(existing.clsid, filter) && IsEqualGUID(existing.category, wanted)) {
      if (registration) *registration = existing;
      return true;
    }
  }
  return false;
}

std::vector<ZmRegisteredFilter> ZmHostRegisteredFilters() {
  Registrations& registrations = TheRegistrations();
  std::lock_guard<std::mutex> lock(registrations.lock);
  // Returns a copy made under the lock, so the caller can walk it while others register or
  // unregister.
  return registrations.filters;
}

void ZmHostClearRegisteredFilters() {
  Registrations& registrations = TheRegistrations();
  std::lock_guard<std::mutex> lock(registrations.lock);
  registrations.filters.clear();
}
