// regsvr32 of the module: the COM server keys and the filter mapper's entry.
#include "tests/wine/wine_suite.h"

#include <gtest/gtest.h>

#include <vector>

namespace wine_suite {
namespace {

// IAMFilterData of the filter mapper turns a registry "FilterData" blob back into a REGFILTER2.
MIDL_INTERFACE("97f7c4d4-547b-4a5f-8332-536430ad2e4d")
IAMFilterData : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE ParseFilterData(BYTE * rgbFilterData, ULONG cb, BYTE * *prgbRegFilter2) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateFilterData(REGFILTER2 * prf2, BYTE * *prgbFilterData, ULONG * pcb) = 0;
};
const IID kIidAMFilterData = {0x97f7c4d4, 0x547b, 0x4a5f, {0x83, 0x32, 0x53, 0x64, 0x30, 0xad, 0x2e, 0x4d}};

const wchar_t kFilterKey[] = L"CLSID\\{EC826CE6-7BDD-448A-B0EA-E61542BF7722}";
const wchar_t kPageKey[] = L"CLSID\\{D895212D-FBA9-4B8E-9DAD-9F887279B403}";

// The REG_SZ value of a key under HKEY_CLASSES_ROOT, or an empty string when absent.
std::wstring ReadString(const std::wstring& key, const wchar_t* value) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return L"";
  wchar_t buf[1024] = {};
  DWORD size = sizeof buf - sizeof(wchar_t);
  DWORD type = 0;
  LONG r = RegQueryValueExW(h, value, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(h);
  return r == ERROR_SUCCESS && type == REG_SZ ? std::wstring(buf) : L"";
}

bool KeyExists(const std::wstring& key) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

struct MapperEntry {
  bool found = false;
  DWORD merit = 0;
  std::vector<ULONG> typesPerPin;
  std::vector<bool> outputPin;
};

// What the filter mapper lists for video/YUY2 under our class identifier.
MapperEntry FindInMapper() {
  MapperEntry entry;
  ComPtr<IFilterMapper2> mapper;
  if (FAILED(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                              reinterpret_cast<void**>(&mapper)))) {
    ADD_FAILURE() << "no filter mapper";
    return entry;
  }
  GUID types[2] = {MEDIATYPE_Video, MEDIASUBTYPE_YUY2};
  ComPtr<IEnumMoniker> monikers;
  HRESULT hr = mapper->EnumMatchingFilters(&monikers, 0, TRUE, 0, TRUE, 1, types, nullptr, nullptr,
                                           FALSE, FALSE, 0, nullptr, nullptr, nullptr);
  if (FAILED(hr) || !monikers) return entry;
  ComPtr<IAMFilterData> filterData;
  mapper.As(kIidAMFilterData, &filterData);
  IMoniker* raw = nullptr;
  while (monikers->Next(1, &raw, nullptr) == S_OK) {
    ComPtr<IMoniker> moniker;
    *&moniker = raw;
    ComPtr<IPropertyBag> bag;
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)))) {
      continue;
    }
    VARIANT clsid;
    VariantInit(&clsid);
    bool ours = SUCCEEDED(bag->Read(L"CLSID", &clsid, nullptr)) && clsid.vt == VT_BSTR &&
                _wcsicmp(clsid.bstrVal, L"{EC826CE6-7BDD-448A-B0EA-E61542BF7722}") == 0;
    VariantClear(&clsid);
    if (!ours) continue;
    entry.found = true;
    VARIANT blob;
    VariantInit(&blob);
    if (filterData && SUCCEEDED(bag->Read(L"FilterData", &blob, nullptr)) && blob.vt == (VT_ARRAY | VT_UI1)) {
      BYTE* data = nullptr;
      SafeArrayAccessData(blob.parray, reinterpret_cast<void**>(&data));
      BYTE* parsed = nullptr;
      if (SUCCEEDED(filterData->ParseFilterData(data, blob.parray->rgsabound[0].cElements, &parsed))) {
        const REGFILTER2* rf2 = *reinterpret_cast<REGFILTER2**>(parsed);
        entry.merit = rf2->dwMerit;
        if (rf2->dwVersion == 1) {
          for (ULONG i = 0; i < rf2->cPins; ++i) {
            entry.typesPerPin.push_back(rf2->rgPins[i].nMediaTypes);
            entry.outputPin.push_back(rf2->rgPins[i].bOutput != FALSE);
          }
        } else {
          for (ULONG i = 0; i < rf2->cPins2; ++i) {
            entry.typesPerPin.push_back(rf2->rgPins2[i].nMediaTypes);
            entry.outputPin.push_back((rf2->rgPins2[i].dwFlags & REG_PINFLAG_B_OUTPUT) != 0);
          }
        }
        CoTaskMemFree(parsed);
      }
      SafeArrayUnaccessData(blob.parray);
    }
    VariantClear(&blob);
  }
  return entry;
}

TEST(Registration, BothClassesAreInprocServersOfTheModule) {
  for (const wchar_t* key : {kFilterKey, kPageKey}) {
    SCOPED_TRACE(testing::Message() << "key " << std::string(key, key + wcslen(key)));
    std::wstring server = std::wstring(key) + L"\\InprocServer32";
    EXPECT_TRUE(SamePath(ReadString(server, nullptr), ModulePath()));
    EXPECT_EQ(ReadString(server, L"ThreadingModel"), L"Both");
  }
  EXPECT_EQ(ReadString(kFilterKey, nullptr), L"Zelmar Frame Rate Converter");
  EXPECT_EQ(ReadString(kPageKey, nullptr), L"Zelmar Frame Rate Property Page");
}

TEST(Registration, FilterMapperListsTheFilterForYuy2) {
  MapperEntry entry = FindInMapper();
  ASSERT_TRUE(entry.found);
  EXPECT_EQ(entry.merit, 0x00400000u);
  ASSERT_EQ(entry.typesPerPin.size(), 2u);
  EXPECT_EQ(entry.typesPerPin[0], 2u);
  EXPECT_EQ(entry.typesPerPin[1], 2u);
  EXPECT_FALSE(entry.outputPin[0]);
  EXPECT_TRUE(entry.outputPin[1]);
}

TEST(Registration, UnregisterRemovesKeysAndMapperEntry) {
  ASSERT_EQ(RunRegsvr32(true), 0);
  EXPECT_FALSE(KeyExists(kFilterKey));
  EXPECT_FALSE(KeyExists(kPageKey));
  EXPECT_FALSE(FindInMapper().found);
  ASSERT_EQ(RunRegsvr32(false), 0);
  EXPECT_TRUE(FindInMapper().found);
}

}  // namespace
}  // namespace wine_suite
