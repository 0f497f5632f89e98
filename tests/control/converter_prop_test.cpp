// The property page driven as a property frame drives it, through its dialog's
// messages, against a fake filter that records which setters the page calls.
#include "control/converter_prop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "control/converter_dialog.h"
#include "tests/control/page_resources.h"

namespace {

// A filter's settings interface that records the page's calls.
class CFakeConverter : public IZMFramerateConverter {
 public:
  // The two values are what the getters report. The setters leave them unchanged, so a test can
  // tell a value read from the filter from one that the page remembers.
  CFakeConverter(float fRate, int nMode) : m_fRate(fRate), m_nMode(nMode) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IZMFramerateConverter) {
      *ppv = static_cast<IZMFramerateConverter*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_cRef; }
  // Counts without deleting, as the fakes are stack objects or fixture members; the tests read the
  // count to see what the page holds.
  STDMETHODIMP_(ULONG) Release() override { return --m_cRef; }

  STDMETHODIMP SetOutputFramerate(float fRate) override {
    // The call is recorded before the result is chosen, so a setter told to fail still shows that
    // it was called.
    m_SetRates.push_back(fRate);
    return m_hrSetters;
  }
  STDMETHODIMP GetOutputFramerate(float* pfRate) override {
    *pfRate = m_fRate;
    return S_OK;
  }
  STDMETHODIMP SetCombineMode(int nMode, int nSecond) override {
    m_SetModes.push_back({nMode, nSecond});
    return m_hrSetters;
  }
  STDMETHODIMP GetCombineMode(int* pnMode, int nSecond) override {
    m_nGetModeSecond = nSecond;
    *pnMode = m_nMode;
    return S_OK;
  }

  // The first reference stands for the test's own hold, so 1 means that the page holds nothing.
  ULONG m_cRef = 1;
  float m_fRate;
  int m_nMode;
  HRESULT m_hrSetters = S_OK;
  // Starts at -1 so that a getter that was not called differs from one called with 0.
  int m_nGetModeSecond = -1;
  std::vector<float> m_SetRates;
  std::vector<std::pair<int, int>> m_SetModes;
};

// A filter with the frame interpolation's interface too: records its setter; the other
// settings read back as the base fake's.
class CFakeInterpolatingConverter : public IZMFramerateConverter7 {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    // One pointer serves both interface ids, which works because the newer interface extends the
    // older one.
    if (riid == IID_IUnknown || riid == IID_IZMFramerateConverter ||
        riid == IID_IZMFramerateConverter7) {
      *ppv = static_cast<IZMFramerateConverter7*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_cRef; }
  STDMETHODIMP_(ULONG) Release() override { return --m_cRef; }
  STDMETHODIMP SetOutputFramerate(float) override { return S_OK; }
  STDMETHODIMP GetOutputFramerate(float* pfRate) override {
    *pfRate = 15.0f;
    return S_OK;
  }
  STDMETHODIMP SetCombineMode(int, int) override { return S_OK; }
  STDMETHODIMP GetCombineMode(int* pnMode, int) override {
    *pnMode = ZMCOMBINE_Progressive;
    return S_OK;
  }
  // The settings from here to the decoder formats answer E_NOTIMPL and record nothing, so a test
  // using this fake says nothing about calls to them.
  STDMETHODIMP SetInputFramerate(float) override { return E_NOTIMPL; }
  STDMETHODIMP GetInputFramerate(float*) override { return E_NOTIMPL; }
  STDMETHODIMP SetClientValue(int) override { return E_NOTIMPL; }
  STDMETHODIMP GetClientValue(int*) override { return E_NOTIMPL; }
  STDMETHODIMP SetAcceptP010(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP GetAcceptP010(BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP SetAcceptY210(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP GetAcceptY210(BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP SetAcceptDecoderFormats(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP GetAcceptDecoderFormats(BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP SetFrameInterpolation(int nInterpolation) override {
    m_SetInterpolations.push_back(nInterpolation);
    return S_OK;
  }
  STDMETHODIMP GetFrameInterpolation(int* pnInterpolation) override {
    *pnInterpolation = m_nInterpolation;
    return S_OK;
  }

  ULONG m_cRef = 1;
  // Motion is the third row of the list, so a preselection of row 2 must come from this value and
  // not from a default of 0.
  int m_nInterpolation = ZMINTERPOLATE_Motion;
  std::vector<int> m_SetInterpolations;
};

// An object that is not a frame-rate m_Converter.
class CUnrelatedObject : public IUnknown {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_cRef; }
  STDMETHODIMP_(ULONG) Release() override { return --m_cRef; }
  ULONG m_cRef = 1;
};

// The frame's side: counts status changes.
class CFakePageSite : public IPropertyPageSite {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IPropertyPageSite) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_cRef; }
  STDMETHODIMP_(ULONG) Release() override { return --m_cRef; }
  STDMETHODIMP OnStatusChange(DWORD dwFlags) override {
    // Keeps each notification in order, so a test can check both how many arrived and with which
    // flags.
    m_StatusChanges.push_back(dwFlags);
    return S_OK;
  }
  STDMETHODIMP GetLocaleID(LCID*) override { return E_NOTIMPL; }
  STDMETHODIMP GetPageContainer(IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP TranslateAccelerator(MSG*) override { return E_NOTIMPL; }

  ULONG m_cRef = 1;
  std::vector<DWORD> m_StatusChanges;
};

// Compares floats by their exact bits. The copy through memcpy avoids reading a float through a
// pointer of another type, which C++ leaves undefined.
uint32_t Bits(float f) {
  uint32_t n;
  std::memcpy(&n, &f, sizeof n);
  return n;
}

std::wstring ItemText(HWND hList, int nIndex) {
  const LRESULT nLength = SendMessageW(hList, CB_GETLBTEXTLEN, nIndex, 0);
  // An index without a row gives CB_ERR, which is negative, and would otherwise become a huge size
  // in the cast below.
  if (nLength < 0) return L"<none>";
  // CB_GETLBTEXT writes a terminating null that the length leaves out. For "15" the length is 2,
  // the buffer holds 3 characters, and the resize cuts the text back to 2.
  std::wstring text(static_cast<size_t>(nLength) + 1, L'\0');
  SendMessageW(hList, CB_GETLBTEXT, nIndex, reinterpret_cast<LPARAM>(&text[0]));
  text.resize(static_cast<size_t>(nLength));
  return text;
}

std::vector<std::wstring> Items(HWND hList) {
  std::vector<std::wstring> items;
  const LRESULT nCount = SendMessageW(hList, CB_GETCOUNT, 0, 0);
  for (int i = 0; i < nCount; ++i) items.push_back(ItemText(hList, i));
  return items;
}

// Whether the page left a control of its dialog visible: its own style, whether or not the
// window it lives in is shown.
bool Shown(HWND hControl) { return (GetWindowLongPtrW(hControl, GWL_STYLE) & WS_VISIBLE) != 0; }

// The page's active dialog: the one dialog among the parent's children.
HWND PageDialog() { return FindWindowExW(ParentWindow(), nullptr, L"#32770", nullptr); }

class ConverterPropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here keeps the test body from running, but TearDown still runs, which is why it
    // checks m_pPage for null.
    if (!ParentWindow())
      GTEST_SKIP() << "no windows without a display (the test command starts Xvfb)";
    UseConverterPropResources();
    HRESULT hr = S_OK;
    m_pUnknown = CZMConverterProp::CreateInstance(nullptr, &hr);
    ASSERT_NE(m_pUnknown, nullptr);
    // The new page has a count of 0, so this query takes the one reference that keeps it alive.
    // m_pUnknown takes none of its own and is valid only while m_pPage is held.
    ASSERT_EQ(m_pUnknown->NonDelegatingQueryInterface(IID_IPropertyPage,
                                                      reinterpret_cast<void**>(&m_pPage)),
              S_OK);
  }
  void TearDown() override {
    if (m_pPage) m_pPage->Release();
  }

  // The frame's opening steps on a filter with these values: site, object, activation.
  void OpenOn(float fRate, int nMode) {
    m_Converter.m_fRate = fRate;
    m_Converter.m_nMode = nMode;
    Open(&m_Converter);
  }
  // The frame's opening steps: site, object, activation.
  void Open(IUnknown* pObject, HRESULT hrConnect = S_OK) {
    ASSERT_EQ(m_pPage->SetPageSite(&m_Site), S_OK);
    // hrConnect is the result the test expects from SetObjects. Activation follows even when that
    // is a failure, so a page without a filter can be tested too.
    ASSERT_EQ(m_pPage->SetObjects(1, &pObject), hrConnect);
    Activate();
  }
  void Activate() {
    // Left, top, right and bottom, so the page gets 440 by 280 pixels at (10, 20).
    const RECT rect = {10, 20, 450, 300};
    ASSERT_EQ(m_pPage->Activate(ParentWindow(), &rect, TRUE), S_OK);
    // The page does not hand out its window, so the dialog is looked up again after each
    // activation; the handle is dead once the page is deactivated.
    m_hDialog = PageDialog();
    ASSERT_NE(m_hDialog, nullptr);
  }
  HWND List(int nId) { return GetDlgItem(m_hDialog, nId); }
  LRESULT Selection(int nId) { return SendMessageW(List(nId), CB_GETCURSEL, 0, 0); }

  // What a user's pick in a list does: the list selects the row and tells its dialog.
  void Choose(int nId, int nRow) {
    HWND hList = List(nId);
    // A row of -1 clears the selection. Selecting by message sends no CBN_SELCHANGE, so the
    // notification has to follow by hand.
    SendMessageW(hList, CB_SETCURSEL, static_cast<WPARAM>(nRow), 0);
    // The low word carries the control's id and the high word the notification code, as a real
    // combo box sends them to its parent.
    SendMessageW(m_hDialog, WM_COMMAND, MAKEWPARAM(nId, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(hList));
  }

  // Members outlive TearDown, where the page lets go of what it holds.
  CFakeConverter m_Converter{15.0f, 1};
  CFakePageSite m_Site;
  CUnknown* m_pUnknown = nullptr;
  IPropertyPage* m_pPage = nullptr;
  HWND m_hDialog = nullptr;
};

TEST_F(ConverterPropTest, NewFilterOpensWithTheListsFilledAndItsValuesSelected) {
  OpenOn(15.0f, 1);
  // The page passes 0 as the second argument when it reads the mode; when it writes, it passes 1.
  EXPECT_EQ(m_Converter.m_nGetModeSecond, 0);
  EXPECT_EQ(Items(List(IDC_OUTPUT_FRAMERATE)),
            (std::vector<std::wstring>{L"15", L"24", L"25", L"50", L"23.97", L"29.97", L"59.94"}));
  EXPECT_EQ(Items(List(IDC_COMBINE_MODE)), (std::vector<std::wstring>{L"Field", L"Progressive"}));
  EXPECT_EQ(Selection(IDC_OUTPUT_FRAMERATE), 0);
  EXPECT_EQ(Selection(IDC_COMBINE_MODE), 1);
  EXPECT_EQ(m_pPage->IsPageDirty(), S_FALSE);
}

TEST_F(ConverterPropTest, PreselectsOnlyAnExactlyEqualRow) {
  const float fNaN = std::numeric_limits<float>::quiet_NaN();
  // Expected rows follow the order in which the list is filled: 15, 24, 25, 50, 23.97, 29.97,
  // 59.94, so 23.97 is row 4. The float next above 23.97 finds no row, nor does NaN, which equals
  // nothing. Modes 2 and -1 have no row either, and the two lists are matched independently.
  const struct {
    float fRate;
    int nMode;
    LRESULT nRateRow;
    LRESULT nModeRow;
  } cases[] = {
      {24.0f, 0, 1, 0},           {25.0f, 1, 2, 1},
      {50.0f, 1, 3, 1},           {23.97f, 1, 4, 1},
      {29.97f, 1, 5, 1},          {59.94f, 1, 6, 1},
      {30.0f, 2, CB_ERR, CB_ERR}, {std::nextafter(23.97f, 24.0f), -1, CB_ERR, CB_ERR},
      {fNaN, 1, CB_ERR, 1},
  };
  for (const auto& c : cases) {
    CFakeConverter converter(c.fRate, c.nMode);
    HRESULT hr = S_OK;
    // Each case gets a page of its own. The fixture's page is not activated in this test, so
    // PageDialog finds the dialog of the current case.
    CUnknown* pUnknown = CZMConverterProp::CreateInstance(nullptr, &hr);
    IPropertyPage* pPage = nullptr;
    ASSERT_EQ(
        pUnknown->NonDelegatingQueryInterface(IID_IPropertyPage, reinterpret_cast<void**>(&pPage)),
        S_OK);
    IUnknown* pObject = &converter;
    // No site is set here: connecting and activating work without one.
    ASSERT_EQ(pPage->SetObjects(1, &pObject), S_OK);
    const RECT rect = {0, 0, 400, 300};
    ASSERT_EQ(pPage->Activate(ParentWindow(), &rect, TRUE), S_OK);
    m_hDialog = PageDialog();
    ASSERT_NE(m_hDialog, nullptr);
    EXPECT_EQ(Selection(IDC_OUTPUT_FRAMERATE), c.nRateRow) << c.fRate;
    EXPECT_EQ(Selection(IDC_COMBINE_MODE), c.nModeRow) << c.nMode;
    // The dialog must go before the next case looks for its own, and the page must let go of the
    // converter before that leaves scope at the end of the loop body.
    EXPECT_EQ(pPage->Deactivate(), S_OK);
    EXPECT_EQ(pPage->SetObjects(0, nullptr), S_OK);
    pPage->Release();
  }
}

TEST_F(ConverterPropTest, ChoosingMakesThePageDirtyAndApplyWritesBothValues) {
  // No row stands for 30, yet the page keeps the value it read, and Apply below writes that 30
  // back unchanged.
  OpenOn(30.0f, 1);
  EXPECT_EQ(Selection(IDC_OUTPUT_FRAMERATE), CB_ERR);
  Choose(IDC_COMBINE_MODE, 0);
  EXPECT_EQ(m_pPage->IsPageDirty(), S_OK);
  EXPECT_EQ(m_Site.m_StatusChanges, (std::vector<DWORD>{PROPPAGESTATUS_DIRTY}));
  EXPECT_EQ(m_pPage->Apply(), S_OK);
  EXPECT_EQ(m_Converter.m_SetRates, (std::vector<float>{30.0f}));
  // Row 0 was chosen, so mode 0 is written. The rate goes out in the same Apply although its list
  // was not touched.
  EXPECT_EQ(m_Converter.m_SetModes, (std::vector<std::pair<int, int>>{{0, 1}}));
  EXPECT_EQ(m_pPage->IsPageDirty(), S_FALSE);
}

TEST_F(ConverterPropTest, TheThirdListShowsAndWritesTheFrameInterpolation) {
  CFakeInterpolatingConverter converter;
  Open(&converter);
  EXPECT_TRUE(Shown(List(IDC_FRAME_INTERPOLATION_LABEL)));
  EXPECT_TRUE(Shown(List(IDC_FRAME_INTERPOLATION)));
  EXPECT_EQ(Items(List(IDC_FRAME_INTERPOLATION)),
            (std::vector<std::wstring>{L"None", L"Blend", L"Motion"}));
  EXPECT_EQ(Selection(IDC_FRAME_INTERPOLATION), 2);
  Choose(IDC_FRAME_INTERPOLATION, 1);
  EXPECT_EQ(m_pPage->IsPageDirty(), S_OK);
  EXPECT_EQ(m_pPage->Apply(), S_OK);
  EXPECT_EQ(converter.m_SetInterpolations, (std::vector<int>{ZMINTERPOLATE_Blend}));
  ASSERT_EQ(m_pPage->Deactivate(), S_OK);
  ASSERT_EQ(m_pPage->SetObjects(0, nullptr), S_OK);
  EXPECT_EQ(converter.m_cRef, 1u);
}

// The two lists of rate and mode are written at every apply of a changed page; the
// interpolation only when its own selection gives another value than the filter's as the page
// last read or wrote it, so an apply for the other lists leaves what another client set.
TEST_F(ConverterPropTest, TheInterpolationIsWrittenOnlyWhenItsSelectionChanged) {
  const struct {
    const char* name;
    std::vector<std::pair<int, int>> choices;  // (list, row), in order, before the apply
    std::vector<int> written;
  } cases[] = {
      {"a rate only", {{IDC_OUTPUT_FRAMERATE, 2}}, {}},
      {"the row it had", {{IDC_FRAME_INTERPOLATION, 2}}, {}},
      {"blend and back", {{IDC_FRAME_INTERPOLATION, 1}, {IDC_FRAME_INTERPOLATION, 2}}, {}},
      {"blend", {{IDC_COMBINE_MODE, 0}, {IDC_FRAME_INTERPOLATION, 1}}, {ZMINTERPOLATE_Blend}},
      {"none", {{IDC_FRAME_INTERPOLATION, 0}}, {ZMINTERPOLATE_None}},
  };
  ASSERT_EQ(m_pPage->SetPageSite(&m_Site), S_OK);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case connects the page to a filter of its own that holds Motion.
    CFakeInterpolatingConverter converter;
    IUnknown* pObject = &converter;
    ASSERT_EQ(m_pPage->SetObjects(1, &pObject), S_OK);
    Activate();
    for (const auto& choice : c.choices) Choose(choice.first, choice.second);
    EXPECT_EQ(m_pPage->Apply(), S_OK);
    EXPECT_EQ(converter.m_SetInterpolations, c.written);
    // Written once: a later apply for another list does not write it again.
    Choose(IDC_OUTPUT_FRAMERATE, 1);
    EXPECT_EQ(m_pPage->Apply(), S_OK);
    EXPECT_EQ(converter.m_SetInterpolations, c.written);
    EXPECT_EQ(m_pPage->Deactivate(), S_OK);
    EXPECT_EQ(m_pPage->SetObjects(0, nullptr), S_OK);
  }
}

// An object of an older version: the third list and its label are hidden, the other two work.
TEST_F(ConverterPropTest, AnObjectWithoutTheInterpolationHasNoThirdList) {
  OpenOn(15.0f, 1);
  ASSERT_NE(List(IDC_FRAME_INTERPOLATION_LABEL), nullptr);
  EXPECT_FALSE(Shown(List(IDC_FRAME_INTERPOLATION_LABEL)));
  EXPECT_FALSE(Shown(List(IDC_FRAME_INTERPOLATION)));
  EXPECT_TRUE(Shown(List(IDC_COMBINE_MODE)));
  EXPECT_TRUE(Items(List(IDC_FRAME_INTERPOLATION)).empty());
  Choose(IDC_COMBINE_MODE, 0);
  EXPECT_EQ(m_pPage->Apply(), S_OK);
  EXPECT_EQ(m_Converter.m_SetModes, (std::vector<std::pair<int, int>>{{0, 1}}));
}

TEST_F(ConverterPropTest, TheLastChoiceOfEachListIsWritten) {
  OpenOn(15.0f, 1);
  Choose(IDC_OUTPUT_FRAMERATE, 2);
  // Row 2 is 25 and row 6 is 59.94. The page remembers the latest choice and calls the setter once
  // per Apply, not once per choice.
  Choose(IDC_OUTPUT_FRAMERATE, 6);
  Choose(IDC_COMBINE_MODE, 0);
  EXPECT_EQ(m_pPage->Apply(), S_OK);
  ASSERT_EQ(m_Converter.m_SetRates.size(), 1u);
  // These are the bits of 59.94f, so the value reaches the filter without any rounding on the way.
  EXPECT_EQ(Bits(m_Converter.m_SetRates[0]), 0x426FC28Fu);
  EXPECT_EQ(m_Converter.m_SetModes, (std::vector<std::pair<int, int>>{{0, 1}}));
}

TEST_F(ConverterPropTest, ApplyOfACleanPageWritesNothing) {
  OpenOn(15.0f, 1);
  EXPECT_EQ(m_pPage->Apply(), S_OK);
  EXPECT_TRUE(m_Converter.m_SetRates.empty());
  EXPECT_TRUE(m_Converter.m_SetModes.empty());
}

TEST_F(ConverterPropTest, FailingSettersStillLeaveTheApplyDoneAndThePageClean) {
  // Set before the page opens, but it affects the setters alone; the getters still succeed and the
  // lists fill as usual.
  m_Converter.m_hrSetters = E_INVALIDARG;
  OpenOn(15.0f, 1);
  Choose(IDC_OUTPUT_FRAMERATE, 1);
  EXPECT_EQ(m_pPage->Apply(), S_OK);
  // The one entry proves that the setter was called and refused, while Apply still reports S_OK.
  EXPECT_EQ(m_Converter.m_SetRates.size(), 1u);
  EXPECT_EQ(m_pPage->IsPageDirty(), S_FALSE);
}

TEST_F(ConverterPropTest, ANotificationWithoutASelectionKeepsTheValues) {
  OpenOn(25.0f, 0);
  // The notification arrives with no row selected. The page turns dirty, but it keeps its 25 and
  // does not take a value from a row that does not exist.
  Choose(IDC_OUTPUT_FRAMERATE, -1);
  EXPECT_EQ(m_pPage->IsPageDirty(), S_OK);
  EXPECT_EQ(m_pPage->Apply(), S_OK);
  EXPECT_EQ(m_Converter.m_SetRates, (std::vector<float>{25.0f}));
  EXPECT_EQ(m_Converter.m_SetModes, (std::vector<std::pair<int, int>>{{0, 1}}));
}

TEST_F(ConverterPropTest, ReactivationShowsThePagesOwnCopies) {
  OpenOn(15.0f, 1);
  // Row 3 is 50 and is not applied, so the filter still reports 15. Seeing row 3 after the second
  // activation shows that the page uses its own copy.
  Choose(IDC_OUTPUT_FRAMERATE, 3);
  HWND hFirst = m_hDialog;
  EXPECT_EQ(m_pPage->Deactivate(), S_OK);
  EXPECT_FALSE(IsWindow(hFirst));
  // A second deactivation has no window to close and is refused.
  EXPECT_EQ(m_pPage->Deactivate(), E_UNEXPECTED);
  Activate();
  // Seven rows, not fourteen: the list belongs to a new dialog and is filled once for it.
  EXPECT_EQ(SendMessageW(List(IDC_OUTPUT_FRAMERATE), CB_GETCOUNT, 0, 0), 7);
  EXPECT_EQ(Selection(IDC_OUTPUT_FRAMERATE), 3);
  const RECT rect = {0, 0, 10, 10};
  // An active page refuses another activation, so Deactivate must come in between.
  EXPECT_EQ(m_pPage->Activate(ParentWindow(), &rect, TRUE), E_UNEXPECTED);
}

TEST_F(ConverterPropTest, AnObjectWithoutTheInterfaceIsRefusedAndNeverWritten) {
  CUnrelatedObject object;
  Open(&object, E_NOINTERFACE);
  // The refused connection leaves no reference behind, so the local object may go away before the
  // page does.
  EXPECT_EQ(object.m_cRef, 1u);
  Choose(IDC_COMBINE_MODE, 0);
  EXPECT_EQ(m_pPage->IsPageDirty(), S_OK);
  EXPECT_EQ(m_pPage->Apply(), E_UNEXPECTED);
  // Calls the page's own write step directly, to show that it refuses without a filter even when
  // Apply has not checked first.
  EXPECT_EQ(static_cast<CZMConverterProp*>(m_pUnknown)->OnApplyChanges(), E_UNEXPECTED);
  // The failed Apply leaves the page dirty, so the choice is not reported as saved.
  EXPECT_EQ(m_pPage->IsPageDirty(), S_OK);
}

TEST_F(ConverterPropTest, ApplyNeedsAnObjectAndASite) {
  IUnknown* pObject = &m_Converter;
  // The three calls go from neither, to an object alone, to an object and a site; only the last
  // succeeds.
  EXPECT_EQ(m_pPage->Apply(), E_UNEXPECTED);
  ASSERT_EQ(m_pPage->SetObjects(1, &pObject), S_OK);
  EXPECT_EQ(m_pPage->Apply(), E_UNEXPECTED);
  ASSERT_EQ(m_pPage->SetPageSite(&m_Site), S_OK);
  EXPECT_EQ(m_pPage->Apply(), S_OK);
}

TEST_F(ConverterPropTest, HoldsOneReferenceOnTheFilterFromConnectToDisconnect) {
  OpenOn(15.0f, 1);
  // One reference is the fake's own and one is the page's.
  EXPECT_EQ(m_Converter.m_cRef, 2u);
  EXPECT_EQ(m_pPage->Deactivate(), S_OK);
  EXPECT_EQ(m_pPage->SetObjects(0, nullptr), S_OK);
  EXPECT_EQ(m_Converter.m_cRef, 1u);

  IUnknown* pFirst = &m_Converter;
  ASSERT_EQ(m_pPage->SetObjects(1, &pFirst), S_OK);
  CFakeConverter kept(15.0f, 1);
  IUnknown* pObject = &kept;
  // Connecting a second object without SetObjects(0, nullptr) must release the first, or its count
  // would stay at 2.
  ASSERT_EQ(m_pPage->SetObjects(1, &pObject), S_OK);
  EXPECT_EQ(m_Converter.m_cRef, 1u) << "a new object without an empty call in between";
  m_pPage->Release();
  // Cleared so that TearDown does not release the page a second time.
  m_pPage = nullptr;
  EXPECT_EQ(kept.m_cRef, 1u) << "a page released while connected lets go of its filter";
}

TEST_F(ConverterPropTest, PageInfoHasTheTitleAndTheDialogSize) {
  PROPPAGEINFO info = {};
  // The information is available before any site, object or window is set.
  ASSERT_EQ(m_pPage->GetPageInfo(&info), S_OK);
  EXPECT_EQ(info.cb, sizeof(PROPPAGEINFO));
  ASSERT_NE(info.pszTitle, nullptr);
  // The empty wide literal joins with the macro's text, so the whole literal is wide.
  EXPECT_EQ(std::wstring(info.pszTitle), std::wstring(L"" ZM_CONVERTERPROP_TITLE));
  // The title is allocated for the caller, who must free it with the COM allocator.
  CoTaskMemFree(info.pszTitle);
  EXPECT_GT(info.size.cx, 0);
  EXPECT_GT(info.size.cy, 0);
  EXPECT_EQ(m_pPage->GetPageInfo(nullptr), E_POINTER);
}

TEST_F(ConverterPropTest, ShowMoveHelpAndAccelerators) {
  const RECT rect = {0, 0, 100, 100};
  // Without a window there is nothing to show or move, and both calls report that.
  EXPECT_EQ(m_pPage->Show(SW_SHOW), E_UNEXPECTED);
  EXPECT_EQ(m_pPage->Move(&rect), E_UNEXPECTED);
  OpenOn(15.0f, 1);
  EXPECT_EQ(m_pPage->Show(SW_HIDE), S_OK);
  EXPECT_FALSE(IsWindowVisible(m_hDialog));
  EXPECT_EQ(m_pPage->Show(SW_SHOW), S_OK);
  EXPECT_EQ(m_pPage->Move(&rect), S_OK);
  EXPECT_EQ(m_pPage->Move(nullptr), E_POINTER);
  EXPECT_EQ(m_pPage->Help(nullptr), E_NOTIMPL);
  EXPECT_EQ(m_pPage->TranslateAccelerator(nullptr), E_NOTIMPL);
  // The page serves one object at a time, so a count of 2 is refused, here with a null array.
  EXPECT_EQ(m_pPage->SetObjects(2, nullptr), E_UNEXPECTED);
}

}  // namespace
