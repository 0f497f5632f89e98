/*
 * Carries samples from an output pin to its peer. CheckConnect obtains the peer's IMemInputPin,
 * CompleteConnect then agrees on an allocator, Active commits it, and GetDeliveryBuffer and
 * Deliver move the samples; Inactive decommits and BreakConnect gives up both interfaces. Stream
 * events such as end of stream and flushes go through the connected IPin instead of IMemInputPin.
 */
#include "baseclasses/output_pin.h"

#include <cstring>
#include <new>

#include "baseclasses/allocator.h"

CBaseOutputPin::CBaseOutputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock,
                               HRESULT* phr, LPCWSTR pName)
    : CBasePin(pObjectName, pFilter, pLock, phr, pName, PINDIR_OUTPUT),
      m_pAllocator(NULL),
      m_pInputPin(NULL) {}

CBaseOutputPin::~CBaseOutputPin() {
  if (m_pAllocator) m_pAllocator->Release();
  if (m_pInputPin) m_pInputPin->Release();
}

HRESULT CBaseOutputPin::CompleteConnect(IPin* /*pReceivePin*/) {
  // Needs the m_pInputPin that CheckConnect stored. DecideAllocator overwrites m_pAllocator
  // without releasing it, so an earlier connection must have been broken first.
  return DecideAllocator(m_pInputPin, &m_pAllocator);
}

HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc) {
  *ppAlloc = NULL;
  // Both attempts below share this structure, so whatever DecideBufferSize changes in the first is
  // still there in the second.
  ALLOCATOR_PROPERTIES prop;
  std::memset(&prop, 0, sizeof(prop));
  pPin->GetAllocatorRequirements(&prop);
  if (prop.cbAlign == 0) prop.cbAlign = 1;

  // Sizes *ppAlloc and announces it downstream; on failure it is released.
  auto TryAllocator = [&](HRESULT hr) {
    // Each step runs only if the one before succeeded, so hr keeps the first failure. FALSE tells
    // the peer that the samples are not read-only.
    if (SUCCEEDED(hr)) hr = DecideBufferSize(*ppAlloc, &prop);
    if (SUCCEEDED(hr)) hr = pPin->NotifyAllocator(*ppAlloc, FALSE);
    // Clearing the pointer lets the second attempt start afresh and leaves the caller with null if
    // both fail.
    if (FAILED(hr) && *ppAlloc) {
      (*ppAlloc)->Release();
      *ppAlloc = NULL;
    }
    return hr;
  };
  if (SUCCEEDED(TryAllocator(pPin->GetAllocator(ppAlloc)))) return S_OK;
  // The downstream allocator would not do: one of our own, with the same properties.
  return TryAllocator(InitAllocator(ppAlloc));
}

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** ppSample, REFERENCE_TIME* pStartTime,
                                          REFERENCE_TIME* pEndTime, DWORD dwFlags) {
  if (!m_pAllocator) return VFW_E_NO_ALLOCATOR;
  return m_pAllocator->GetBuffer(ppSample, pStartTime, pEndTime, dwFlags);
}

HRESULT CBaseOutputPin::Deliver(IMediaSample* pSample) {
  if (!m_pInputPin) return VFW_E_NOT_CONNECTED;
  return m_pInputPin->Receive(pSample);
}

HRESULT CBaseOutputPin::InitAllocator(IMemAllocator** ppAlloc) {
  HRESULT hr = S_OK;
  CMemAllocator* pAllocator = new (std::nothrow) CMemAllocator(NULL, NULL, &hr);
  if (!pAllocator) return E_OUTOFMEMORY;
  // This temporary reference holds the object during the query. Dropping it afterwards leaves just
  // the caller's reference on success, or destroys the object on failure.
  pAllocator->NonDelegatingAddRef();
  if (SUCCEEDED(hr))
    hr = pAllocator->NonDelegatingQueryInterface(IID_IMemAllocator,
                                                 reinterpret_cast<void**>(ppAlloc));
  pAllocator->NonDelegatingRelease();
  return hr;
}

HRESULT CBaseOutputPin::BreakConnect() {
  if (m_pAllocator) {
    // Decommitting first ends waits in GetBuffer, which releasing alone would not do while others
    // still hold the allocator.
    m_pAllocator->Decommit();
    m_pAllocator->Release();
    m_pAllocator = NULL;
  }
  if (m_pInputPin) {
    m_pInputPin->Release();
    m_pInputPin = NULL;
  }
  return S_OK;
}

HRESULT CBaseOutputPin::Active() {
  if (!m_pAllocator) return VFW_E_NO_ALLOCATOR;
  return m_pAllocator->Commit();
}

HRESULT CBaseOutputPin::Inactive() {
  // Reset before the allocator test, so that it happens even when the pin has none.
  m_bRunTimeError = false;
  if (!m_pAllocator) return VFW_E_NO_ALLOCATOR;
  return m_pAllocator->Decommit();
}

HRESULT CBaseOutputPin::CheckConnect(IPin* pPin) {
  HRESULT hr = CBasePin::CheckConnect(pPin);
  if (FAILED(hr)) return hr;
  // An earlier attempt may have left its interface here; it is released so that a repeated check
  // does not leak it.
  if (m_pInputPin) {
    m_pInputPin->Release();
    m_pInputPin = NULL;
  }
  hr = pPin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&m_pInputPin));
  if (FAILED(hr)) {
    // Null keeps BreakConnect and the destructor from releasing an interface that was not
    // obtained.
    m_pInputPin = NULL;
    return E_NOINTERFACE;
  }
  return S_OK;
}

STDMETHODIMP CBaseOutputPin::EndOfStream() { return E_UNEXPECTED; }

STDMETHODIMP CBaseOutputPin::BeginFlush() { return E_UNEXPECTED; }

STDMETHODIMP CBaseOutputPin::EndFlush() { return E_UNEXPECTED; }

HRESULT CBaseOutputPin::DeliverEndOfStream() {
  if (!m_Connected) return VFW_E_NOT_CONNECTED;
  return m_Connected->EndOfStream();
}

HRESULT CBaseOutputPin::DeliverBeginFlush() {
  if (!m_Connected) return VFW_E_NOT_CONNECTED;
  return m_Connected->BeginFlush();
}

HRESULT CBaseOutputPin::DeliverEndFlush() {
  if (!m_Connected) return VFW_E_NOT_CONNECTED;
  return m_Connected->EndFlush();
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop,
                                          double dRate) {
  if (!m_Connected) return VFW_E_NOT_CONNECTED;
  return m_Connected->NewSegment(tStart, tStop, dRate);
}
