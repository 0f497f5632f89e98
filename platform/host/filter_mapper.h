// The filter mapper: IFilterMapper2 with the registration structures it takes,
// merit values and the filter category of DirectShow filters.
#pragma once

#include <string>
#include <vector>

#include "platform/host/directshow.h"

// Declares what a program needs to register DirectShow filters and look them up. A caller of
// IFilterMapper2 describes a filter in one REGFILTER2, which points at an array of pins, which in
// turn point at their media types; IFilterMapper takes the same facts in separate calls for the
// filter, its pins and their types. The ZmHost functions at the end let tests read back or clear
// the registrations, in structures that own their strings and lists.
DEFINE_GUID(IID_IFilterMapper, 0x56A868A3, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7,
            0x70);
DEFINE_GUID(IID_IEnumRegFilters, 0x56A868A4, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B,
            0xA7, 0x70);
DEFINE_GUID(IID_IFilterMapper2, 0xB79BB0B0, 0x33C1, 0x11D1, 0xAB, 0xE1, 0x00, 0xA0, 0xC9, 0x05,
            0xF3, 0x75);
DEFINE_GUID(CLSID_FilterMapper, 0xE436EBB2, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B,
            0xA7, 0x70);
DEFINE_GUID(CLSID_FilterMapper2, 0xCDA42200, 0xBD88, 0x11D0, 0xBD, 0x4E, 0x00, 0xA0, 0xC9, 0x11,
            0xCE, 0x86);
DEFINE_GUID(CLSID_LegacyAmFilterCategory, 0x083863F1, 0x70DE, 0x11D0, 0xBD, 0x40, 0x00, 0xA0, 0xC9,
            0x11, 0xCE, 0x86);

// Larger values rank higher. Automatic graph building passes over filters at MERIT_DO_NOT_USE or
// below, so the two compressor values, 0x100000 and 0x100050, keep a filter out of it. Values
// between the names are valid too, such as MERIT_NORMAL + 1.
enum {
  MERIT_PREFERRED = 0x800000,
  MERIT_NORMAL = 0x600000,
  MERIT_UNLIKELY = 0x400000,
  MERIT_DO_NOT_USE = 0x200000,
  MERIT_SW_COMPRESSOR = 0x100000,
  MERIT_HW_COMPRESSOR = 0x100050
};

// Holds pointers, not GUIDs: both GUIDs must stay alive for as long as the structure is read.
struct REGPINTYPES {
  const CLSID* clsMajorType;
  const CLSID* clsMinorType;
};

struct REGPINMEDIUM {
  CLSID clsMedium;
  DWORD dw1;
  DWORD dw2;
};

// lpMediaType points at nMediaTypes entries, which this structure does not own; count and array
// must agree.
struct REGFILTERPINS {
  LPWSTR strName;
  BOOL bRendered;
  BOOL bOutput;
  BOOL bZero;
  BOOL bMany;
  const CLSID* clsConnectsToFilter;
  const WCHAR* strConnectsToPin;
  UINT nMediaTypes;
  const REGPINTYPES* lpMediaType;
};

// Single bits, to be combined: an output pin that may have no instance or several is 0x8 | 0x1 |
// 0x4 = 0xD. An input pin is one without REG_PINFLAG_B_OUTPUT.
enum {
  REG_PINFLAG_B_ZERO = 0x1,
  REG_PINFLAG_B_RENDERER = 0x2,
  REG_PINFLAG_B_MANY = 0x4,
  REG_PINFLAG_B_OUTPUT = 0x8
};

// Two counted arrays hang on this structure: nMediaTypes belongs to lpMediaType and nMediums to
// lpMedium.
struct REGFILTERPINS2 {
  DWORD dwFlags;
  UINT cInstances;
  UINT nMediaTypes;
  const REGPINTYPES* lpMediaType;
  UINT nMediums;
  const REGPINMEDIUM* lpMedium;
  const CLSID* clsPinCategory;
};

// dwVersion 1 lists REGFILTERPINS, version 2 REGFILTERPINS2.
struct REGFILTER2 {
  // Selects the arm of the union below. Both arms put a count and a pointer in the same place, so
  // a wrong version would not show in the count, but the pins would be read with the wrong layout.
  DWORD dwVersion;
  DWORD dwMerit;
  union {
    struct {
      ULONG cPins;
      const REGFILTERPINS* rgPins;
    };
    struct {
      ULONG cPins2;
      const REGFILTERPINS2* rgPins2;
    };
  };
};

struct REGFILTER {
  CLSID Clsid;
  LPWSTR Name;
};

// The order of the methods fixes their vtable slots after the three of IUnknown; adding or moving
// one changes what callers built against this layout reach.
struct IEnumRegFilters : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG cFilters, REGFILTER** apRegFilter,
                                         ULONG* pcFetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG cFilters) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumRegFilters** ppEnum) = 0;
};

// A pin is tied to its filter by CLSID and a pin type to its pin by CLSID and pin name, so
// registration runs from filter to pin to type.
struct IFilterMapper : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE RegisterFilter(CLSID clsid, LPCWSTR Name, DWORD dwMerit) = 0;
  virtual HRESULT STDMETHODCALLTYPE RegisterFilterInstance(CLSID clsid, LPCWSTR Name,
                                                           CLSID* MRId) = 0;
  virtual HRESULT STDMETHODCALLTYPE RegisterPin(CLSID Filter, LPCWSTR Name, BOOL bRendered,
                                                BOOL bOutput, BOOL bZero, BOOL bMany,
                                                CLSID ConnectsToFilter, LPCWSTR ConnectsToPin) = 0;
  virtual HRESULT STDMETHODCALLTYPE RegisterPinType(CLSID clsFilter, LPCWSTR strName,
                                                    CLSID clsMajorType, CLSID clsSubType) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnregisterFilter(CLSID Filter) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnregisterFilterInstance(CLSID MRId) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnregisterPin(CLSID Filter, LPCWSTR Name) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumMatchingFilters(IEnumRegFilters** ppEnum, DWORD dwMerit,
                                                        BOOL bInputNeeded, CLSID clsInMaj,
                                                        CLSID clsInSub, BOOL bRender,
                                                        BOOL bOututNeeded, CLSID clsOutMaj,
                                                        CLSID clsOutSub) = 0;
};

// Mind the argument order: UnregisterFilter takes the category first and the filter last, while
// RegisterFilter starts with the filter and has the category fourth.
struct IFilterMapper2 : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateCategory(REFCLSID clsidCategory, DWORD dwCategoryMerit,
                                                   LPCWSTR Description) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnregisterFilter(const CLSID* pclsidCategory,
                                                     LPCOLESTR szInstance, REFCLSID Filter) = 0;
  virtual HRESULT STDMETHODCALLTYPE RegisterFilter(REFCLSID clsidFilter, LPCWSTR Name,
                                                   IMoniker** ppMoniker,
                                                   const CLSID* pclsidCategory,
                                                   LPCOLESTR szInstance,
                                                   const REGFILTER2* prf2) = 0;
  // By the DirectShow contract the type counts are in pairs of major type and subtype, so
  // cInputTypes 2 means four GUIDs at pInputTypes.
  virtual HRESULT STDMETHODCALLTYPE EnumMatchingFilters(
      IEnumMoniker** ppEnum, DWORD dwFlags, BOOL bExactMatch, DWORD dwMerit, BOOL bInputNeeded,
      DWORD cInputTypes, const GUID* pInputTypes, const REGPINMEDIUM* pMedIn,
      const CLSID* pPinCategoryIn, BOOL bRender, BOOL bOutputNeeded, DWORD cOutputTypes,
      const GUID* pOutputTypes, const REGPINMEDIUM* pMedOut, const CLSID* pPinCategoryOut) = 0;
};

// Host only, for tests: the filters registered with this process's filter
// mapper (CLSID_FilterMapper2). Pins of version 1 registrations carry their
// name and REG_PINFLAG_ flags made from the BOOL fields; version 2 pins have
// no name. EnumMatchingFilters is not available on this host (E_NOTIMPL).

struct ZmRegisteredPinType {
  GUID majorType;
  GUID subType;
};

struct ZmRegisteredPin {
  std::wstring name;
  DWORD flags;
  UINT instances;
  std::vector<ZmRegisteredPinType> mediaTypes;
};

// Holds values rather than pointers into the mapper, so a copy remains usable after
// ZmHostClearRegisteredFilters.
struct ZmRegisteredFilter {
  CLSID clsid;
  GUID category;
  std::wstring instance;  // the CLSID's registry form unless given
  std::wstring name;
  DWORD merit;
  std::vector<ZmRegisteredPin> pins;
};

// The registration of filter in category (CLSID_LegacyAmFilterCategory when
// NULL); false when there is none.
bool ZmHostFindRegisteredFilter(REFCLSID filter, const GUID* category,
                                ZmRegisteredFilter* registration);
std::vector<ZmRegisteredFilter> ZmHostRegisteredFilters();
void ZmHostClearRegisteredFilters();
