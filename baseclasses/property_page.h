// CBasePropertyPage: IPropertyPage over a dialog resource of the module (g_hInst).
// The dialog is created as a child of the frame's window on Activate and destroyed on
// Deactivate; every dialog message goes to OnReceiveMessage. A derived page connects to
// its object in OnConnect, writes its values in OnApplyChanges and calls SetDirty when
// the user changes something.
#pragma once

#include "baseclasses/unknown.h"
#include "platform/win32.h"

class CBasePropertyPage : public IPropertyPage, public CUnknown {
 public:
  CBasePropertyPage(LPCTSTR pName, LPUNKNOWN pUnk, int DialogId, int TitleId);
  ~CBasePropertyPage() override;

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  // Overrides of a page; the defaults do nothing and answer S_OK (0 for messages).
  virtual HRESULT OnConnect(IUnknown* pUnknown);
  virtual HRESULT OnDisconnect();
  virtual HRESULT OnActivate();
  virtual HRESULT OnDeactivate();
  virtual HRESULT OnApplyChanges();
  virtual INT_PTR OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

  // IPropertyPage
  STDMETHODIMP SetPageSite(IPropertyPageSite* pPageSite) override;
  STDMETHODIMP Activate(HWND hWndParent, LPCRECT pRect, BOOL bModal) override;
  STDMETHODIMP Deactivate() override;
  STDMETHODIMP GetPageInfo(PROPPAGEINFO* pPageInfo) override;
  STDMETHODIMP SetObjects(ULONG cObjects, IUnknown** ppUnk) override;
  STDMETHODIMP Show(UINT nCmdShow) override;
  STDMETHODIMP Move(LPCRECT pRect) override;
  STDMETHODIMP IsPageDirty() override;
  STDMETHODIMP Apply() override;
  STDMETHODIMP Help(LPCOLESTR pszHelpDir) override;
  STDMETHODIMP TranslateAccelerator(LPMSG pMsg) override;

 protected:
  // Marks the page changed and tells the site (PROPPAGESTATUS_DIRTY).
  void SetDirty();

  BOOL m_bDirty;                   // changed since the last successful apply
  IPropertyPageSite* m_pPageSite;  // one reference; null until the frame sets it
  HWND m_hwnd;                     // the dialog while the page is active
  HWND m_Dlg;                      // the dialog from its WM_INITDIALOG on
  int m_TitleId;                   // string resource of the title
  int m_DialogId;                  // dialog resource
  BOOL m_bObjectSet;               // OnConnect succeeded for the frame's one object

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
  // The dialog's size in pixels, measured on a copy of it that routes no message.
  bool MeasureDialog(SIZE* pSize);
};
