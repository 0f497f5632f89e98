// Registration of the test templates: the COM server keys, the filter mapper calls,
// and module registration with the system's registry and mapper.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "baseclasses/module_entry.h"
#include "baseclasses/module_registration.h"
#include "baseclasses/registration.h"
#include "baseclasses/registry_backup.h"
#include "tests/module/fake_mappers.h"
#include "tests/module/registry_reader.h"
#include "tests/module/test_templates.h"

namespace {

using namespace fake_mappers;
using namespace test_templates;
using registry_reader::KeyExists;
using registry_reader::ReadString;
using registry_reader::ServerKey;

// A failure code, since its high bit is set, so a plain FAILED() test would treat it as an error.
// The tests below expect registration and removal to turn it into S_OK.
const HRESULT kNotFound = static_cast<HRESULT>(0x80070002);

// The test filter's pins as every mapper must receive them.
void ExpectTestFilterPins(const std::vector<Pin>& pins) {
  // The four flags follow the member order of Pin: bRendered, bOutput, bZero, bMany. The first pin
  // is therefore rendered, an input, and allowed zero instances but not many. The types are
  // compared as vectors, so their order counts as well as their content.
  const Pin expected[2] = {
      {L"In",
       TRUE,
       FALSE,
       TRUE,
       FALSE,
       kClsidPlain,
       L"Out",
       {{MEDIATYPE_Video, MEDIASUBTYPE_RGB32},
        {MEDIATYPE_Video, MEDIASUBTYPE_YUY2},
        {MEDIATYPE_Video, MEDIASUBTYPE_RGB24}}},
      {L"Out", FALSE, TRUE, FALSE, TRUE, GUID_NULL, L"In", {{MEDIATYPE_Video, MEDIASUBTYPE_YUY2}}},
  };
  // Guards the indexing below. A fatal assertion returns only from this helper, so the calling
  // test still runs on after a wrong pin count.
  ASSERT_EQ(pins.size(), 2u);
  for (size_t i = 0; i < 2; i++) {
    SCOPED_TRACE(i);
    const Pin& a = pins[i];
    const Pin& e = expected[i];
    EXPECT_EQ(a.name, e.name);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. BOOL is an integer, so a flag passed as a nonzero value other than 1 would not
    // match TRUE.
    EXPECT_EQ((std::vector<BOOL>{a.bRendered, a.bOutput, a.bZero, a.bMany}),
              (std::vector<BOOL>{e.bRendered, e.bOutput, e.bZero, e.bMany}));
    EXPECT_EQ(a.connectsToFilter, e.connectsToFilter);
    EXPECT_EQ(a.connectsToPin, e.connectsToPin);
    EXPECT_EQ(a.types, e.types);
  }
}

// The mapper only records its calls, so this test touches no system registration and checks the
// order and arguments of the two calls.
TEST(RegisterFilter2, RemovesEarlierEntryThenListsFilterWithItsPins) {
  CFakeMapper2 mapper;
  ASSERT_EQ(AMovieSetupRegisterFilter2(&kFilterSetup, &mapper, TRUE), S_OK);
  ASSERT_EQ(mapper.calls.size(), 2u);
  EXPECT_EQ(mapper.calls[0].what, "UnregisterFilter");
  EXPECT_EQ(mapper.calls[0].filter, kClsidFilter);
  EXPECT_TRUE(mapper.calls[0].bDefaults);
  const Call& reg = mapper.calls[1];
  EXPECT_EQ(reg.what, "RegisterFilter");
  EXPECT_EQ(reg.filter, kClsidFilter);
  EXPECT_EQ(reg.name, L"Test Filter");
  EXPECT_TRUE(reg.bDefaults);
  EXPECT_EQ(reg.dwVersion, 1u);
  EXPECT_EQ(reg.dwMerit, 0x00200000u);
  ExpectTestFilterPins(reg.pins);
  // The count starts at 1 and the mapper lives on the stack, so ending at 1 shows that each
  // reference the function took was given back.
  EXPECT_EQ(mapper.m_cRef, 1u);
}

// One row is one call of AMovieSetupRegisterFilter2: the two hr inputs are what the fake mapper
// answers, and hrExpected is what must come back to the caller.
struct MapperResultCase {
  const char* name;
  BOOL bRegister;
  HRESULT hrUnregister;
  HRESULT hrRegister;
  HRESULT hrExpected;
};

// When registering, the result of the earlier removal does not matter: E_FAIL there still gives
// S_OK. The listing's own failure is passed on, except for kNotFound. When removing, kNotFound
// counts as done and other failures are passed on. hrRegister has no effect in the removal rows,
// as no listing is made.
const MapperResultCase kMapperResultCases[] = {
    {"first registration", TRUE, kNotFound, S_OK, S_OK},
    {"removal fails, listing succeeds", TRUE, E_FAIL, S_OK, S_OK},
    {"listing answers not found", TRUE, S_OK, kNotFound, S_OK},
    {"listing fails", TRUE, S_OK, E_ACCESSDENIED, E_ACCESSDENIED},
    {"removal", FALSE, S_OK, S_OK, S_OK},
    {"removal of an unlisted filter", FALSE, kNotFound, S_OK, S_OK},
    {"removal fails", FALSE, E_ACCESSDENIED, S_OK, E_ACCESSDENIED},
};

TEST(RegisterFilter2, AnswersEachMapperResult) {
  for (const MapperResultCase& c : kMapperResultCases) {
    SCOPED_TRACE(c.name);
    CFakeMapper2 mapper;
    mapper.hrUnregister = c.hrUnregister;
    mapper.hrRegister = c.hrRegister;
    EXPECT_EQ(AMovieSetupRegisterFilter2(&kFilterSetup, &mapper, c.bRegister), c.hrExpected);
    // Registering makes both calls even when the removal fails, as in the E_FAIL row; removing
    // stops after its single call.
    EXPECT_EQ(mapper.calls.size(), c.bRegister ? 2u : 1u);
  }
}

// This mapper takes a filter in pieces, where IFilterMapper2 takes it in one call. The test puts
// the pieces together again so that the same pin check serves both mappers.
TEST(RegisterFilter, OlderMapperGetsFilterThenEachPinWithItsTypes) {
  CFakeMapper mapper;
  ASSERT_EQ(AMovieSetupRegisterFilter(&kFilterSetup, &mapper, TRUE), S_OK);
  std::vector<std::string> order;
  std::vector<Pin> pins;
  for (const Call& call : mapper.calls) {
    order.push_back(call.what);
    EXPECT_EQ(call.filter, kClsidFilter);
    if (call.what == "RegisterPin") pins.push_back(call.pins[0]);
    if (call.what == "RegisterPinType") {
      ASSERT_FALSE(pins.empty());
      // A type call names its pin, and it must name the pin registered last. That lets the type be
      // appended to the newest entry, and keeps back() valid only because of the assertion above.
      EXPECT_EQ(call.name, pins.back().name);
      pins.back().types.push_back(call.pins[0].types[0]);
    }
  }
  // Eight calls: removal, filter, the first pin with its three types, then the second pin with its
  // one type. A pin has to come before its types.
  EXPECT_EQ(order, (std::vector<std::string>{"UnregisterFilter", "RegisterFilter", "RegisterPin",
                                             "RegisterPinType", "RegisterPinType",
                                             "RegisterPinType", "RegisterPin", "RegisterPinType"}));
  EXPECT_EQ(mapper.calls[1].name, L"Test Filter");
  EXPECT_EQ(mapper.calls[1].dwMerit, 0x00200000u);
  ExpectTestFilterPins(pins);
}

TEST(RegisterFilter, OlderMapperStopsAtFirstFailure) {
  CFakeMapper mapper;
  // The index counts from 0 in calls: 0 is the removal, 1 the filter, 2 the first pin and 3 its
  // first type.
  mapper.nFailingCall = 3;  // the first pin's first type
  EXPECT_EQ(AMovieSetupRegisterFilter(&kFilterSetup, &mapper, TRUE), E_FAIL);
  // Four calls mean that nothing follows the failing one: no further types, no second pin and no
  // removal to undo the partial listing.
  EXPECT_EQ(mapper.calls.size(), 4u);

  CFakeMapper unlisted;
  unlisted.hrUnregister = kNotFound;
  EXPECT_EQ(AMovieSetupRegisterFilter(&kFilterSetup, &unlisted, FALSE), S_OK);
  EXPECT_EQ(unlisted.calls.size(), 1u);
}

TEST(RegisterServer, WritesClassKeyAndInprocServerValues) {
  // The threading model argument is left out here, and the value read back below shows that its
  // default is "Both".
  ASSERT_EQ(AMovieSetupRegisterServer(kClsidUnknown, L"Unlisted", L"C:\\dir\\x.ax"), S_OK);
  const std::wstring key = ServerKey(kClsidUnknown);
  EXPECT_EQ(key, L"CLSID\\{5A1C00FF-1111-4222-8333-0000000000FF}");
  EXPECT_EQ(ReadString(key, nullptr), L"Unlisted");
  EXPECT_EQ(ReadString(key + L"\\InprocServer32", nullptr), L"C:\\dir\\x.ax");
  EXPECT_EQ(ReadString(key + L"\\InprocServer32", L"ThreadingModel"), L"Both");

  // Removal takes subkeys of any depth with it, and a second removal finds nothing to do.
  HKEY hDeep = nullptr;
  // RegCreateKeyExW creates the missing levels on the way, so this one call adds both Extra and
  // Deeper. RegDeleteKeyW refuses a key that has subkeys, so removal has to work from the deepest
  // level up.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, (key + L"\\Extra\\Deeper").c_str(), 0, nullptr, 0,
                            KEY_WRITE, nullptr, &hDeep, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(hDeep);
  EXPECT_EQ(AMovieSetupUnregisterServer(kClsidUnknown), S_OK);
  EXPECT_FALSE(KeyExists(key));
  EXPECT_EQ(AMovieSetupUnregisterServer(kClsidUnknown), S_OK);
}

TEST(DllRegisterServer2, RegistersEveryTemplateThenLeavesNoKeyBehind) {
  WCHAR szModule[MAX_PATH];
  // The path comes from g_hInst, the module that holds the templates, and it is what each
  // InprocServer32 value must contain.
  ASSERT_GT(GetModuleFileNameW(g_hInst, szModule, MAX_PATH), 0u);
  const std::wstring path(szModule);

  ASSERT_EQ(AMovieDllRegisterServer2(TRUE), S_OK);
  for (int i = 0; i < g_cTemplates; i++) {
    const std::wstring key = ServerKey(*g_Templates[i].m_ClsID);
    // The key is plain ASCII, "CLSID\" and a GUID in braces, so narrowing it character by
    // character loses nothing.
    SCOPED_TRACE(std::string(key.begin(), key.end()));
    EXPECT_EQ(ReadString(key, nullptr), g_Templates[i].m_Name);
    EXPECT_EQ(ReadString(key + L"\\InprocServer32", nullptr), path);
    EXPECT_EQ(ReadString(key + L"\\InprocServer32", L"ThreadingModel"), L"Both");
  }

  ASSERT_EQ(AMovieDllRegisterServer2(FALSE), S_OK);
  for (int i = 0; i < g_cTemplates; i++)
    EXPECT_FALSE(KeyExists(ServerKey(*g_Templates[i].m_ClsID)));
  // Nothing left to remove is no error.
  EXPECT_EQ(AMovieDllRegisterServer2(FALSE), S_OK);
}

// A registry key kept as it was and put back: values of every type, subkeys of any depth, and a
// key that was not there.
TEST(RegistryKeyBackup, PutsBackValuesAndSubkeysAndRemovesWhatWasNotThere) {
  const std::wstring key = ServerKey(kClsidUnknown);
  ASSERT_EQ(AMovieSetupRegisterServer(kClsidUnknown, L"Earlier", L"C:\\earlier\\x.ax"), S_OK);
  HKEY hDeep = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, (key + L"\\Extra\\Deeper").c_str(), 0, nullptr, 0,
                            KEY_WRITE, nullptr, &hDeep, nullptr),
            ERROR_SUCCESS);
  const DWORD dwMerit = 0x00600000;
  const BYTE binary[] = {0, 1, 2, 0xFF};
  ASSERT_EQ(RegSetValueExW(hDeep, L"Merit", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwMerit),
                           sizeof dwMerit),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(hDeep, L"Data", 0, REG_BINARY, binary, sizeof binary), ERROR_SUCCESS);
  RegCloseKey(hDeep);

  // Take has to run before the changes below, because Restore can only bring back what was there
  // at that moment.
  CRegistryKeyBackup backup;
  ASSERT_EQ(backup.Take(HKEY_CLASSES_ROOT, key), S_OK);
  CRegistryKeyBackup absent;
  // Taking a backup of a missing key succeeds and remembers its absence, so Restore later deletes
  // the key created in the meantime.
  ASSERT_EQ(absent.Take(HKEY_CLASSES_ROOT, ServerKey(kClsidPlain) + L"\\NotThere"), S_OK);
  // Overwritten, a subkey gone and one added.
  ASSERT_EQ(AMovieSetupRegisterServer(kClsidUnknown, L"Later", L"C:\\later\\y.ax", L"Apartment"),
            S_OK);
  // Deeper goes together with Extra, so Restore must recreate both levels and the two values, not
  // merely rewrite existing ones.
  ASSERT_EQ(DeleteKeyTree(HKEY_CLASSES_ROOT, (key + L"\\Extra").c_str()), ERROR_SUCCESS);
  HKEY hAdded = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, (key + L"\\Added").c_str(), 0, nullptr, 0, KEY_WRITE,
                            nullptr, &hAdded, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(hAdded);
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, (ServerKey(kClsidPlain) + L"\\NotThere").c_str(), 0,
                            nullptr, 0, KEY_WRITE, nullptr, &hAdded, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(hAdded);

  EXPECT_EQ(backup.Restore(), S_OK);
  EXPECT_EQ(absent.Restore(), S_OK);
  EXPECT_EQ(ReadString(key, nullptr), L"Earlier");
  EXPECT_EQ(ReadString(key + L"\\InprocServer32", nullptr), L"C:\\earlier\\x.ax");
  EXPECT_EQ(ReadString(key + L"\\InprocServer32", L"ThreadingModel"), L"Both");
  // Restoring is more than writing the old values over the new: a subkey added after Take must
  // disappear too.
  EXPECT_FALSE(KeyExists(key + L"\\Added"));
  EXPECT_FALSE(KeyExists(ServerKey(kClsidPlain) + L"\\NotThere"));
  HKEY hRead = nullptr;
  ASSERT_EQ(
      RegOpenKeyExW(HKEY_CLASSES_ROOT, (key + L"\\Extra\\Deeper").c_str(), 0, KEY_READ, &hRead),
      ERROR_SUCCESS);
  DWORD dwType = 0;
  DWORD dwRead = 0;
  // The size is read as the buffer's capacity and overwritten with the byte count found, so it is
  // set again before the next query.
  DWORD cb = sizeof dwRead;
  EXPECT_EQ(
      RegQueryValueExW(hRead, L"Merit", nullptr, &dwType, reinterpret_cast<BYTE*>(&dwRead), &cb),
      ERROR_SUCCESS);
  EXPECT_EQ(dwType, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(dwRead, dwMerit);
  // Larger than the four bytes stored, so a value restored with extra bytes, up to eight in all,
  // would show as a longer vector rather than fail the query.
  BYTE readBinary[8] = {};
  cb = sizeof readBinary;
  EXPECT_EQ(RegQueryValueExW(hRead, L"Data", nullptr, &dwType, readBinary, &cb), ERROR_SUCCESS);
  EXPECT_EQ(dwType, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(std::vector<BYTE>(readBinary, readBinary + cb),
            std::vector<BYTE>(binary, binary + sizeof binary));
  RegCloseKey(hRead);
  EXPECT_EQ(AMovieSetupUnregisterServer(kClsidUnknown), S_OK);
}

}  // namespace
