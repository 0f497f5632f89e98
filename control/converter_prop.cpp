#include "control/converter_prop.h"

#include <new>

#include "control/converter_dialog.h"
#include "control/converter_prop_tables.h"

namespace {

// Adds an 8-bit table text to a list (the texts are ASCII).
void AddListText(HWND hList, const char (&szText)[32]) {
  WCHAR wszText[32];
  for (size_t i = 0; i < 32; ++i) wszText[i] = static_cast<unsigned char>(szText[i]);
  // Ends the string even if a table text fills all 32 characters.
  wszText[31] = 0;
  SendMessageW(hList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wszText));
}

// Adds the rows of a value table to a list and selects the row of nValue.
void FillList(HWND hList, const CombineModeItem* pItems, int nRows, int nValue) {
  if (!hList) return;
  for (int i = 0; i < nRows; ++i) {
    AddListText(hList, pItems[i].szText);
    // The table index serves as the list index, which holds because the list style doesn't sort. A
    // value found in no row leaves the list without a selection.
    if (pItems[i].nValue == nValue) SendMessageW(hList, CB_SETCURSEL, i, 0);
  }
}

// The list's selected row when it is one of nRows, else -1.
int SelectedRow(HWND hList, int nRows) {
  // CB_GETCURSEL gives CB_ERR, which is -1, when nothing is selected; the range check also keeps
  // the result usable as a table index.
  const LRESULT nRow = SendMessageW(hList, CB_GETCURSEL, 0, 0);
  return nRow >= 0 && nRow < nRows ? static_cast<int>(nRow) : -1;
}

}  // namespace

CUnknown* WINAPI CZMConverterProp::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
  CZMConverterProp* pPage = new (std::nothrow) CZMConverterProp(pUnk);
  if (!pPage && phr) *phr = E_OUTOFMEMORY;
  return pPage;
}

CZMConverterProp::CZMConverterProp(LPUNKNOWN pUnk)
    : CBasePropertyPage(nullptr, pUnk, IDD_CONVERTERPROP, IDS_CONVERTERPROP_TITLE),
      m_fFramerate(0.0f),
      m_nMode(ZMCOMBINE_Progressive),
      m_nInterpolation(ZMINTERPOLATE_None),
      m_nInterpolationRead(ZMINTERPOLATE_None),
      m_pConverter(nullptr),
      m_pInterpolation(nullptr) {}

CZMConverterProp::~CZMConverterProp() {
  // A frame that never handed back its object still leaves no reference behind.
  if (m_pConverter) m_pConverter->Release();
  if (m_pInterpolation) m_pInterpolation->Release();
}

HRESULT CZMConverterProp::OnConnect(IUnknown* pUnknown) {
  if (FAILED(pUnknown->QueryInterface(IID_IZMFramerateConverter,
                                      reinterpret_cast<void**>(&m_pConverter)))) {
    m_pConverter = nullptr;
    return E_NOINTERFACE;
  }
  m_pConverter->GetOutputFramerate(&m_fFramerate);
  m_pConverter->GetCombineMode(&m_nMode, 0);
  if (FAILED(pUnknown->QueryInterface(IID_IZMFramerateConverter7,
                                      reinterpret_cast<void**>(&m_pInterpolation)))) {
    m_pInterpolation = nullptr;
  } else {
    m_pInterpolation->GetFrameInterpolation(&m_nInterpolation);
  }
  m_nInterpolationRead = m_nInterpolation;
  return S_OK;
}

HRESULT CZMConverterProp::OnDisconnect() {
  if (m_pConverter) {
    m_pConverter->Release();
    // Cleared after the release so that neither a second disconnect nor the destructor releases
    // the same reference again.
    m_pConverter = nullptr;
  }
  if (m_pInterpolation) {
    m_pInterpolation->Release();
    m_pInterpolation = nullptr;
  }
  return S_OK;
}

HRESULT CZMConverterProp::OnApplyChanges() {
  if (IsPageDirty() != S_OK) return S_OK;
  // Connecting failed: nothing to write to, and the page stays dirty.
  if (!m_pConverter) return E_UNEXPECTED;
  m_pConverter->SetOutputFramerate(m_fFramerate);
  m_pConverter->SetCombineMode(m_nMode, 1);
  // The interpolation only when the user chose another one: an apply for the other lists
  // neither marks the filter changed for it nor overwrites what another client set meanwhile.
  // A refused value is tried again at the next apply.
  if (m_pInterpolation && m_nInterpolation != m_nInterpolationRead &&
      SUCCEEDED(m_pInterpolation->SetFrameInterpolation(m_nInterpolation))) {
    m_nInterpolationRead = m_nInterpolation;
  }
  return S_OK;
}

void CZMConverterProp::FillLists(HWND hwnd) {
  if (HWND hList = GetDlgItem(hwnd, IDC_OUTPUT_FRAMERATE)) {
    for (int i = 0; i < kFramerateRows; ++i) {
      AddListText(hList, kFramerateItems[i].szText);
      if (kFramerateItems[i].fValue == m_fFramerate) SendMessageW(hList, CB_SETCURSEL, i, 0);
    }
  }
  FillList(GetDlgItem(hwnd, IDC_COMBINE_MODE), kCombineModeItems, kCombineModeRows, m_nMode);
  if (m_pInterpolation) {
    FillList(GetDlgItem(hwnd, IDC_FRAME_INTERPOLATION), kInterpolationItems, kInterpolationRows,
             m_nInterpolation);
    return;
  }
  // An object without the interpolation interface has nothing to show there.
  for (int nId : {IDC_FRAME_INTERPOLATION_LABEL, IDC_FRAME_INTERPOLATION}) {
    if (HWND hControl = GetDlgItem(hwnd, nId)) ShowWindow(hControl, SW_HIDE);
  }
}

void CZMConverterProp::TakeSelection(HWND hwnd, int nControlId) {
  HWND hList = GetDlgItem(hwnd, nControlId);
  if (!hList) return;
  if (nControlId == IDC_OUTPUT_FRAMERATE) {
    const int nRow = SelectedRow(hList, kFramerateRows);
    // With no row selected the earlier value stays.
    if (nRow >= 0) m_fFramerate = kFramerateItems[nRow].fValue;
  } else if (nControlId == IDC_COMBINE_MODE) {
    const int nRow = SelectedRow(hList, kCombineModeRows);
    if (nRow >= 0) m_nMode = kCombineModeItems[nRow].nValue;
  } else if (nControlId == IDC_FRAME_INTERPOLATION) {
    const int nRow = SelectedRow(hList, kInterpolationRows);
    if (nRow >= 0) m_nInterpolation = kInterpolationItems[nRow].nValue;
  }
}

INT_PTR CZMConverterProp::OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_INITDIALOG) {
    FillLists(hwnd);
  } else if (uMsg == WM_COMMAND && HIWORD(wParam) == CBN_SELCHANGE) {
    TakeSelection(hwnd, LOWORD(wParam));
    SetDirty();
  }
  // The base class sees every message, including the ones acted on above.
  return CBasePropertyPage::OnReceiveMessage(hwnd, uMsg, wParam, lParam);
}
