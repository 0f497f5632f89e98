// The host's filter mapper: what a module's registration leaves behind.
#include "platform/win32.h"

#include <gtest/gtest.h>

namespace {

const CLSID kFilter = {
    0xEC826CE6, 0x7BDD, 0x448A, {0xB0, 0xEA, 0xE6, 0x15, 0x42, 0xBF, 0x77, 0x22}};

// Registrations are read back through the host's global functions and not through mapper_, so the
// list is cleared both before and after each test to keep entries from leaking into the next.
class FilterMapper : public ::testing::Test {
 protected:
  void SetUp() override {
    ZmHostClearRegisteredFilters();
    ASSERT_EQ(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IFilterMapper2, reinterpret_cast<void**>(&mapper_)),
              S_OK);
  }
  void TearDown() override {
    // TearDown runs even when the assertion in SetUp has failed, and then there may be no mapper
    // to release.
    if (mapper_) mapper_->Release();
    ZmHostClearRegisteredFilters();
  }

  IFilterMapper2* mapper_ = nullptr;
};

const REGPINTYPES kVideoTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_RGB32},
                                   {&MEDIATYPE_Video, &MEDIASUBTYPE_YUY2}};
// Writable arrays, because the pin structure takes its name as a pointer to non-const characters.
WCHAR kInput[] = L"Input";
WCHAR kOutput[] = L"Output";
const REGFILTERPINS kPins[] = {
    {kInput, FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 2, kVideoTypes},
    {kOutput, FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 2, kVideoTypes},
};

// Version 1 describes pins with REGFILTERPINS, which has separate BOOL fields. The result points
// at kPins without copying it, which is fine for as long as the program runs because kPins is
// static.
REGFILTER2 Version1(DWORD merit) {
  REGFILTER2 rf2 = {};
  rf2.dwVersion = 1;
  rf2.dwMerit = merit;
  rf2.cPins = 2;
  rf2.rgPins = kPins;
  return rf2;
}

TEST_F(FilterMapper, RecordsAVersion1RegistrationWithItsPinsAndTypes) {
  const REGFILTER2 rf2 = Version1(MERIT_UNLIKELY);
  ASSERT_EQ(mapper_->RegisterFilter(kFilter, L"Zelmar Frame Rate Converter", nullptr,
                                    &CLSID_LegacyAmFilterCategory, nullptr, &rf2),
            S_OK);
  ZmRegisteredFilter filter;
  // A null category finds the entry registered under CLSID_LegacyAmFilterCategory.
  ASSERT_TRUE(ZmHostFindRegisteredFilter(kFilter, nullptr, &filter));
  EXPECT_EQ(filter.name, L"Zelmar Frame Rate Converter");
  EXPECT_EQ(filter.merit, DWORD(MERIT_UNLIKELY));
  // No instance name was passed, so the filter's CLSID in text form takes its place.
  EXPECT_EQ(filter.instance, L"{EC826CE6-7BDD-448A-B0EA-E61542BF7722}");
  ASSERT_EQ(filter.pins.size(), 2u);
  EXPECT_EQ(filter.pins[0].name, L"Input");
  EXPECT_EQ(filter.pins[0].flags, 0u);
  EXPECT_EQ(filter.pins[1].name, L"Output");
  // The version 1 BOOL fields come back as flags: TRUE in the output field becomes
  // REG_PINFLAG_B_OUTPUT, and the input pin with all four FALSE gives 0.
  EXPECT_EQ(filter.pins[1].flags, DWORD(REG_PINFLAG_B_OUTPUT));
  ASSERT_EQ(filter.pins[1].mediaTypes.size(), 2u);
  EXPECT_TRUE(IsEqualGUID(filter.pins[1].mediaTypes[1].majorType, MEDIATYPE_Video));
  EXPECT_TRUE(IsEqualGUID(filter.pins[1].mediaTypes[1].subType, MEDIASUBTYPE_YUY2));
}

// Version 2 passes flags directly, along with an instance count. Registering with a null category
// and then finding the entry under CLSID_LegacyAmFilterCategory shows that this is the default.
TEST_F(FilterMapper, RecordsAVersion2Registration) {
  const REGFILTERPINS2 pins[] = {{REG_PINFLAG_B_OUTPUT, 1, 1, kVideoTypes, 0, nullptr, nullptr}};
  REGFILTER2 rf2 = {};
  rf2.dwVersion = 2;
  rf2.dwMerit = MERIT_NORMAL;
  rf2.cPins2 = 1;
  rf2.rgPins2 = pins;
  ASSERT_EQ(mapper_->RegisterFilter(kFilter, L"Name", nullptr, nullptr, nullptr, &rf2), S_OK);
  ZmRegisteredFilter filter;
  ASSERT_TRUE(ZmHostFindRegisteredFilter(kFilter, &CLSID_LegacyAmFilterCategory, &filter));
  ASSERT_EQ(filter.pins.size(), 1u);
  EXPECT_EQ(filter.pins[0].flags, DWORD(REG_PINFLAG_B_OUTPUT));
  EXPECT_EQ(filter.pins[0].instances, 1u);
}

// The name is not part of an entry's identity: the same CLSID with the same default category and
// instance overwrites, so the list stays at one.
TEST_F(FilterMapper, RegisteringAgainReplacesTheEntry) {
  REGFILTER2 rf2 = Version1(MERIT_UNLIKELY);
  mapper_->RegisterFilter(kFilter, L"Old", nullptr, nullptr, nullptr, &rf2);
  rf2.dwMerit = MERIT_NORMAL;
  mapper_->RegisterFilter(kFilter, L"New", nullptr, nullptr, nullptr, &rf2);
  ASSERT_EQ(ZmHostRegisteredFilters().size(), 1u);
  EXPECT_EQ(ZmHostRegisteredFilters()[0].name, L"New");
}

TEST_F(FilterMapper, UnregisteringRemovesTheEntryOnce) {
  const REGFILTER2 rf2 = Version1(MERIT_UNLIKELY);
  mapper_->RegisterFilter(kFilter, L"Name", nullptr, nullptr, nullptr, &rf2);
  EXPECT_EQ(mapper_->UnregisterFilter(&CLSID_LegacyAmFilterCategory, nullptr, kFilter), S_OK);
  EXPECT_FALSE(ZmHostFindRegisteredFilter(kFilter, nullptr, nullptr));
  // The entry is already gone, so the second attempt reports Win32 error 2, file not found,
  // wrapped as an HRESULT.
  EXPECT_EQ(mapper_->UnregisterFilter(nullptr, nullptr, kFilter), HRESULT(0x80070002));
}

TEST_F(FilterMapper, MalformedRegistrationsAreRefused) {
  REGFILTER2 rf2 = Version1(MERIT_UNLIKELY);
  rf2.dwVersion = 3;
  EXPECT_EQ(mapper_->RegisterFilter(kFilter, L"Name", nullptr, nullptr, nullptr, &rf2),
            E_INVALIDARG);
  EXPECT_EQ(mapper_->RegisterFilter(kFilter, L"Name", nullptr, nullptr, nullptr, nullptr),
            E_POINTER);
  // Neither refused call may leave a partial entry behind.
  EXPECT_TRUE(ZmHostRegisteredFilters().empty());
}

}  // namespace
