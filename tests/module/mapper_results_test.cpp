// Module registration against a filter mapper that answers with set results: the
// fake mapper stands in for CLSID_FilterMapper2 through a class object registered
// with COM in this process.
#include <gtest/gtest.h>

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
  CFakeClassFactory m_factory{
      [this](IUnknown*, REFIID riid, void** ppv) { return m_mapper.QueryInterface(riid, ppv); }};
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

}  // namespace
