// What a client compiled elsewhere relies on, byte for byte: the identifiers' values and the
// slot of every method in the tables the filter hands out. The slots are called raw, through
// the table, as a client built from another declaration of the interfaces would call them.
#include "filter/framerate_converter.h"
#include "tests/support/filter_inspector.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(REFGUID guid) {
  WCHAR sz[40] = {};
  StringFromGUID2(guid, sz, 40);
  return std::string(sz, sz + 38);
}

TEST(PublicIdentifiers, HoldTheirPublishedValues) {
  const struct {
    const char* name;
    const GUID& guid;
    const char* text;
  } cases[] = {
      {"IID_IZMFramerateConverter", IID_IZMFramerateConverter,
       "{ACDD91B1-B9B0-494A-A6EF-1A6EDC4E1585}"},
      {"IID_IZMFramerateConverter2", IID_IZMFramerateConverter2,
       "{A002B52E-3A64-46D9-ADA4-D147D7A36A48}"},
      {"IID_IZMFramerateConverter3", IID_IZMFramerateConverter3,
       "{9388CBF9-33E6-4D3A-B5EA-75923B12E997}"},
      {"IID_IZMFramerateConverter4", IID_IZMFramerateConverter4,
       "{AF80580C-0329-4FE7-AF8E-059F431A9265}"},
      {"IID_IZMFramerateConverter5", IID_IZMFramerateConverter5,
       "{46F32B74-105A-4152-8D73-51E87A45E868}"},
      {"IID_IZMFramerateConverter6", IID_IZMFramerateConverter6,
       "{F40D9C47-1155-457B-A072-EDC9ACD05423}"},
      {"IID_IZMFramerateConverter7", IID_IZMFramerateConverter7,
       "{924143CA-F0AB-42E4-9677-D8E70641E6D7}"},
      {"IID_IZMFillFrame", IID_IZMFillFrame, "{941E252A-7638-4010-A28F-73279C511E47}"},
      {"IID_IZMFramerateStatistics", IID_IZMFramerateStatistics,
       "{0DBD1637-5C9B-49B3-837A-DB6DDE091C07}"},
      {"CLSID_ZMFramerateConverter", CLSID_ZMFramerateConverter,
       "{EC826CE6-7BDD-448A-B0EA-E61542BF7722}"},
      {"CLSID_ZMConverterProp", CLSID_ZMConverterProp, "{D895212D-FBA9-4B8E-9DAD-9F887279B403}"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(c.guid), c.text) << c.name;
}

// Slot n of the table of the interface pointer p.
template <class Fn>
Fn Slot(void* p, int n) {
  return reinterpret_cast<Fn>((*static_cast<void***>(p))[n]);
}
typedef HRESULT(STDMETHODCALLTYPE* SetIntInt)(void*, int, int);
typedef HRESULT(STDMETHODCALLTYPE* GetIntInt)(void*, int*, int);
typedef HRESULT(STDMETHODCALLTYPE* SetFill)(void*, int, REFERENCE_TIME);
typedef ULONG(STDMETHODCALLTYPE* RefCount)(void*);

// A setting with a setter slot and a getter slot of one value type, read back by name too.
template <class T>
struct Setting {
  int nSet, nGet;
  T value;
  HRESULT (STDMETHODCALLTYPE IZMFramerateConverter7::*read)(T*);
};

template <class T>
void ExpectSlotsOf(void* p, IZMFramerateConverter7* named, const Setting<T>& c) {
  typedef HRESULT(STDMETHODCALLTYPE * SetValue)(void*, T);
  typedef HRESULT(STDMETHODCALLTYPE * GetValue)(void*, T*);
  SCOPED_TRACE(c.nSet);
  T value = T();
  EXPECT_EQ(Slot<SetValue>(p, c.nSet)(p, c.value), S_OK);
  EXPECT_EQ((named->*c.read)(&value), S_OK);
  EXPECT_EQ(value, c.value);
  value = T();
  EXPECT_EQ(Slot<GetValue>(p, c.nGet)(p, &value), S_OK);
  EXPECT_EQ(value, c.value);
}

class SlotOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HRESULT hr = E_FAIL;
    m_pUnknown = CFramerateConverter::CreateInstance(nullptr, &hr);
    ASSERT_NE(m_pUnknown, nullptr);
    m_pUnknown->NonDelegatingAddRef();
    m_pFilter = static_cast<CFramerateConverter*>(m_pUnknown);
  }
  void TearDown() override { m_pUnknown->NonDelegatingRelease(); }
  void* Query(REFIID riid) {
    void* p = nullptr;
    EXPECT_EQ(m_pUnknown->NonDelegatingQueryInterface(riid, &p), S_OK);
    return p;
  }

  CUnknown* m_pUnknown = nullptr;
  CFramerateConverter* m_pFilter = nullptr;
};

// Every settings IID gives a table whose slots 3 to 18 are the chain's methods in version order;
// each setter slot changes its own setting (read back by name) and each getter slot reads it.
TEST_F(SlotOrderTest, SettingsTablesHoldTheChainInVersionOrder) {
  for (const IID* iid :
       {&IID_IZMFramerateConverter, &IID_IZMFramerateConverter2, &IID_IZMFramerateConverter3,
        &IID_IZMFramerateConverter4, &IID_IZMFramerateConverter5, &IID_IZMFramerateConverter6,
        &IID_IZMFramerateConverter7}) {
    SCOPED_TRACE(Text(*iid));
    void* p = Query(*iid);
    ASSERT_NE(p, nullptr);
    IZMFramerateConverter7* named =
        static_cast<IZMFramerateConverter7*>(static_cast<IZMFramerateConverter*>(p));
    const Setting<float> floats[] = {
        {3, 4, 24.0f, &IZMFramerateConverter5::GetOutputFramerate},
        {7, 8, 50.0f, &IZMFramerateConverter5::GetInputFramerate},
    };
    for (const Setting<float>& c : floats) ExpectSlotsOf(p, named, c);
    const Setting<int> ints[] = {
        {9, 10, 77, &IZMFramerateConverter5::GetClientValue},
        {11, 12, 5, &IZMFramerateConverter5::GetAcceptP010},
        {13, 14, 9, &IZMFramerateConverter5::GetAcceptY210},
        {15, 16, 4, &IZMFramerateConverter6::GetAcceptDecoderFormats},
        {17, 18, ZMINTERPOLATE_Blend, &IZMFramerateConverter7::GetFrameInterpolation},
    };
    for (const Setting<int>& c : ints) ExpectSlotsOf(p, named, c);
    // The mode's two methods take a second int.
    int n = -1;
    EXPECT_EQ(Slot<SetIntInt>(p, 5)(p, ZMCOMBINE_Field, 0), S_OK);
    EXPECT_EQ(named->GetCombineMode(&n, 0), S_OK);
    EXPECT_EQ(n, ZMCOMBINE_Field);
    n = -1;
    EXPECT_EQ(Slot<GetIntInt>(p, 6)(p, &n, 0), S_OK);
    EXPECT_EQ(n, ZMCOMBINE_Field);
    // Slot 2 is Release: it gives back the reference of the query.
    Slot<RefCount>(p, 2)(p);
  }
}

// IZMFillFrame's only method follows IUnknown's three.
TEST_F(SlotOrderTest, FillFrameTableHoldsSetFillFrameAtSlotThree) {
  void* p = Query(IID_IZMFillFrame);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Slot<SetFill>(p, 3)(p, ZMFILL_Gaps | ZMFILL_EndOfStream, 4000000), S_OK);
  EXPECT_EQ(FilterInspector(m_pFilter).FillFlags(), ZMFILL_Gaps | ZMFILL_EndOfStream);
  EXPECT_EQ(FilterInspector(m_pFilter).FillTime(), 4000000);
  Slot<RefCount>(p, 2)(p);
}

}  // namespace
