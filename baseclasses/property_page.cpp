/*
 * Runs one dialog as a COM property page, turning the property frame's calls into virtual hooks
 * that derived pages override. SetObjects supplies the object to edit, Activate creates the
 * dialog, and DialogProc finds the page through the window's DWLP_USER slot and passes messages to
 * OnReceiveMessage. A change reported by SetDirty sets m_bDirty and notifies the site; Apply then
 * calls OnApplyChanges and clears the flag. A site must be set and an object connected before
 * Apply works, and a dialog must be active before Show, Move or Deactivate.
 */
#include "baseclasses/property_page.h"

#include <cstring>
#include <cwchar>

#include "baseclasses/module_entry.h"

namespace {

// Longest page title taken from the string table.
constexpr int kMaxTitle = 256;

}  // namespace

CBasePropertyPage::CBasePropertyPage(LPCTSTR pName, LPUNKNOWN pUnk, int DialogId, int TitleId)
    : CUnknown(pName, pUnk),
      m_bDirty(FALSE),
      m_pPageSite(nullptr),
      m_hwnd(nullptr),
      m_Dlg(nullptr),
      m_TitleId(TitleId),
      m_DialogId(DialogId),
      m_bObjectSet(FALSE) {}

CBasePropertyPage::~CBasePropertyPage() {
  if (m_hwnd) {
    // The page is going: its dialog must not route messages to it any more.
    SetWindowLongPtrW(m_hwnd, DWLP_USER, 0);
    DestroyWindow(m_hwnd);
  }
  if (m_pPageSite) m_pPageSite->Release();
}

STDMETHODIMP CBasePropertyPage::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (riid == IID_IPropertyPage) {
    return GetInterface(static_cast<IPropertyPage*>(this), ppv);
  }
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CBasePropertyPage::OnConnect(IUnknown*) { return S_OK; }
HRESULT CBasePropertyPage::OnDisconnect() { return S_OK; }
HRESULT CBasePropertyPage::OnActivate() { return S_OK; }
HRESULT CBasePropertyPage::OnDeactivate() { return S_OK; }
HRESULT CBasePropertyPage::OnApplyChanges() { return S_OK; }
INT_PTR CBasePropertyPage::OnReceiveMessage(HWND, UINT, WPARAM, LPARAM) { return 0; }

void CBasePropertyPage::SetDirty() {
  // The flag is kept even when no site is set, so IsPageDirty still reports the change.
  m_bDirty = TRUE;
  if (m_pPageSite) m_pPageSite->OnStatusChange(PROPPAGESTATUS_DIRTY);
}

INT_PTR CALLBACK CBasePropertyPage::DialogProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  CBasePropertyPage* pPage;
  if (uMsg == WM_INITDIALOG) {
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    pPage = reinterpret_cast<CBasePropertyPage*>(lParam);
    // CreateDialogParamW sends WM_INITDIALOG before it returns, while m_hwnd is still null; m_Dlg
    // lets OnReceiveMessage use the dialog that early.
    if (pPage) pPage->m_Dlg = hwnd;
  } else {
    pPage = reinterpret_cast<CBasePropertyPage*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  }
  // No page before WM_INITDIALOG, nor for the copy that GetPageInfo measures.
  if (!pPage) return FALSE;
  return pPage->OnReceiveMessage(hwnd, uMsg, wParam, lParam);
}

bool CBasePropertyPage::MeasureDialog(SIZE* pSize) {
  // The final 0 arrives as WM_INITDIALOG's lParam, so DialogProc finds no page and this temporary
  // dialog cannot touch m_Dlg or reach OnReceiveMessage.
  HWND hwnd =
      CreateDialogParamW(g_hInst, MAKEINTRESOURCEW(m_DialogId), GetDesktopWindow(), DialogProc, 0);
  if (!hwnd) return false;
  RECT rect;
  const bool bMeasured = GetWindowRect(hwnd, &rect) != FALSE;
  if (bMeasured) {
    pSize->cx = rect.right - rect.left;
    pSize->cy = rect.bottom - rect.top;
  }
  DestroyWindow(hwnd);
  return bMeasured;
}

STDMETHODIMP CBasePropertyPage::SetPageSite(IPropertyPageSite* pPageSite) {
  if (pPageSite) {
    // A site must be cleared with null before another is set; replacing it silently would lose the
    // reference held on the old one.
    if (m_pPageSite) return E_UNEXPECTED;
    m_pPageSite = pPageSite;
    m_pPageSite->AddRef();
  } else {
    if (!m_pPageSite) return E_UNEXPECTED;
    m_pPageSite->Release();
    m_pPageSite = nullptr;
  }
  return S_OK;
}

STDMETHODIMP CBasePropertyPage::Activate(HWND hWndParent, LPCRECT pRect, BOOL) {
  if (!pRect) return E_POINTER;
  if (m_hwnd) return E_UNEXPECTED;
  HWND hwnd = CreateDialogParamW(g_hInst, MAKEINTRESOURCEW(m_DialogId), hWndParent, DialogProc,
                                 reinterpret_cast<LPARAM>(this));
  if (!hwnd) return E_OUTOFMEMORY;
  // Stored before OnActivate so that an override can already use the window; a failure there
  // destroys the dialog and resets both handles, and Activate can be called again.
  m_hwnd = hwnd;
  const HRESULT hr = OnActivate();
  if (FAILED(hr)) {
    DestroyWindow(m_hwnd);
    m_hwnd = nullptr;
    m_Dlg = nullptr;
    return hr;
  }
  Move(pRect);
  return Show(SW_SHOWNORMAL);
}

STDMETHODIMP CBasePropertyPage::Deactivate() {
  if (!m_hwnd) return E_UNEXPECTED;
  // The hook runs while the controls still exist, so an override can read them. Its failure is
  // returned but does not keep the dialog open.
  const HRESULT hr = OnDeactivate();
  DestroyWindow(m_hwnd);
  m_hwnd = nullptr;
  m_Dlg = nullptr;
  return hr;
}

STDMETHODIMP CBasePropertyPage::GetPageInfo(PROPPAGEINFO* pPageInfo) {
  if (!pPageInfo) return E_POINTER;
  SIZE size;
  if (!MeasureDialog(&size)) return E_FAIL;
  WCHAR title[kMaxTitle];
  // A missing string gives an empty title, not a failure.
  if (LoadStringW(g_hInst, m_TitleId, title, kMaxTitle) <= 0) title[0] = 0;
  const size_t cbTitle = (std::wcslen(title) + 1) * sizeof(WCHAR);
  LPOLESTR pszTitle = static_cast<LPOLESTR>(CoTaskMemAlloc(cbTitle));
  if (!pszTitle) return E_OUTOFMEMORY;
  std::memcpy(pszTitle, title, cbTitle);
  // The caller's structure is filled only after every step that can fail; the caller then owns
  // pszTitle and frees it with CoTaskMemFree.
  pPageInfo->cb = sizeof(PROPPAGEINFO);
  pPageInfo->pszTitle = pszTitle;
  pPageInfo->size = size;
  pPageInfo->pszDocString = nullptr;
  pPageInfo->pszHelpFile = nullptr;
  pPageInfo->dwHelpContext = 0;
  return S_OK;
}

STDMETHODIMP CBasePropertyPage::SetObjects(ULONG cObjects, IUnknown** ppUnk) {
  if (cObjects == 0) {
    m_bObjectSet = FALSE;
    return OnDisconnect();
  }
  if (cObjects != 1) return E_UNEXPECTED;
  if (!ppUnk || !ppUnk[0]) return E_POINTER;
  if (m_bObjectSet) {
    // A new object without an empty call in between: let go of the old one first.
    m_bObjectSet = FALSE;
    // The result is ignored: the old object cannot stop the new one from being connected.
    OnDisconnect();
  }
  const HRESULT hr = OnConnect(ppUnk[0]);
  // After a failed OnConnect the page counts as having no object, and Apply returns E_UNEXPECTED.
  m_bObjectSet = SUCCEEDED(hr) ? TRUE : FALSE;
  return hr;
}

STDMETHODIMP CBasePropertyPage::Show(UINT nCmdShow) {
  if (!m_hwnd) return E_UNEXPECTED;
  if (nCmdShow != SW_SHOW && nCmdShow != SW_SHOWNORMAL && nCmdShow != SW_HIDE) {
    return E_INVALIDARG;
  }
  ShowWindow(m_hwnd, static_cast<int>(nCmdShow));
  return S_OK;
}

STDMETHODIMP CBasePropertyPage::Move(LPCRECT pRect) {
  if (!pRect) return E_POINTER;
  if (!m_hwnd) return E_UNEXPECTED;
  // MoveWindow takes a width and height, not a far corner: left 10, top 20, right 210, bottom 120
  // becomes 200 by 100 at (10, 20).
  MoveWindow(m_hwnd, pRect->left, pRect->top, pRect->right - pRect->left,
             pRect->bottom - pRect->top, TRUE);
  return S_OK;
}

STDMETHODIMP CBasePropertyPage::IsPageDirty() { return m_bDirty ? S_OK : S_FALSE; }

STDMETHODIMP CBasePropertyPage::Apply() {
  if (!m_bObjectSet || !m_pPageSite) return E_UNEXPECTED;
  if (!m_bDirty) return S_OK;
  const HRESULT hr = OnApplyChanges();
  // A failed apply leaves the page dirty, so the next Apply tries again instead of returning S_OK
  // at once.
  if (SUCCEEDED(hr)) m_bDirty = FALSE;
  return hr;
}

STDMETHODIMP CBasePropertyPage::Help(LPCOLESTR) { return E_NOTIMPL; }

STDMETHODIMP CBasePropertyPage::TranslateAccelerator(LPMSG) { return E_NOTIMPL; }
