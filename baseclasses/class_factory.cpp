#include "baseclasses/class_factory.h"

LONG CClassFactory::m_cLocked = 0;

CClassFactory::CClassFactory(const CFactoryTemplate* pTemplate)
    : CBaseObject(TEXT("Class factory")), m_pTemplate(pTemplate) {}

STDMETHODIMP CClassFactory::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CClassFactory::AddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) CClassFactory::Release() {
  const LONG cRef = InterlockedDecrement(&m_cRef);
  if (cRef == 0) delete this;
  return static_cast<ULONG>(cRef);
}

STDMETHODIMP CClassFactory::CreateInstance(LPUNKNOWN pUnkOuter, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // An aggregated object can hand out only its non-delegating IUnknown.
  if (pUnkOuter && !IsEqualIID(riid, IID_IUnknown)) return E_NOINTERFACE;

  HRESULT hr = S_OK;
  CUnknown* pObject = m_pTemplate->CreateInstance(pUnkOuter, &hr);
  if (!pObject) return FAILED(hr) ? hr : E_OUTOFMEMORY;
  // The reference taken here makes a failed query free the object.
  pObject->NonDelegatingAddRef();
  if (SUCCEEDED(hr)) hr = pObject->NonDelegatingQueryInterface(riid, ppv);
  pObject->NonDelegatingRelease();
  return hr;
}

STDMETHODIMP CClassFactory::LockServer(BOOL bLock) {
  if (bLock) {
    InterlockedIncrement(&m_cLocked);
    return S_OK;
  }
  // An unlock without a lock to match is ignored: below zero, a later lock would bring the
  // count back to zero and DllCanUnloadNow would let the module go while it is held.
  for (LONG cLocked = InterlockedCompareExchange(&m_cLocked, 0, 0); cLocked > 0;) {
    const LONG cSeen = InterlockedCompareExchange(&m_cLocked, cLocked - 1, cLocked);
    if (cSeen == cLocked) break;
    cLocked = cSeen;
  }
  return S_OK;
}

BOOL CClassFactory::IsLocked() {
  return InterlockedCompareExchange(&m_cLocked, 0, 0) != 0 ? TRUE : FALSE;
}
