/*
 * Walks a filter's pins by index and hands them out with a reference added. The filter's pin
 * version, noted at creation or Reset, is checked before Next, Skip or Clone relies on the
 * position, because an index may name another pin once the set has changed.
 */
#include "baseclasses/enum_pins.h"

#include <new>

#include "baseclasses/pin.h"

CEnumPins::CEnumPins(CBaseFilter* pFilter, CEnumPins* pEnumPins)
    : m_cRef(1),
      m_pFilter(pFilter),
      m_Position(pEnumPins ? pEnumPins->m_Position : 0),
      m_Version(pEnumPins ? pEnumPins->m_Version : pFilter->GetPinVersion()) {
  // Keeps the filter alive for the later GetPinCount and GetPin calls, even if the caller lets go
  // of it first.
  m_pFilter->AddRef();
}

CEnumPins::~CEnumPins() { m_pFilter->Release(); }

STDMETHODIMP CEnumPins::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (IsEqualIID(riid, IID_IEnumPins) || IsEqualIID(riid, IID_IUnknown)) {
    *ppv = static_cast<IEnumPins*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = NULL;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CEnumPins::AddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) CEnumPins::Release() {
  const LONG lRef = InterlockedDecrement(&m_cRef);
  if (lRef == 0) delete this;
  return static_cast<ULONG>(lRef);
}

STDMETHODIMP CEnumPins::Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) {
  if (!ppPins) return E_POINTER;
  if (cPins > 1 && !pcFetched) return E_INVALIDARG;
  if (pcFetched) *pcFetched = 0;
  if (AreWeOutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
  ULONG cFetched = 0;
  const int cTotal = m_pFilter->GetPinCount();
  while (cFetched < cPins && m_Position < cTotal) {
    // The position moves on even when the filter gives null for an index, so that index is passed
    // over without counting as fetched.
    CBasePin* pPin = m_pFilter->GetPin(m_Position++);
    if (!pPin) continue;
    ppPins[cFetched] = pPin;
    pPin->AddRef();
    cFetched++;
  }
  if (pcFetched) *pcFetched = cFetched;
  // With 3 pins and the position at 1, a request for 3 gives two pins and S_FALSE.
  return cFetched == cPins ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumPins::Skip(ULONG cPins) {
  if (AreWeOutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
  const ULONG cLeft = static_cast<ULONG>(m_pFilter->GetPinCount() - m_Position);
  // Too long a skip moves nothing, unlike CEnumMediaTypes::Skip: with 4 pins and the position at
  // 3, skipping 2 gives S_FALSE and the position stays 3.
  if (cPins > cLeft) return S_FALSE;
  m_Position += static_cast<int>(cPins);
  return S_OK;
}

STDMETHODIMP CEnumPins::Reset() {
  m_Version = m_pFilter->GetPinVersion();
  m_Position = 0;
  return S_OK;
}

STDMETHODIMP CEnumPins::Clone(IEnumPins** ppEnum) {
  if (!ppEnum) return E_POINTER;
  *ppEnum = NULL;
  if (AreWeOutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
  // The new enumerator starts with a count of 1, which is the caller's reference.
  CEnumPins* pEnum = new (std::nothrow) CEnumPins(m_pFilter, this);
  if (!pEnum) return E_OUTOFMEMORY;
  *ppEnum = pEnum;
  return S_OK;
}
