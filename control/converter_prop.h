// CZMConverterProp: the filter's property page. Three drop-down lists: the output frame
// rate and the interlace combination mode, both written to the filter through
// IZMFramerateConverter when the frame applies a changed page, and the frame interpolation,
// written through IZMFramerateConverter7 only when its own selection changed. An object
// without IZMFramerateConverter7 gets the page without the third list and its label.
#pragma once

#include "baseclasses/property_page.h"
#include "include/ZMFramerateConverter.h"

class CZMConverterProp : public CBasePropertyPage {
 public:
  static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
  ~CZMConverterProp() override;

  HRESULT OnConnect(IUnknown* pUnknown) override;
  HRESULT OnDisconnect() override;
  HRESULT OnApplyChanges() override;
  INT_PTR OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

 private:
  explicit CZMConverterProp(LPUNKNOWN pUnk);
  // Fills the lists and selects the rows of the page's values; hides the third list and its
  // label for an object without the interpolation.
  void FillLists(HWND hwnd);
  // Copies the value of the list's selected row; nothing when no row is selected.
  void TakeSelection(HWND hwnd, int nControlId);

  float m_fFramerate;                        // the rate shown and edited
  int m_nMode;                               // the mode shown and edited
  int m_nInterpolation;                      // the interpolation shown and edited
  int m_nInterpolationRead;                  // the filter's, as last read or written
  IZMFramerateConverter* m_pConverter;       // one reference, OnConnect to OnDisconnect
  IZMFramerateConverter7* m_pInterpolation;  // the same, where the object has it
};
