// The module's own data and exports, in process: its two classes, the filter's setup
// data, and registration of both classes with the system's registry and mapper.
#include <gtest/gtest.h>

#include <string>

#include "baseclasses/class_factory.h"
#include "baseclasses/module_entry.h"
#include "control/converter_prop.h"
#include "filter/framerate_converter.h"
#include "include/ZMFramerateConverter.h"
#include "module/setup_data.h"
#include "tests/module/registry_reader.h"

STDAPI DllRegisterServer();
STDAPI DllUnregisterServer();

namespace {

using registry_reader::KeyExists;
using registry_reader::ReadString;
using registry_reader::ServerKey;

// An id that neither of the module's templates carries, for the lookup that has to fail.
const CLSID kClsidUnserved = {
    0x2f4c8e31, 0x0a5e, 0x4b7c, {0x9d, 0x11, 0x6b, 0x3f, 0x20, 0x7a, 0x55, 0x01}};

// Checks before and after each case that the module could be unloaded, so a leaked object or lock
// is reported by the case that caused it and not by a later one.
class ModuleTest : public ::testing::Test {
 protected:
  // A fatal failure here makes the test framework skip the case's body, whose own DllCanUnloadNow
  // checks would mean nothing with a stray object alive.
  void SetUp() override {
    ASSERT_EQ(DllCanUnloadNow(), S_OK) << "an earlier case left an object alive";
  }
  void TearDown() override { EXPECT_EQ(DllCanUnloadNow(), S_OK) << "object or lock left behind"; }

  // An object of clsid through its class factory, asking for riid.
  HRESULT Create(const CLSID& clsid, REFIID riid, void** ppv) {
    IClassFactory* pFactory = nullptr;
    HRESULT hr = DllGetClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&pFactory));
    if (FAILED(hr)) return hr;
    hr = pFactory->CreateInstance(nullptr, riid, ppv);
    // Released whether or not creation succeeded, so that afterwards only the created object can
    // keep the module in use.
    pFactory->Release();
    return hr;
  }
};

// The order of the templates is part of the check. The page's null setup pointer is what sets it
// apart from the filter: it has a class to register but nothing to list with a filter mapper.
TEST_F(ModuleTest, TemplatesServeFilterWithSetupDataAndPageWithout) {
  ASSERT_EQ(g_cTemplates, 2);
  EXPECT_STREQ(g_Templates[0].m_Name, L"Zelmar Frame Rate Converter");
  EXPECT_EQ(*g_Templates[0].m_ClsID, CLSID_ZMFramerateConverter);
  EXPECT_EQ(g_Templates[0].m_lpfnNew, &CFramerateConverter::CreateInstance);
  EXPECT_EQ(g_Templates[0].m_lpfnInit, nullptr);
  EXPECT_EQ(g_Templates[0].m_pAMovieSetup_Filter, &sudFramerateConverter);
  EXPECT_STREQ(g_Templates[1].m_Name, L"Zelmar Frame Rate Property Page");
  EXPECT_EQ(*g_Templates[1].m_ClsID, CLSID_ZMConverterProp);
  EXPECT_EQ(g_Templates[1].m_lpfnNew, &CZMConverterProp::CreateInstance);
  EXPECT_EQ(g_Templates[1].m_lpfnInit, nullptr);
  EXPECT_EQ(g_Templates[1].m_pAMovieSetup_Filter, nullptr);
}

TEST_F(ModuleTest, SetupDataListsTwoPinsOfTheSameTwoVideoTypes) {
  const AMOVIESETUP_FILTER& f = sudFramerateConverter;
  EXPECT_EQ(*f.clsID, CLSID_ZMFramerateConverter);
  EXPECT_STREQ(f.strName, L"Zelmar Frame Rate Converter");
  EXPECT_EQ(f.dwMerit, 0x00400000u);
  ASSERT_EQ(f.nPins, 2u);
  // Holds just the fields in which the two pins differ; the loop checks the shared ones against
  // constants.
  struct PinRow {
    const wchar_t* name;
    BOOL bOutput;
    const wchar_t* connectsTo;
  };
  // Each pin names the other as the one it connects to.
  const PinRow rows[2] = {{L"Input", FALSE, L"Output"}, {L"Output", TRUE, L"Input"}};
  for (UINT i = 0; i < 2; i++) {
    const AMOVIESETUP_PIN& pin = f.lpPin[i];
    SCOPED_TRACE(i);
    EXPECT_STREQ(pin.strName, rows[i].name);
    EXPECT_EQ(pin.bRendered, FALSE);
    EXPECT_EQ(pin.bOutput, rows[i].bOutput);
    EXPECT_EQ(pin.bZero, FALSE);
    EXPECT_EQ(pin.bMany, FALSE);
    EXPECT_EQ(*pin.clsConnectsToFilter, CLSID_NULL);
    EXPECT_STREQ(pin.strConnectsToPin, rows[i].connectsTo);
    EXPECT_EQ(pin.nTypes, 2u);
    // Compares addresses, not contents: both pins must point at the one shared table, which is why
    // its two entries are checked only once, after the loop.
    EXPECT_EQ(pin.lpTypes, sudPinTypes);
  }
  EXPECT_EQ(*sudPinTypes[0].clsMajorType, MEDIATYPE_Video);
  EXPECT_EQ(*sudPinTypes[0].clsMinorType, MEDIASUBTYPE_RGB32);
  EXPECT_EQ(*sudPinTypes[1].clsMajorType, MEDIATYPE_Video);
  EXPECT_EQ(*sudPinTypes[1].clsMinorType, MEDIASUBTYPE_YUY2);
}

TEST_F(ModuleTest, ClassObjectsServeOnlyTheModulesClasses) {
  // Starts out non-null, so the null check proves that the failing call cleared it; it is set
  // again before the second call for the same reason.
  void* pv = &pv;
  // A class the module serves, asked for an interface its class object lacks, gives E_NOINTERFACE;
  // an id it does not serve gives CLASS_E_CLASSNOTAVAILABLE.
  EXPECT_EQ(DllGetClassObject(CLSID_ZMFramerateConverter, IID_IPersist, &pv), E_NOINTERFACE);
  EXPECT_EQ(pv, nullptr);
  pv = &pv;
  EXPECT_EQ(DllGetClassObject(kClsidUnserved, IID_IClassFactory, &pv), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(pv, nullptr);
}

TEST_F(ModuleTest, PageFactoryMakesPropertyPage) {
  IPropertyPage* pPage = nullptr;
  ASSERT_EQ(Create(CLSID_ZMConverterProp, IID_IPropertyPage, reinterpret_cast<void**>(&pPage)),
            S_OK);
  ASSERT_NE(pPage, nullptr);
  // Create has already released the factory, so the page alone accounts for S_FALSE. TearDown then
  // confirms that releasing the page frees the module.
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  pPage->Release();
}

TEST_F(ModuleTest, FilterFactoryMakesFilterThatRegistersNothingItself) {
  IBaseFilter* pFilter = nullptr;
  ASSERT_EQ(Create(CLSID_ZMFramerateConverter, IID_IBaseFilter, reinterpret_cast<void**>(&pFilter)),
            S_OK);
  ASSERT_NE(pFilter, nullptr);
  // Begins as GUID_NULL so that the comparison below can only pass if GetClassID wrote the id.
  CLSID clsid = GUID_NULL;
  EXPECT_EQ(pFilter->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_ZMFramerateConverter);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);

  IAMovieSetup* pSetup = nullptr;
  ASSERT_EQ(pFilter->QueryInterface(IID_IAMovieSetup, reinterpret_cast<void**>(&pSetup)), S_OK);
  // S_FALSE is a success code, so a SUCCEEDED test could not tell it from S_OK. The key check
  // between the two calls shows that Register wrote nothing, which holds only if no earlier
  // registration is left in the registry.
  EXPECT_EQ(pSetup->Register(), S_FALSE);
  EXPECT_FALSE(KeyExists(ServerKey(CLSID_ZMFramerateConverter)));
  EXPECT_EQ(pSetup->Unregister(), S_FALSE);
  pSetup->Release();
  // pSetup and pFilter each hold a reference of their own, so both need a release before TearDown
  // looks for leftovers.
  pFilter->Release();
}

TEST_F(ModuleTest, RegisterThenUnregisterLeavesNoKeyBehind) {
  WCHAR szModule[MAX_PATH];
  // The path of the binary that g_hInst stands for, which registration has to write as the server
  // of both classes.
  ASSERT_GT(GetModuleFileNameW(g_hInst, szModule, MAX_PATH), 0u);
  const std::wstring path(szModule);

  ASSERT_EQ(DllRegisterServer(), S_OK);
  const std::wstring filterKey = ServerKey(CLSID_ZMFramerateConverter);
  const std::wstring pageKey = ServerKey(CLSID_ZMConverterProp);
  // Spelled out as literals because the other checks use the CLSID constants on both sides and
  // would still pass if an id were changed.
  EXPECT_EQ(filterKey, L"CLSID\\{EC826CE6-7BDD-448A-B0EA-E61542BF7722}");
  EXPECT_EQ(pageKey, L"CLSID\\{D895212D-FBA9-4B8E-9DAD-9F887279B403}");
  EXPECT_EQ(ReadString(filterKey, nullptr), L"Zelmar Frame Rate Converter");
  EXPECT_EQ(ReadString(pageKey, nullptr), L"Zelmar Frame Rate Property Page");
  // Both classes live in the same binary, so they share one path and one threading model.
  for (const std::wstring& key : {filterKey, pageKey}) {
    EXPECT_EQ(ReadString(key + L"\\InprocServer32", nullptr), path);
    EXPECT_EQ(ReadString(key + L"\\InprocServer32", L"ThreadingModel"), L"Both");
  }

  ASSERT_EQ(DllUnregisterServer(), S_OK);
  // The class key itself must be gone, which covers the InprocServer32 key beneath it.
  EXPECT_FALSE(KeyExists(filterKey));
  EXPECT_FALSE(KeyExists(pageKey));
}

}  // namespace
