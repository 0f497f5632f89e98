// The filter's settings interfaces, fill-frame request, page list and persisted settings.
#include "filter/framerate_converter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/control/scripted_stream.h"
#include "tests/formats/media_type_builder.h"
#include "tests/support/fake_pins.h"
#include "tests/support/filter_inspector.h"

namespace {

// NaN fails every ordered comparison, so a range test written as "refuse if the rate is 0 or less"
// would let it through. The tests give it to setters and streams for that reason.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

// Compares exact bits, so that a stored rate must be the same float and not merely one that prints
// alike.
uint32_t Bits(float f) {
  uint32_t n;
  std::memcpy(&n, &f, sizeof n);
  return n;
}

// A new filter, held through its non-delegating unknown.
class FilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HRESULT hr = E_FAIL;
    m_pUnknown = CFramerateConverter::CreateInstance(nullptr, &hr);
    ASSERT_NE(m_pUnknown, nullptr);
    ASSERT_EQ(hr, S_OK);
    // The new filter has a count of 0; this reference keeps it alive until TearDown. m_pFilter
    // below is the same object and holds no reference of its own.
    m_pUnknown->NonDelegatingAddRef();
    m_pFilter = static_cast<CFramerateConverter*>(m_pUnknown);
    ASSERT_EQ(Query(IID_IZMFramerateConverter6, &m_pSettings), S_OK);
    ASSERT_EQ(Query(IID_IPersistStream, &m_pPersist), S_OK);
  }
  void TearDown() override {
    // The interface pointers go first, because the last release destroys the filter they point
    // into. The null checks matter when SetUp stopped early, since TearDown runs even then.
    if (m_pSettings) m_pSettings->Release();
    if (m_pPersist) m_pPersist->Release();
    if (m_pUnknown) m_pUnknown->NonDelegatingRelease();
  }
  template <class T>
  HRESULT Query(REFIID riid, T** pp) {
    // Asks the filter itself, and the caller must release what it gets. The type of pp has to fit
    // riid, as the cast removes any check by the compiler.
    return m_pUnknown->NonDelegatingQueryInterface(riid, reinterpret_cast<void**>(pp));
  }
  float Rate() {
    // Starts from a value the setter refuses, so a getter that wrote nothing would be noticed.
    float f = -1.0f;
    EXPECT_EQ(m_pSettings->GetOutputFramerate(&f), S_OK);
    return f;
  }
  int Mode() {
    int n = -1;
    EXPECT_EQ(m_pSettings->GetCombineMode(&n, 0), S_OK);
    return n;
  }
  // Has a side effect by default: saving with TRUE clears the filter's dirty flag. Tests that look
  // at the flag afterwards pass FALSE to leave it alone.
  std::vector<BYTE> Saved(BOOL fClearDirty = TRUE) {
    CScriptedStream stream;
    EXPECT_EQ(m_pPersist->Save(&stream, fClearDirty), S_OK);
    return stream.m_Data;
  }

  CUnknown* m_pUnknown = nullptr;
  CFramerateConverter* m_pFilter = nullptr;
  IZMFramerateConverter6* m_pSettings = nullptr;
  IPersistStream* m_pPersist = nullptr;
};

TEST_F(FilterTest, NewFilterSettings) {
  EXPECT_EQ(Rate(), 15.0f);
  EXPECT_EQ(Mode(), 1);
  float fInput = -1.0f;
  EXPECT_EQ(m_pSettings->GetInputFramerate(&fInput), S_OK);
  EXPECT_EQ(fInput, 0.0f);
  int nValue = 5;
  EXPECT_EQ(m_pSettings->GetClientValue(&nValue), E_INVALIDARG);
  EXPECT_EQ(nValue, 5);
  BOOL bAccept = -1;
  EXPECT_EQ(m_pSettings->GetAcceptP010(&bAccept), S_OK);
  EXPECT_EQ(bAccept, 0);
  EXPECT_EQ(m_pSettings->GetAcceptY210(&bAccept), S_OK);
  EXPECT_EQ(bAccept, 0);
  EXPECT_EQ(m_pSettings->GetAcceptDecoderFormats(&bAccept), S_OK);
  EXPECT_EQ(bAccept, 0);
  EXPECT_EQ(FilterInspector(m_pFilter).FillFlags(), 0);
  EXPECT_EQ(FilterInspector(m_pFilter).FillTime(), -1);
}

// The output rate is one the grid can run: above 0 and at most 10,000,000 (a frame of at least
// 100 ns), the rule Load applies too.
TEST_F(FilterTest, OutputFramerateTakesEveryRunnableRate) {
  // The third column is the rate held afterwards; a refused rate leaves the 15 set before each
  // case. At 10,000,000 a frame lasts exactly one unit of 100 ns. A float still holds whole
  // numbers exactly at this size, so 10,000,001 is a true test of the first whole rate above the
  // limit.
  const struct {
    float fRate;
    HRESULT hr;
    float fStored;
  } cases[] = {
      {0.0f, E_INVALIDARG, 15.0f},
      {-25.0f, E_INVALIDARG, 15.0f},
      {kNaN, E_INVALIDARG, 15.0f},
      {-kInfinity, E_INVALIDARG, 15.0f},
      {25.0f, S_OK, 25.0f},
      {29.97f, S_OK, 29.97f},
      {0.001f, S_OK, 0.001f},
      {10000000.0f, S_OK, 10000000.0f},
      {10000001.0f, E_INVALIDARG, 15.0f},
      {20000000.0f, E_INVALIDARG, 15.0f},
      {kInfinity, E_INVALIDARG, 15.0f},
  };
  for (const auto& c : cases) {
    // Puts back the same starting value, so that no case depends on the one before.
    ASSERT_EQ(m_pSettings->SetOutputFramerate(15.0f), S_OK);
    EXPECT_EQ(m_pSettings->SetOutputFramerate(c.fRate), c.hr) << c.fRate;
    EXPECT_EQ(Bits(Rate()), Bits(c.fStored)) << c.fRate;
  }
}

TEST_F(FilterTest, CombineModeIsFieldOrProgressive) {
  // The second argument has no influence on the result: 12345 is accepted along with a valid mode.
  // Refused modes leave Progressive, which is set before each case.
  const struct {
    int nMode;
    int nSecond;
    HRESULT hr;
    int nStored;
  } cases[] = {
      {ZMCOMBINE_Field, 12345, S_OK, ZMCOMBINE_Field},
      {ZMCOMBINE_Progressive, 0, S_OK, ZMCOMBINE_Progressive},
      {2, 0, E_INVALIDARG, ZMCOMBINE_Progressive},
      {-1, 0, E_INVALIDARG, ZMCOMBINE_Progressive},
      {std::numeric_limits<int>::min(), 0, E_INVALIDARG, ZMCOMBINE_Progressive},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(m_pSettings->SetCombineMode(ZMCOMBINE_Progressive, 0), S_OK);
    EXPECT_EQ(m_pSettings->SetCombineMode(c.nMode, c.nSecond), c.hr) << c.nMode;
    EXPECT_EQ(Mode(), c.nStored) << c.nMode;
  }
}

TEST_F(FilterTest, NullResultPointers) {
  EXPECT_EQ(m_pSettings->GetOutputFramerate(nullptr), E_POINTER);
  EXPECT_EQ(m_pSettings->GetCombineMode(nullptr, 0), E_POINTER);
  // The refusal codes differ between the methods: the input rate and the client value answer
  // E_INVALIDARG, the others E_POINTER. Callers may depend on either, so each is fixed here.
  EXPECT_EQ(m_pSettings->GetInputFramerate(nullptr), E_INVALIDARG);
  // A value has to be set first. Without one the getter answers E_INVALIDARG anyway, and the null
  // pointer would not be what is tested.
  ASSERT_EQ(m_pSettings->SetClientValue(3), S_OK);
  EXPECT_EQ(m_pSettings->GetClientValue(nullptr), E_INVALIDARG);
  EXPECT_EQ(m_pSettings->GetAcceptP010(nullptr), E_POINTER);
  EXPECT_EQ(m_pSettings->GetAcceptY210(nullptr), E_POINTER);
  EXPECT_EQ(m_pSettings->GetAcceptDecoderFormats(nullptr), E_POINTER);
  EXPECT_EQ(m_pFilter->GetPages(nullptr), E_POINTER);
}

TEST_F(FilterTest, InputFramerateOverridesTheFormatsRateForGood) {
  // The input pin takes 25 from the format of its connection.
  TestMediaType mt(MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, TestMediaType::FullSize(FORMAT_VideoInfo));
  mt.Picture(16, 16, 32).FrameTime(400000);
  FakeUpstreamPin upstream;
  IPin* pInput = nullptr;
  ASSERT_EQ(m_pFilter->FindPin(L"Input", &pInput), S_OK);
  ASSERT_EQ(pInput->ReceiveConnection(&upstream, mt.get()), S_OK);
  float fRate = -1.0f;
  ASSERT_EQ(m_pSettings->GetInputFramerate(&fRate), S_OK);
  EXPECT_EQ(fRate, 25.0f);
  EXPECT_EQ(m_pSettings->SetInputFramerate(29.97f), S_OK);
  ASSERT_EQ(m_pSettings->GetInputFramerate(&fRate), S_OK);
  EXPECT_EQ(fRate, 29.97f);
  for (float fRefused : {0.0f, -1.0f, kNaN}) {
    EXPECT_EQ(m_pSettings->SetInputFramerate(fRefused), E_INVALIDARG) << fRefused;
  }
  ASSERT_EQ(m_pSettings->GetInputFramerate(&fRate), S_OK);
  EXPECT_EQ(fRate, 29.97f);
  EXPECT_EQ(m_pSettings->SetInputFramerate(50.0f), S_OK);
  EXPECT_EQ(FilterInspector(m_pFilter).InputFpsOverride(), 50.0f);
  pInput->Disconnect();
  pInput->Release();
}

TEST_F(FilterTest, ClientValueIsKeptOnceSet) {
  int nValue = 5;
  // 0 is a proper client value, so the filter has to remember that a value was set apart from the
  // value itself.
  EXPECT_EQ(m_pSettings->SetClientValue(0), S_OK);
  EXPECT_EQ(m_pSettings->GetClientValue(&nValue), S_OK);
  EXPECT_EQ(nValue, 0);
  EXPECT_EQ(m_pSettings->SetClientValue(-7), S_OK);
  EXPECT_EQ(m_pSettings->GetClientValue(&nValue), S_OK);
  EXPECT_EQ(nValue, -7);
}

TEST_F(FilterTest, FormatSwitchesKeepTheirValue) {
  BOOL bAccept = 0;
  EXPECT_EQ(m_pSettings->SetAcceptP010(7), S_OK);
  EXPECT_EQ(m_pSettings->GetAcceptP010(&bAccept), S_OK);
  // The switch returns the number it was given and does not turn it into TRUE.
  EXPECT_EQ(bAccept, 7);
  EXPECT_EQ(m_pSettings->SetAcceptY210(-1), S_OK);
  EXPECT_EQ(m_pSettings->GetAcceptY210(&bAccept), S_OK);
  EXPECT_EQ(bAccept, -1);
  // The decoder formats' switch is not part of the saved settings.
  const std::vector<BYTE> before = Saved();
  EXPECT_EQ(m_pSettings->SetAcceptDecoderFormats(3), S_OK);
  EXPECT_EQ(m_pSettings->GetAcceptDecoderFormats(&bAccept), S_OK);
  EXPECT_EQ(bAccept, 3);
  // The saved bytes are equal although the switch changed, so a filter loaded from them does not
  // learn of it.
  EXPECT_EQ(Saved(), before);
}

TEST_F(FilterTest, FillFrameStoresFlagsAndTimeUnchecked) {
  IZMFillFrame* pFill = nullptr;
  ASSERT_EQ(Query(IID_IZMFillFrame, &pFill), S_OK);
  EXPECT_EQ(pFill->SetFillFrame(-1, -5), S_OK);
  EXPECT_EQ(FilterInspector(m_pFilter).FillFlags(), -1);
  EXPECT_EQ(FilterInspector(m_pFilter).FillTime(), -5);
  EXPECT_EQ(pFill->SetFillFrame(ZMFILL_Gaps | ZMFILL_EndOfStream, 4000000), S_OK);
  EXPECT_EQ(FilterInspector(m_pFilter).FillFlags(), 3);
  EXPECT_EQ(FilterInspector(m_pFilter).FillTime(), 4000000);
  pFill->Release();
}

TEST_F(FilterTest, GetPagesNamesThePropertyPage) {
  // Starts empty, so the count and the array checked below must come from the filter.
  CAUUID pages = {0, nullptr};
  ASSERT_EQ(m_pFilter->GetPages(&pages), S_OK);
  ASSERT_EQ(pages.cElems, 1u);
  ASSERT_NE(pages.pElems, nullptr);
  EXPECT_EQ(pages.pElems[0], CLSID_ZMConverterProp);
  // The filter allocates the array and the caller frees it, as ISpecifyPropertyPages demands.
  CoTaskMemFree(pages.pElems);
}

TEST_F(FilterTest, EverySettingsVersionIsTheSameNewestInterface) {
  const IID* versions[] = {&IID_IZMFramerateConverter,  &IID_IZMFramerateConverter2,
                           &IID_IZMFramerateConverter3, &IID_IZMFramerateConverter4,
                           &IID_IZMFramerateConverter5, &IID_IZMFramerateConverter6};
  for (const IID* pIid : versions) {
    IZMFramerateConverter* pVersion = nullptr;
    ASSERT_EQ(Query(*pIid, &pVersion), S_OK);
    // Equal addresses show that the versions form one chain of inheritance behind a single
    // pointer. A second base for one of them would give that version another address.
    EXPECT_EQ(static_cast<void*>(pVersion), static_cast<void*>(m_pSettings));
    pVersion->Release();
  }
  IZMFramerateConverter* pOldest = nullptr;
  ASSERT_EQ(Query(IID_IZMFramerateConverter, &pOldest), S_OK);
  ASSERT_EQ(m_pSettings->SetAcceptY210(9), S_OK);
  BOOL bAccept = 0;
  // The downcast without a query is valid because the oldest interface's pointer is also the
  // newest one's.
  EXPECT_EQ(static_cast<IZMFramerateConverter5*>(pOldest)->GetAcceptY210(&bAccept), S_OK);
  EXPECT_EQ(bAccept, 9);
  pOldest->Release();
}

// Persisted settings.

std::vector<BYTE> StreamBytes(const char* field, float fRate, uint32_t nMode) {
  // A field of 12 characters takes 24 bytes in UTF-16; with 4 for the rate and 4 for the mode the
  // stream has 32.
  std::vector<BYTE> bytes;
  AppendUtf16Le(bytes, field);
  AppendFloat(bytes, fRate);
  AppendLittleEndian32(bytes, nMode);
  return bytes;
}

TEST_F(FilterTest, SaveOfANewFilterIsByteExact) {
  // Eleven digits "0" and a space as UTF-16, low byte first, fill 24 bytes. Then come 15.0f, which
  // is 0x41700000 and so is stored as 00 00 70 41, and the mode 1 in four bytes. A change to any
  // of these bytes changes the saved format.
  const std::vector<BYTE> expected = {0x30, 0,    0x30, 0,    0x30, 0, 0x30, 0, 0x30, 0, 0x30, 0,
                                      0x30, 0,    0x30, 0,    0x30, 0, 0x30, 0, 0x30, 0, 0x20, 0,
                                      0x00, 0x00, 0x70, 0x41, 0x01, 0, 0,    0};
  EXPECT_EQ(Saved(), expected);
  ULARGE_INTEGER size;
  size.QuadPart = 0;
  EXPECT_EQ(m_pPersist->GetSizeMax(&size), S_OK);
  // 24 bytes of version field and 8 of settings.
  EXPECT_EQ(size.QuadPart, 32u);
  CLSID clsid = {};
  EXPECT_EQ(m_pPersist->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_ZMFramerateConverter);
}

// A saved setting that changes marks the filter dirty, so that an application that saves only a
// dirty filter keeps the change; a refused change and the settings that are not saved do not.
TEST_F(FilterTest, ChangedSavedSettingsMakeTheFilterDirtyUntilASaveClearsIt) {
  const struct {
    const char* name;
    std::function<HRESULT(IZMFramerateConverter5*)> change;
    HRESULT hr;
    HRESULT hrDirty;
  } cases[] = {
      {"output rate", [](IZMFramerateConverter5* p) { return p->SetOutputFramerate(25.0f); }, S_OK,
       S_OK},
      {"mode", [](IZMFramerateConverter5* p) { return p->SetCombineMode(ZMCOMBINE_Field, 0); },
       S_OK, S_OK},
      {"refused rate", [](IZMFramerateConverter5* p) { return p->SetOutputFramerate(0.0f); },
       E_INVALIDARG, S_FALSE},
      {"refused mode", [](IZMFramerateConverter5* p) { return p->SetCombineMode(2, 0); },
       E_INVALIDARG, S_FALSE},
      {"input rate", [](IZMFramerateConverter5* p) { return p->SetInputFramerate(25.0f); }, S_OK,
       S_FALSE},
      {"P010", [](IZMFramerateConverter5* p) { return p->SetAcceptP010(TRUE); }, S_OK, S_FALSE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Saved(TRUE);
    ASSERT_EQ(m_pPersist->IsDirty(), S_FALSE);
    EXPECT_EQ(c.change(m_pSettings), c.hr);
    EXPECT_EQ(m_pPersist->IsDirty(), c.hrDirty);
    Saved(FALSE);
    EXPECT_EQ(m_pPersist->IsDirty(), c.hrDirty);
  }
  // A loaded filter holds what its stream holds: clean. A refused stream changes nothing.
  ASSERT_EQ(m_pSettings->SetOutputFramerate(50.0f), S_OK);
  CScriptedStream refused(StreamBytes("00000000000 ", 0.0f, 0));
  EXPECT_EQ(m_pPersist->Load(&refused), VFW_E_INVALID_FILE_FORMAT);
  EXPECT_EQ(m_pPersist->IsDirty(), S_OK);
  CScriptedStream stream(StreamBytes("00000000000 ", 50.0f, 0));
  ASSERT_EQ(m_pPersist->Load(&stream), S_OK);
  EXPECT_EQ(m_pPersist->IsDirty(), S_FALSE);
}

TEST_F(FilterTest, RoundTripThroughAStream) {
  ASSERT_EQ(m_pSettings->SetOutputFramerate(59.94f), S_OK);
  ASSERT_EQ(m_pSettings->SetCombineMode(ZMCOMBINE_Field, 0), S_OK);
  const std::vector<BYTE> saved = Saved();
  ASSERT_EQ(saved.size(), 32u);

  HRESULT hr = E_FAIL;
  CUnknown* pOther = CFramerateConverter::CreateInstance(nullptr, &hr);
  ASSERT_NE(pOther, nullptr);
  pOther->NonDelegatingAddRef();
  CFramerateConverter* pLoaded = static_cast<CFramerateConverter*>(pOther);
  CScriptedStream stream(saved);
  EXPECT_EQ(pLoaded->Load(&stream), S_OK);
  float fLoaded = 0.0f;
  ASSERT_EQ(pLoaded->GetOutputFramerate(&fLoaded), S_OK);
  EXPECT_EQ(Bits(fLoaded), 0x426FC28Fu);
  int nLoaded = -1;
  ASSERT_EQ(pLoaded->GetCombineMode(&nLoaded, 0), S_OK);
  EXPECT_EQ(nLoaded, 0);
  CScriptedStream again;
  EXPECT_EQ(pLoaded->Save(&again, TRUE), S_OK);
  EXPECT_EQ(again.m_Data, saved);
  pOther->NonDelegatingRelease();
}

// Whatever rate the setter takes, Save writes and Load of that stream into a new filter takes
// again, so a saved graph opens again.
TEST_F(FilterTest, EveryRateTheSetterTakesLoadsAgain) {
  for (float fRate :
       {std::numeric_limits<float>::denorm_min(), 0.001f, 29.97f, 9999999.0f, 10000000.0f}) {
    SCOPED_TRACE(fRate);
    ASSERT_EQ(m_pSettings->SetOutputFramerate(fRate), S_OK);
    HRESULT hr = E_FAIL;
    CUnknown* pOther = CFramerateConverter::CreateInstance(nullptr, &hr);
    ASSERT_NE(pOther, nullptr);
    pOther->NonDelegatingAddRef();
    CFramerateConverter* pLoaded = static_cast<CFramerateConverter*>(pOther);
    CScriptedStream stream(Saved());
    EXPECT_EQ(pLoaded->Load(&stream), S_OK);
    float fLoaded = 0.0f;
    ASSERT_EQ(pLoaded->GetOutputFramerate(&fLoaded), S_OK);
    EXPECT_EQ(Bits(fLoaded), Bits(fRate));
    pOther->NonDelegatingRelease();
  }
}

TEST_F(FilterTest, RoundTripThroughAMemoryStream) {
  ASSERT_EQ(m_pSettings->SetOutputFramerate(23.97f), S_OK);
  ASSERT_EQ(m_pSettings->SetCombineMode(ZMCOMBINE_Field, 0), S_OK);
  IStream* pStream = nullptr;
  // TRUE lets the stream free its memory with its last release.
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &pStream), S_OK);
  ASSERT_EQ(m_pPersist->Save(pStream, TRUE), S_OK);
  // Both settings are moved away from the saved ones, so that the load has something to restore.
  ASSERT_EQ(m_pSettings->SetOutputFramerate(15.0f), S_OK);
  ASSERT_EQ(m_pSettings->SetCombineMode(ZMCOMBINE_Progressive, 0), S_OK);
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  // Saving leaves the position behind the written bytes, and Load reads from wherever the stream
  // stands.
  ASSERT_EQ(pStream->Seek(zero, STREAM_SEEK_SET, nullptr), S_OK);
  EXPECT_EQ(m_pPersist->Load(pStream), S_OK);
  // The bits of 23.97f.
  EXPECT_EQ(Bits(Rate()), 0x41BFC28Fu);
  EXPECT_EQ(Mode(), 0);
  // At the end of the stream there is nothing more to load.
  EXPECT_EQ(m_pPersist->Load(pStream), VFW_E_INVALID_FILE_FORMAT);
  // The failed second load leaves the mode that the first one restored.
  EXPECT_EQ(Mode(), 0);
  pStream->Release();
}

// One stream to load and what the filter must report and hold afterwards. After a refused stream
// that is the old pair, 29.97 and 1.
struct FilterLoadCase {
  const char* name;
  std::vector<BYTE> bytes;
  HRESULT hr;
  float fRate;  // afterwards; the filter held 29.97 and 1 before
  int nMode;
};

TEST_F(FilterTest, LoadTakesOnlyWholeRunnableSettings) {
  // A version field with no digits at all: the space ends it at once, and the rate follows at
  // offset 2.
  std::vector<BYTE> fromOffsetTwo;
  AppendUtf16Le(fromOffsetTwo, " ");
  AppendFloat(fromOffsetTwo, 24.0f);
  AppendLittleEndian32(fromOffsetTwo, 0);
  // Takes the bytes by value, so cutting them leaves the caller's stream whole.
  auto truncated = [](std::vector<BYTE> bytes, size_t nSize) {
    bytes.resize(nSize);
    return bytes;
  };
  // The field fills bytes 0 to 23, the rate 24 to 27 and the mode 28 to 31. A cut at 22 therefore
  // loses the terminator, one at 24 leaves the field alone, and one at 28 leaves out just the
  // mode.
  const std::vector<BYTE> full = StreamBytes("00000000000 ", 25.0f, 0);
  // A space or a tab ends the field, and the versions 7 and -1 load like 0, while a letter is
  // refused. The rate has to pass the setter's rule and the mode has to be 0 or 1. Bytes after the
  // mode are ignored.
  const FilterLoadCase cases[] = {
      {"25 field", full, S_OK, 25.0f, 0},
      {"version 7", StreamBytes("00000000007 ", 50.0f, 1), S_OK, 50.0f, 1},
      {"version -1", StreamBytes("-0000000001 ", 24.0f, 0), S_OK, 24.0f, 0},
      {"tab", StreamBytes("00000000000\t", 24.0f, 0), S_OK, 24.0f, 0},
      {"starts with a space", fromOffsetTwo, S_OK, 24.0f, 0},
      {"letter", StreamBytes("000000000x0 ", 24.0f, 0), VFW_E_INVALID_FILE_FORMAT, 29.97f, 1},
      {"rate 0", StreamBytes("00000000000 ", 0.0f, 0), VFW_E_INVALID_FILE_FORMAT, 29.97f, 1},
      {"rate NaN", StreamBytes("00000000000 ", kNaN, 0), VFW_E_INVALID_FILE_FORMAT, 29.97f, 1},
      {"rate 20,000,000", StreamBytes("00000000000 ", 2e7f, 0), VFW_E_INVALID_FILE_FORMAT, 29.97f,
       1},
      {"mode 2", StreamBytes("00000000000 ", 25.0f, 2), VFW_E_INVALID_FILE_FORMAT, 29.97f, 1},
      // Streams that end inside the version field: the read of the field itself refuses.
      {"empty", {}, VFW_E_INVALID_FILE_FORMAT, 29.97f, 1},
      {"one byte", truncated(full, 1), VFW_E_INVALID_FILE_FORMAT, 29.97f, 1},
      {"six digits", truncated(full, 12), VFW_E_INVALID_FILE_FORMAT, 29.97f, 1},
      {"digits without a terminator", truncated(full, 22), VFW_E_INVALID_FILE_FORMAT, 29.97f, 1},
      {"half a terminator", truncated(full, 23), VFW_E_INVALID_FILE_FORMAT, 29.97f, 1},
      {"no data", truncated(full, 24), VFW_E_INVALID_FILE_FORMAT, 29.97f, 1},
      {"half a rate", truncated(full, 26), VFW_E_INVALID_FILE_FORMAT, 29.97f, 1},
      {"rate only", truncated(full, 28), VFW_E_INVALID_FILE_FORMAT, 29.97f, 1},
      {"half a mode", truncated(full, 30), VFW_E_INVALID_FILE_FORMAT, 29.97f, 1},
      {"trailing bytes",
       [&] {
         auto b = full;
         b.push_back(0xEE);
         return b;
       }(),
       S_OK, 25.0f, 0},
  };
  for (const FilterLoadCase& c : cases) {
    // The old values differ from those in the accepted streams in at least the rate, so a load
    // that stored nothing would show.
    ASSERT_EQ(m_pSettings->SetOutputFramerate(29.97f), S_OK);
    ASSERT_EQ(m_pSettings->SetCombineMode(ZMCOMBINE_Progressive, 0), S_OK);
    CScriptedStream stream(c.bytes);
    EXPECT_EQ(m_pPersist->Load(&stream), c.hr) << c.name;
    EXPECT_EQ(Bits(Rate()), Bits(c.fRate)) << c.name;
    EXPECT_EQ(Mode(), c.nMode) << c.name;
    // The position stays within the bytes that exist, also for the streams that end early.
    EXPECT_LE(stream.m_nPos, c.bytes.size()) << c.name;
  }
}

TEST_F(FilterTest, AFailingReadAnywhereKeepsBothSettings) {
  // Reads 0..11: the version field's code units; 12: the rate; 13: the mode.
  for (int nFailing : {0, 6, 11, 12, 13}) {
    ASSERT_EQ(m_pSettings->SetOutputFramerate(29.97f), S_OK);
    ASSERT_EQ(m_pSettings->SetCombineMode(ZMCOMBINE_Progressive, 0), S_OK);
    CScriptedStream stream(StreamBytes("00000000000 ", 25.0f, 0));
    // Makes the read with this index, counted from 0, fail with an error, unlike the truncated
    // streams above, which simply end.
    stream.m_nFailingRead = nFailing;
    EXPECT_EQ(m_pPersist->Load(&stream), STG_E_READFAULT) << nFailing;
    // Loading stops at the failing read: when read 12 fails, 13 have been made and the mode is not
    // asked for.
    EXPECT_EQ(stream.m_nReads, nFailing + 1) << nFailing;
    // With read 13 failing, the rate of 25 has already been read, yet the old one stays. Both
    // settings must be read before either is stored.
    EXPECT_EQ(Rate(), 29.97f) << nFailing;
    EXPECT_EQ(Mode(), 1) << nFailing;
  }
}

TEST_F(FilterTest, StreamMethodsRefuseANullStream) {
  EXPECT_EQ(m_pFilter->WriteToStream(nullptr), E_POINTER);
  EXPECT_EQ(m_pFilter->ReadFromStream(nullptr), E_POINTER);
  // Four bytes of rate and four of mode. The 24 bytes of the version field are not part of this
  // number, though GetSizeMax includes them.
  EXPECT_EQ(m_pFilter->SizeMax(), 8);
}

}  // namespace

// The frame interpolation: a setting of its own interface at the end of the chain, saved in a
// stream of its own version only while it is on.
class InterpolationSettingsTest : public FilterTest {
 protected:
  void SetUp() override {
    // The fixture's set-up has to come first, because Query needs the filter it creates.
    FilterTest::SetUp();
    ASSERT_EQ(Query(IID_IZMFramerateConverter7, &m_pInterpolation), S_OK);
  }
  void TearDown() override {
    // Released before the fixture's TearDown, which gives up the last reference to the filter.
    if (m_pInterpolation) m_pInterpolation->Release();
    FilterTest::TearDown();
  }
  int Interpolation() {
    int n = -1;
    EXPECT_EQ(m_pInterpolation->GetFrameInterpolation(&n), S_OK);
    return n;
  }
  IZMFramerateConverter7* m_pInterpolation = nullptr;
};

std::vector<BYTE> InterpolationStreamBytes(float fRate, uint32_t nMode, uint32_t nInterpolation) {
  // Version 1 is the same 32 bytes with another digit in the field, followed by four bytes of
  // interpolation, 36 in all.
  std::vector<BYTE> bytes = StreamBytes("00000000001 ", fRate, nMode);
  AppendLittleEndian32(bytes, nInterpolation);
  return bytes;
}

TEST_F(InterpolationSettingsTest, TakesNoneBlendOrMotionOnTheSameObject) {
  EXPECT_EQ(static_cast<void*>(m_pInterpolation), static_cast<void*>(m_pSettings));
  EXPECT_EQ(Interpolation(), ZMINTERPOLATE_None);
  // (value, result, value afterwards): refused values leave the setting as it was.
  const struct {
    int n;
    HRESULT hr;
    int after;
  } cases[] = {{ZMINTERPOLATE_Blend, S_OK, 1},
               {ZMINTERPOLATE_Motion, S_OK, 2},
               {3, E_INVALIDARG, 2},
               {-1, E_INVALIDARG, 2},
               {ZMINTERPOLATE_None, S_OK, 0}};
  // The cases build on each other, with no reset in between: 3 and -1 must leave the 2 that the
  // Motion case stored.
  for (const auto& c : cases) {
    EXPECT_EQ(m_pInterpolation->SetFrameInterpolation(c.n), c.hr) << c.n;
    EXPECT_EQ(Interpolation(), c.after) << c.n;
  }
  EXPECT_EQ(m_pInterpolation->GetFrameInterpolation(nullptr), E_POINTER);
  // Clears the flag that the changes above have set, so that it can show the effect of the next
  // one.
  Saved(TRUE);
  ASSERT_EQ(m_pInterpolation->SetFrameInterpolation(ZMINTERPOLATE_Motion), S_OK);
  EXPECT_EQ(m_pPersist->IsDirty(), S_OK);
}

TEST_F(InterpolationSettingsTest, SavesItsOwnVersionOnlyWhileOn) {
  ASSERT_EQ(m_pSettings->SetOutputFramerate(59.94f), S_OK);
  ASSERT_EQ(m_pInterpolation->SetFrameInterpolation(ZMINTERPOLATE_Motion), S_OK);
  // The 1 is the default mode, Progressive, and the 2 is Motion.
  EXPECT_EQ(Saved(), InterpolationStreamBytes(59.94f, 1, 2));
  ULARGE_INTEGER size;
  size.QuadPart = 0;
  EXPECT_EQ(m_pPersist->GetSizeMax(&size), S_OK);
  // The reported size follows the present setting: 36 while the interpolation is on, and 32 again
  // once it is off.
  EXPECT_EQ(size.QuadPart, 36u);
  // Off again: the 32-byte stream of version 0, byte for byte.
  ASSERT_EQ(m_pInterpolation->SetFrameInterpolation(ZMINTERPOLATE_None), S_OK);
  EXPECT_EQ(Saved(), StreamBytes("00000000000 ", 59.94f, 1));
  EXPECT_EQ(m_pPersist->GetSizeMax(&size), S_OK);
  EXPECT_EQ(size.QuadPart, 32u);
}

// A change made on another thread while Save writes: the stream holds the settings of one
// moment (its version fits its data, so it loads), and the filter stays dirty, since the change
// is not in the stream.
TEST_F(InterpolationSettingsTest, AChangeWhileSavingLeavesALoadableStreamAndADirtyFilter) {
  const struct {
    const char* name;
    int nBefore;
    int nMeanwhile;
    std::vector<BYTE> saved;
  } cases[] = {
      {"none, then blend", ZMINTERPOLATE_None, ZMINTERPOLATE_Blend,
       StreamBytes("00000000000 ", 15.0f, 1)},
      {"blend, then none", ZMINTERPOLATE_Blend, ZMINTERPOLATE_None,
       InterpolationStreamBytes(15.0f, 1, ZMINTERPOLATE_Blend)},
  };
  for (const auto& c : cases) {
    for (int nWrite : {0, 1}) {  // while the version field or the rate is written
      SCOPED_TRACE(testing::Message() << c.name << ", write " << nWrite);
      ASSERT_EQ(m_pInterpolation->SetFrameInterpolation(c.nBefore), S_OK);
      CScriptedStream stream;
      stream.m_OnWrite = [&](int n) {
        if (n == nWrite) {
          EXPECT_EQ(m_pInterpolation->SetFrameInterpolation(c.nMeanwhile), S_OK);
        }
      };
      ASSERT_EQ(m_pPersist->Save(&stream, TRUE), S_OK);
      EXPECT_EQ(stream.m_Data, c.saved);
      EXPECT_EQ(m_pPersist->IsDirty(), S_OK);
      CScriptedStream again(stream.m_Data);
      EXPECT_EQ(m_pPersist->Load(&again), S_OK);
      EXPECT_EQ(Interpolation(), c.nBefore);
    }
  }
}

TEST_F(InterpolationSettingsTest, LoadReadsBothVersions) {
  const std::vector<BYTE> blend = InterpolationStreamBytes(25.0f, 1, 1);
  // Version 1 in a field of three code units, a rate far below one frame a year, bytes after.
  std::vector<BYTE> shortField;
  // Three characters take 6 bytes, so the rate starts at offset 6 and not at 24. The field's
  // length is found from its terminator and not assumed. The last four bytes lie behind the
  // interpolation and must be ignored.
  AppendUtf16Le(shortField, "01 ");
  AppendFloat(shortField, 1e-37f);
  AppendLittleEndian32(shortField, ZMCOMBINE_Field);
  AppendLittleEndian32(shortField, ZMINTERPOLATE_Blend);
  AppendLittleEndian32(shortField, 0x00A70000);
  // The version decides whether a fourth value is read. Versions other than 1 set the
  // interpolation to none, although it was on before. Where version 1 has an interpolation that is
  // out of range, missing or cut in half, the load is refused and the rate and the mode stay as
  // they were too.
  const struct {
    const char* name;
    std::vector<BYTE> bytes;
    HRESULT hr;
    float fRate;  // afterwards; the filter held 29.97, field and motion before
    int nMode;
    int nInterpolation;
  } cases[] = {
      {"version 1, blend", blend, S_OK, 25.0f, 1, 1},
      {"version 1, none", InterpolationStreamBytes(24.0f, 1, 0), S_OK, 24.0f, 1, 0},
      {"version 1 in a short field", shortField, S_OK, 1e-37f, 0, 1},
      {"version 0: none", StreamBytes("00000000000 ", 50.0f, 1), S_OK, 50.0f, 1, 0},
      {"another version: none", StreamBytes("00000000007 ", 50.0f, 1), S_OK, 50.0f, 1, 0},
      {"version 1, interpolation 3", InterpolationStreamBytes(25.0f, 1, 3),
       VFW_E_INVALID_FILE_FORMAT, 29.97f, 0, 2},
      {"version 1 without the interpolation", StreamBytes("00000000001 ", 25.0f, 1),
       VFW_E_INVALID_FILE_FORMAT, 29.97f, 0, 2},
      {"version 1, half the interpolation", std::vector<BYTE>(blend.begin(), blend.end() - 2),
       VFW_E_INVALID_FILE_FORMAT, 29.97f, 0, 2},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(m_pSettings->SetOutputFramerate(29.97f), S_OK);
    ASSERT_EQ(m_pSettings->SetCombineMode(ZMCOMBINE_Field, 0), S_OK);
    // Motion appears in none of the accepted streams, so a load that forgot to set the
    // interpolation would be seen.
    ASSERT_EQ(m_pInterpolation->SetFrameInterpolation(ZMINTERPOLATE_Motion), S_OK);
    CScriptedStream stream(c.bytes);
    EXPECT_EQ(m_pPersist->Load(&stream), c.hr) << c.name;
    EXPECT_EQ(Bits(Rate()), Bits(c.fRate)) << c.name;
    EXPECT_EQ(Mode(), c.nMode) << c.name;
    EXPECT_EQ(Interpolation(), c.nInterpolation) << c.name;
  }
  // What a filter with the interpolation on saves, another loads and saves the same; a stream
  // of version 1 in another shape saves the 36 bytes of its values.
  const struct {
    const char* name;
    std::vector<BYTE> loaded;
    std::vector<BYTE> saved;
  } roundTrips[] = {
      {"blend", blend, blend},
      {"short field", shortField, InterpolationStreamBytes(1e-37f, 0, 1)},
  };
  for (const auto& c : roundTrips) {
    // The cases need no reset, since a successful load of version 1 replaces the rate, the mode
    // and the interpolation.
    CScriptedStream stream(c.loaded);
    ASSERT_EQ(m_pPersist->Load(&stream), S_OK) << c.name;
    EXPECT_EQ(Saved(), c.saved) << c.name;
  }
}
