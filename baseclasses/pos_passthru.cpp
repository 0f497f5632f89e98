/*
 * Creates the system's seeking pass-through object inside an aggregate, initialises it for a pin
 * and hands its inner unknown to the caller, who controls its lifetime through that one reference.
 */
#include "baseclasses/pos_passthru.h"

STDAPI CreatePosPassThru(LPUNKNOWN pAgg, BOOL bRenderer, IPin* pPin, IUnknown** ppPassThru) {
  if (!ppPassThru) return E_POINTER;
  *ppPassThru = NULL;
  IUnknown* pUnknown = NULL;
  HRESULT hr = CoCreateInstance(CLSID_SeekingPassThru, pAgg, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                reinterpret_cast<void**>(&pUnknown));
  if (FAILED(hr)) return hr;
  ISeekingPassThru* pPassThru = NULL;
  hr = pUnknown->QueryInterface(IID_ISeekingPassThru, reinterpret_cast<void**>(&pPassThru));
  if (FAILED(hr)) {
    pUnknown->Release();
    return hr;
  }
  hr = pPassThru->Init(bRenderer, pPin);
  // The query went through the outer unknown: its reference is the aggregate's.
  pPassThru->Release();
  if (FAILED(hr)) {
    // The ISeekingPassThru reference is already gone, so giving up the inner unknown is all the
    // cleanup left.
    pUnknown->Release();
    return hr;
  }
  *ppPassThru = pUnknown;
  return S_OK;
}
