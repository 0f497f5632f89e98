// Host build only: what the host's filter mapper holds after the module registers,
// read back through the host's record of registrations.
#include <gtest/gtest.h>

#include "baseclasses/module_entry.h"
#include "include/ZMFramerateConverter.h"
#include "platform/win32.h"

STDAPI DllRegisterServer();
STDAPI DllUnregisterServer();

namespace {

TEST(HostMapper, ListsOnlyTheFilterWithItsMeritPinsAndTypesUntilUnregistered) {
  // An entry left by an earlier registration would upset the count of exactly one below.
  ZmHostClearRegisteredFilters();
  ASSERT_EQ(DllRegisterServer(), S_OK);

  // A copy of the record, so f stays valid while the module is registered again further down.
  const std::vector<ZmRegisteredFilter> filters = ZmHostRegisteredFilters();
  // The module also serves a property page, which must not show up here. The assertion is fatal
  // because filters[0] is read next.
  ASSERT_EQ(filters.size(), 1u);
  const ZmRegisteredFilter& f = filters[0];
  EXPECT_EQ(f.clsid, CLSID_ZMFramerateConverter);
  EXPECT_EQ(f.category, CLSID_LegacyAmFilterCategory);
  EXPECT_EQ(f.name, L"Zelmar Frame Rate Converter");
  EXPECT_EQ(f.merit, 0x00400000u);
  ASSERT_EQ(f.pins.size(), 2u);
  const wchar_t* names[2] = {L"Input", L"Output"};
  // Flags are compared whole: 0 for the input pin means that no other pin flag may be set either,
  // and the output pin may carry the output flag alone.
  const DWORD flags[2] = {0, REG_PINFLAG_B_OUTPUT};
  for (size_t i = 0; i < 2; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(f.pins[i].name, names[i]);
    EXPECT_EQ(f.pins[i].flags, flags[i]);
    ASSERT_EQ(f.pins[i].mediaTypes.size(), 2u);
    EXPECT_EQ(f.pins[i].mediaTypes[0].majorType, MEDIATYPE_Video);
    EXPECT_EQ(f.pins[i].mediaTypes[0].subType, MEDIASUBTYPE_RGB32);
    EXPECT_EQ(f.pins[i].mediaTypes[1].majorType, MEDIATYPE_Video);
    EXPECT_EQ(f.pins[i].mediaTypes[1].subType, MEDIASUBTYPE_YUY2);
  }

  // Registering again replaces the entry rather than adding one.
  ASSERT_EQ(DllRegisterServer(), S_OK);
  EXPECT_EQ(ZmHostRegisteredFilters().size(), 1u);

  ASSERT_EQ(DllUnregisterServer(), S_OK);
  ZmRegisteredFilter left;
  // Only the failed lookup matters; left is there to receive a result and is not read.
  EXPECT_FALSE(ZmHostFindRegisteredFilter(CLSID_ZMFramerateConverter, nullptr, &left));
}

}  // namespace
