// regsvr32 of the module: the COM server keys and the filter mapper's entry.
#include "tests/wine/wine_suite.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace wine_suite {
namespace {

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

const GUID kSubtypeP010 = {
    0x30313050, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// One question to the filter mapper: a minimum merit and, optionally, a video subtype that
// an input pin or an output pin must list.
struct MapperQuery {
  DWORD merit;
  const GUID* inputSubtype;   // nullptr: no input pin needed
  const GUID* outputSubtype;  // nullptr: no output pin needed
};

struct MapperEntry {
  bool found = false;
  std::wstring friendlyName;
};

// Our filter among what IFilterMapper2::EnumMatchingFilters lists for the query.
MapperEntry FindInMapper(const MapperQuery& q) {
  MapperEntry entry;
  ComPtr<IFilterMapper2> mapper;
  if (FAILED(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IFilterMapper2, reinterpret_cast<void**>(&mapper)))) {
    ADD_FAILURE() << "no filter mapper";
    return entry;
  }
  GUID input[2] = {MEDIATYPE_Video, q.inputSubtype ? *q.inputSubtype : GUID_NULL};
  GUID output[2] = {MEDIATYPE_Video, q.outputSubtype ? *q.outputSubtype : GUID_NULL};
  const BOOL needIn = q.inputSubtype != nullptr;
  const BOOL needOut = q.outputSubtype != nullptr;
  ComPtr<IEnumMoniker> monikers;
  HRESULT hr = mapper->EnumMatchingFilters(
      &monikers, 0, TRUE, q.merit, needIn, needIn ? 1 : 0, needIn ? input : nullptr, nullptr,
      nullptr, FALSE, needOut, needOut ? 1 : 0, needOut ? output : nullptr, nullptr, nullptr);
  if (FAILED(hr) || !monikers) {
    ADD_FAILURE() << "EnumMatchingFilters failed: " << std::hex << hr;
    return entry;
  }
  IMoniker* raw = nullptr;
  while (monikers->Next(1, &raw, nullptr) == S_OK) {
    ComPtr<IMoniker> moniker;
    *&moniker = raw;
    ComPtr<IPropertyBag> bag;
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                      reinterpret_cast<void**>(&bag)))) {
      continue;
    }
    VARIANT value;
    VariantInit(&value);
    bool ours = SUCCEEDED(bag->Read(L"CLSID", &value, nullptr)) && value.vt == VT_BSTR &&
                _wcsicmp(value.bstrVal, L"{EC826CE6-7BDD-448A-B0EA-E61542BF7722}") == 0;
    VariantClear(&value);
    if (!ours) continue;
    entry.found = true;
    if (SUCCEEDED(bag->Read(L"FriendlyName", &value, nullptr)) && value.vt == VT_BSTR) {
      entry.friendlyName = value.bstrVal;
    }
    VariantClear(&value);
  }
  return entry;
}

const MapperQuery kYuy2In = {MERIT_UNLIKELY, &MEDIASUBTYPE_YUY2, nullptr};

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

struct MapperCase {
  const char* name;
  MapperQuery query;
  bool listed;
};

void PrintTo(const MapperCase& c, std::ostream* os) { *os << c.name; }

class MapperListing : public ::testing::TestWithParam<MapperCase> {};

// The merit is exactly MERIT_UNLIKELY; the input pin and the output pin each list RGB32 and
// YUY2 video, and nothing else.
TEST_P(MapperListing, FollowsTheRegisteredMeritAndPins) {
  const MapperCase& c = GetParam();
  MapperEntry entry = FindInMapper(c.query);
  EXPECT_EQ(entry.found, c.listed);
  if (entry.found) {
    EXPECT_EQ(entry.friendlyName, L"Zelmar Frame Rate Converter");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Registration, MapperListing,
    ::testing::Values(
        MapperCase{"YUY2InputAtUnlikely", kYuy2In, true},
        MapperCase{
            "YUY2InputAboveUnlikely", {MERIT_UNLIKELY + 1, &MEDIASUBTYPE_YUY2, nullptr}, false},
        MapperCase{"RGB32Input", {MERIT_UNLIKELY, &MEDIASUBTYPE_RGB32, nullptr}, true},
        MapperCase{"P010Input", {MERIT_UNLIKELY, &kSubtypeP010, nullptr}, false},
        MapperCase{"RGB32Output", {MERIT_UNLIKELY, nullptr, &MEDIASUBTYPE_RGB32}, true},
        MapperCase{"YUY2Output", {MERIT_UNLIKELY, nullptr, &MEDIASUBTYPE_YUY2}, true},
        MapperCase{"P010Output", {MERIT_UNLIKELY, nullptr, &kSubtypeP010}, false},
        MapperCase{
            "YUY2InAndRGB32Out", {MERIT_UNLIKELY, &MEDIASUBTYPE_YUY2, &MEDIASUBTYPE_RGB32}, true}),
    [](const ::testing::TestParamInfo<MapperCase>& info) { return std::string(info.param.name); });

// A scratch folder of the test's own (a unique name) under the prefix's temporary folder.
std::wstring MakeScratchFolder() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  static int nMade = 0;
  const std::wstring dir = std::wstring(temp) + L"zm_registration_" +
                           std::to_wstring(GetCurrentProcessId()) + L"_" +
                           std::to_wstring(GetTickCount64()) + L"_" + std::to_wstring(++nMade);
  CreateDirectoryW(dir.c_str(), nullptr);
  return dir;
}

// regsvr32 of a copy of the module in folders that an 8-bit path cannot hold: names in Japanese
// and Cyrillic (no 8-bit code page holds both), and Japanese names nested until the path is longer
// than MAX_PATH bytes in UTF-8 while shorter than MAX_PATH UTF-16 units. The copy's real path is
// registered, the mapper lists the filter, and COM creates it from the copy, which takes a setting.
TEST(Registration, CopiesInNonAsciiFoldersRegisterListAndCreate) {
  const std::wstring japanese =
      L"\u65E5\u672C\u8A9E\u65E5\u672C\u8A9E\u65E5\u672C\u8A9E\u65E5\u672C\u8A9E";
  const struct {
    const char* name;
    std::wstring folder;
    int nesting;
  } cases[] = {
      {"japanese and cyrillic", L"\u65E5\u672C\u8A9E_\u0416\u0443\u0440\u043D\u0430\u043B", 1},
      {"longer than MAX_PATH bytes", japanese, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring scratch = MakeScratchFolder();
    std::wstring dir = scratch;
    for (int i = 0; i < c.nesting; i++) {
      dir += L"\\" + c.folder;
      ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    }
    const std::wstring copy = dir + L"\\ZMFramerateConverter.ax";
    ASSERT_LT(copy.size(), size_t{MAX_PATH});
    ASSERT_TRUE(CopyFileW(ModulePath().c_str(), copy.c_str(), FALSE));

    ASSERT_EQ(RunRegsvr32(false, copy), 0);
    EXPECT_EQ(ReadString(std::wstring(kFilterKey) + L"\\InprocServer32", nullptr), copy);
    EXPECT_EQ(ReadString(std::wstring(kPageKey) + L"\\InprocServer32", nullptr), copy);
    EXPECT_TRUE(FindInMapper(kYuy2In).found);
    {
      ComPtr<IZMFramerateConverter> settings;
      ASSERT_EQ(CoCreateInstance(CLSID_ZMFramerateConverter, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IZMFramerateConverter, reinterpret_cast<void**>(&settings)),
                S_OK);
      EXPECT_NE(GetModuleHandleW(copy.c_str()), nullptr);
      EXPECT_EQ(settings->SetOutputFramerate(25.0f), S_OK);
    }
    CoFreeUnusedLibraries();
    EXPECT_EQ(RunRegsvr32(true, copy), 0);
    // The module under test takes its place again for the tests after this one.
    EXPECT_EQ(RunRegsvr32(false), 0);
    DeleteFileW(copy.c_str());
    for (int i = 0; i < c.nesting; i++) {
      RemoveDirectoryW(dir.c_str());
      dir.resize(dir.rfind(L'\\'));
    }
    RemoveDirectoryW(scratch.c_str());
  }
}

TEST(Registration, UnregisterRemovesKeysAndMapperEntry) {
  ASSERT_EQ(RunRegsvr32(true), 0);
  EXPECT_FALSE(KeyExists(kFilterKey));
  EXPECT_FALSE(KeyExists(kPageKey));
  EXPECT_FALSE(FindInMapper(kYuy2In).found);
  ASSERT_EQ(RunRegsvr32(false), 0);
  EXPECT_TRUE(FindInMapper(kYuy2In).found);
}

// Filter mappers that stand in for the system's during one registration: one that cannot be
// made, and one that removes the earlier listing through the system's mapper and then refuses
// the new one, as a mapper that fails half way does.
class StandInMapper : public IFilterMapper2, public IClassFactory {
 public:
  StandInMapper(HRESULT create, IFilterMapper2* system) : create_(create), system_(system) {}

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      *out = static_cast<IClassFactory*>(this);
    } else if (IsEqualIID(iid, IID_IFilterMapper2)) {
      *out = static_cast<IFilterMapper2*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  // IClassFactory
  STDMETHODIMP CreateInstance(IUnknown*, REFIID iid, void** out) override {
    *out = nullptr;
    return FAILED(create_) ? create_ : QueryInterface(iid, out);
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
  // IFilterMapper2
  STDMETHODIMP CreateCategory(REFCLSID, DWORD, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP UnregisterFilter(const CLSID* category, LPCOLESTR instance,
                                REFCLSID filter) override {
    return system_->UnregisterFilter(category, instance, filter);
  }
  STDMETHODIMP RegisterFilter(REFCLSID, LPCWSTR, IMoniker**, const CLSID*, LPCOLESTR,
                              const REGFILTER2*) override {
    return E_ACCESSDENIED;
  }
  STDMETHODIMP EnumMatchingFilters(IEnumMoniker**, DWORD, BOOL, DWORD, BOOL, DWORD, const GUID*,
                                   const REGPINMEDIUM*, const CLSID*, BOOL, BOOL, DWORD,
                                   const GUID*, const REGPINMEDIUM*, const CLSID*) override {
    return E_NOTIMPL;
  }

 private:
  const HRESULT create_;
  IFilterMapper2* const system_;
};

// A registration of the module that fails (DllRegisterServer called in process while a mapper
// of the test's stands in for the system's) leaves the registration made before it usable:
// COM creates the filter and the system's mapper lists it.
TEST(Registration, AFailedRegistrationLeavesTheEarlierOneUsable) {
  const struct {
    const char* name;
    HRESULT create;
  } cases[] = {
      {"no mapper", E_OUTOFMEMORY},
      {"the mapper removes the listing, then refuses it", S_OK},
  };
  HMODULE module = LoadLibraryW(ModulePath().c_str());
  ASSERT_NE(module, nullptr);
  // Through void (*)(), the generic function pointer type.
  auto registerServer = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, "DllRegisterServer")));
  ASSERT_NE(registerServer, nullptr);
  ComPtr<IFilterMapper2> system;
  ASSERT_EQ(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                             reinterpret_cast<void**>(&system)),
            S_OK);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(FindInMapper(kYuy2In).found);
    StandInMapper standIn(c.create, system.get());
    DWORD cookies[2] = {};
    const CLSID* mappers[] = {&CLSID_FilterMapper2, &CLSID_FilterMapper};
    for (int i = 0; i < 2; i++) {
      ASSERT_EQ(CoRegisterClassObject(*mappers[i], static_cast<IClassFactory*>(&standIn),
                                      CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookies[i]),
                S_OK);
    }
    EXPECT_TRUE(FAILED(registerServer()));
    for (DWORD cookie : cookies) CoRevokeClassObject(cookie);

    EXPECT_TRUE(SamePath(ReadString(std::wstring(kFilterKey) + L"\\InprocServer32", nullptr),
                         ModulePath()));
    EXPECT_EQ(ReadString(kFilterKey, nullptr), L"Zelmar Frame Rate Converter");
    EXPECT_EQ(ReadString(std::wstring(kPageKey) + L"\\InprocServer32", L"ThreadingModel"), L"Both");
    ComPtr<IZMFramerateConverter> settings;
    EXPECT_EQ(CoCreateInstance(CLSID_ZMFramerateConverter, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IZMFramerateConverter, reinterpret_cast<void**>(&settings)),
              S_OK);
    const MapperEntry entry = FindInMapper(kYuy2In);
    EXPECT_TRUE(entry.found);
    EXPECT_EQ(entry.friendlyName, L"Zelmar Frame Rate Converter");
  }
  system.Reset();
  FreeLibrary(module);
}

}  // namespace
}  // namespace wine_suite
