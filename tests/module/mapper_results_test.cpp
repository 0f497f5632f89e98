// Module registration against a filter mapper that answers with set results: the
// fake mapper stands in for CLSID_FilterMapper2 through a class object registered
// with COM in this process.
#include <gtest/gtest.h>

#include <string>

#include "baseclasses/class_factory.h"
#include "baseclasses/module_registration.h"
#include "baseclasses/registration.h"
#include "tests/module/fake_mappers.h"
#include "tests/module/registry_reader.h"
#include "tests/module/test_templates.h"
#include "tests/support/fake_class_factory.h"

namespace {

using fake_mappers::CFakeMapper2;
using registry_reader::KeyExists;
using registry_reader::ReadString;
using registry_reader::ServerKey;

class MapperResultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_EQ(CoRegisterClassObject(CLSID_FilterMapper2, &m_factory, CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &m_dwCookie),
              S_OK);
  }
  void TearDown() override {
    CoRevokeClassObject(m_dwCookie);
    for (int i = 0; i < g_cTemplates; i++) AMovieSetupUnregisterServer(*g_Templates[i].m_ClsID);
    CoUninitialize();
  }

  bool AllKeysThere() {
    for (int i = 0; i < g_cTemplates; i++) {
      if (!KeyExists(ServerKey(*g_Templates[i].m_ClsID))) return false;
    }
    return true;
  }

  CFakeMapper2 m_mapper;
  HRESULT m_hrCreate = S_OK;  // the factory's answer when it makes no mapper
  CFakeClassFactory m_factory{[this](IUnknown*, REFIID riid, void** ppv) {
    if (FAILED(m_hrCreate)) {
      *ppv = nullptr;
      return m_hrCreate;
    }
    return m_mapper.QueryInterface(riid, ppv);
  }};
  DWORD m_dwCookie = 0;
};

bool NoKeyThere() {
  for (int i = 0; i < g_cTemplates; i++) {
    if (KeyExists(ServerKey(*g_Templates[i].m_ClsID))) return false;
  }
  return true;
}

// A registration that the mapper refuses takes back what it wrote: the filter's entry and
// every template's keys.
TEST_F(MapperResultsTest, RegistrationThatTheMapperRefusesLeavesNothing) {
  m_mapper.hrRegister = E_ACCESSDENIED;
  EXPECT_EQ(AMovieDllRegisterServer2(TRUE), E_ACCESSDENIED);
  EXPECT_TRUE(NoKeyThere());
  // Only the filter template has setup data: its listing, then its removal.
  ASSERT_EQ(m_mapper.calls.size(), 3u);
  EXPECT_EQ(m_mapper.calls[1].what, "RegisterFilter");
  EXPECT_EQ(m_mapper.calls[2].what, "UnregisterFilter");
  EXPECT_EQ(m_mapper.calls[2].filter, test_templates::kClsidFilter);
}

// Unregistration removes the keys even when the mapper refuses, and reports the refusal.
TEST_F(MapperResultsTest, UnregistrationRemovesKeysWhenTheMapperFails) {
  ASSERT_EQ(AMovieDllRegisterServer2(TRUE), S_OK);
  ASSERT_TRUE(AllKeysThere());
  m_mapper.hrUnregister = E_ACCESSDENIED;
  EXPECT_EQ(AMovieDllRegisterServer2(FALSE), E_ACCESSDENIED);
  EXPECT_TRUE(NoKeyThere());
}

TEST_F(MapperResultsTest, UnregistrationOfUnlistedFilterRemovesKeys) {
  ASSERT_EQ(AMovieDllRegisterServer2(TRUE), S_OK);
  m_mapper.hrUnregister = static_cast<HRESULT>(0x80070002);
  EXPECT_EQ(AMovieDllRegisterServer2(FALSE), S_OK);
  for (int i = 0; i < g_cTemplates; i++)
    EXPECT_FALSE(KeyExists(ServerKey(*g_Templates[i].m_ClsID)));
  EXPECT_EQ(m_mapper.calls.back().what, "UnregisterFilter");
}

// A registration that fails while another registration of the same classes was in place (an
// earlier copy of the module, here the first two templates written from elsewhere) puts that
// one back as it was, subkeys and all, and removes only the keys it made itself.
TEST_F(MapperResultsTest, AFailedRegistrationPutsBackTheEarlierOne) {
  const struct {
    const char* name;
    HRESULT hrCreate;    // the mapper factories' answer
    HRESULT hrRegister;  // the mapper's answer to the listing
  } cases[] = {
      {"the mapper refuses the listing", S_OK, E_ACCESSDENIED},
      {"no mapper", E_OUTOFMEMORY, S_OK},
  };
  // The older mapper stands in too, so that "no mapper" has neither.
  DWORD dwOlderCookie = 0;
  ASSERT_EQ(CoRegisterClassObject(CLSID_FilterMapper, &m_factory, CLSCTX_INPROC_SERVER,
                                  REGCLS_MULTIPLEUSE, &dwOlderCookie),
            S_OK);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 2; i++) {
      const std::wstring key = ServerKey(*g_Templates[i].m_ClsID);
      ASSERT_EQ(AMovieSetupRegisterServer(*g_Templates[i].m_ClsID, L"Earlier", L"C:\\earlier\\x.ax",
                                          L"Apartment"),
                S_OK);
      HKEY hExtra = nullptr;
      ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, (key + L"\\Extra").c_str(), 0, nullptr, 0,
                                KEY_WRITE, nullptr, &hExtra, nullptr),
                ERROR_SUCCESS);
      RegCloseKey(hExtra);
    }
    m_hrCreate = c.hrCreate;
    m_mapper.hrRegister = c.hrRegister;
    EXPECT_TRUE(FAILED(AMovieDllRegisterServer2(TRUE)));
    for (int i = 0; i < g_cTemplates; i++) {
      const std::wstring key = ServerKey(*g_Templates[i].m_ClsID);
      SCOPED_TRACE(std::string(key.begin(), key.end()));
      if (i >= 2) {
        EXPECT_FALSE(KeyExists(key));
        continue;
      }
      EXPECT_EQ(ReadString(key, nullptr), L"Earlier");
      EXPECT_EQ(ReadString(key + L"\\InprocServer32", nullptr), L"C:\\earlier\\x.ax");
      EXPECT_EQ(ReadString(key + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
      EXPECT_TRUE(KeyExists(key + L"\\Extra"));
    }
  }
  CoRevokeClassObject(dwOlderCookie);
}

}  // namespace
