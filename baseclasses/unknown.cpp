/*
 * Keeps the module's count of live objects and each object's own reference count. Calls on the
 * adapter land in the NonDelegating methods, while the interfaces of an object go through its
 * owner, which is that same adapter unless an outer unknown was given. A new object has no
 * references, so its creator must add one.
 */
#include "baseclasses/unknown.h"

LONG CBaseObject::m_cObjects = 0;

CBaseObject::CBaseObject(LPCTSTR /*pName*/) { InterlockedIncrement(&m_cObjects); }

CBaseObject::~CBaseObject() { InterlockedDecrement(&m_cObjects); }

// Exchanging 0 for 0 changes nothing and yields an atomic read.
LONG CBaseObject::ObjectsActive() { return InterlockedCompareExchange(&m_cObjects, 0, 0); }

STDMETHODIMP CNonDelegatingUnknownAdapter::QueryInterface(REFIID riid, void** ppv) {
  return m_pObject->NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP_(ULONG) CNonDelegatingUnknownAdapter::AddRef() {
  return m_pObject->NonDelegatingAddRef();
}

STDMETHODIMP_(ULONG) CNonDelegatingUnknownAdapter::Release() {
  return m_pObject->NonDelegatingRelease();
}

CUnknown::CUnknown(LPCTSTR pName, LPUNKNOWN pUnk)
    : CBaseObject(pName),
      m_cRef(0),
      m_NonDelegating(this),
      m_pUnknown(pUnk ? pUnk : &m_NonDelegating) {}

CUnknown::CUnknown(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* /*phr*/) : CUnknown(pName, pUnk) {}

CUnknown::~CUnknown() = default;

STDMETHODIMP CUnknown::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown)) return GetInterface(&m_NonDelegating, ppv);
  *ppv = NULL;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CUnknown::NonDelegatingAddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) CUnknown::NonDelegatingRelease() {
  const LONG lRef = InterlockedDecrement(&m_cRef);
  if (lRef == 0) {
    // A count of 1 while the destructor runs keeps a reference taken and dropped there
    // from deleting the object a second time.
    m_cRef = 1;
    delete this;
    // The object is gone here, so m_cRef must not be read again.
    return 0;
  }
  return static_cast<ULONG>(lRef);
}

HRESULT WINAPI GetInterface(LPUNKNOWN pUnk, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = pUnk;
  // Adding through pUnk charges the reference to whichever unknown that interface forwards to.
  pUnk->AddRef();
  return S_OK;
}
