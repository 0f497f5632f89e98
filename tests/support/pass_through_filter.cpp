/*
 * Forwards a video stream through two pins without copying or queueing: stream calls on the input
 * pin run the matching delivery on the output pin, on the caller's thread. The output pin offers
 * the type of the input connection, so the input has to connect first. Quality messages travel the
 * other way, from the output pin's Notify back upstream.
 */
#include "tests/support/pass_through_filter.h"

CPassInputPin::CPassInputPin(CPassThroughFilter* pFilter, CCritSec* pLock, HRESULT* phr)
    : CBaseInputPin(nullptr, pFilter, pLock, phr, L"Input"), m_pPassFilter(pFilter) {}

HRESULT CPassInputPin::CheckMediaType(const CMediaType* pmt) {
  return IsEqualGUID(*pmt->Type(), MEDIATYPE_Video) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

STDMETHODIMP CPassInputPin::Receive(IMediaSample* pSample) {
  const HRESULT hr = CBaseInputPin::Receive(pSample);
  // The base returns S_FALSE while flushing; that sample is neither counted nor passed on.
  if (hr != S_OK) return hr;
  InterlockedIncrement(&m_cReceived);
  return m_pPassFilter->m_Output.Deliver(pSample);
}

STDMETHODIMP CPassInputPin::EndOfStream() { return m_pPassFilter->m_Output.DeliverEndOfStream(); }

STDMETHODIMP CPassInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
  CBasePin::NewSegment(tStart, tStop, dRate);
  return m_pPassFilter->m_Output.DeliverNewSegment(tStart, tStop, dRate);
}

STDMETHODIMP CPassInputPin::BeginFlush() {
  CAutoLock lock(m_pLock);
  // This pin starts refusing samples before downstream flushes; EndFlush reverses the order, so
  // none gets through until downstream has finished.
  const HRESULT hr = CBaseInputPin::BeginFlush();
  if (FAILED(hr)) return hr;
  return m_pPassFilter->m_Output.DeliverBeginFlush();
}

STDMETHODIMP CPassInputPin::EndFlush() {
  CAutoLock lock(m_pLock);
  const HRESULT hr = m_pPassFilter->m_Output.DeliverEndFlush();
  if (FAILED(hr)) return hr;
  return CBaseInputPin::EndFlush();
}

CPassOutputPin::CPassOutputPin(CPassThroughFilter* pFilter, CCritSec* pLock, HRESULT* phr)
    : CBaseOutputPin(nullptr, pFilter, pLock, phr, L"Output"), m_pPassFilter(pFilter) {}

HRESULT CPassOutputPin::CheckMediaType(const CMediaType* pmt) {
  CMediaType mtInput;
  if (FAILED(m_pPassFilter->m_Input.ConnectionMediaType(&mtInput))) return VFW_E_NOT_CONNECTED;
  return *pmt == mtInput ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CPassOutputPin::GetMediaType(int iPosition, CMediaType* pmt) {
  if (iPosition < 0) return E_INVALIDARG;
  if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
  // Without an input connection the list is empty rather than an error.
  return SUCCEEDED(m_pPassFilter->m_Input.ConnectionMediaType(pmt)) ? S_OK : VFW_S_NO_MORE_ITEMS;
}

HRESULT CPassOutputPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProps) {
  // Only missing values are filled in: 0 buffers of 0 bytes become 1 of 1, while 4 of 1024 stay.
  if (pProps->cBuffers <= 0) pProps->cBuffers = 1;
  if (pProps->cbBuffer <= 0) pProps->cbBuffer = 1;
  ALLOCATOR_PROPERTIES actual;
  return pAlloc->SetProperties(pProps, &actual);
}

STDMETHODIMP CPassOutputPin::Notify(IBaseFilter* /*pSender*/, Quality q) {
  return m_pPassFilter->m_Input.PassNotify(q);
}

CPassThroughFilter::CPassThroughFilter()
    : CBaseFilter(nullptr, nullptr, &m_csFilter, GUID_NULL),
      m_Input(this, &m_csFilter, nullptr),
      m_Output(this, &m_csFilter, nullptr) {}

CBasePin* CPassThroughFilter::GetPin(int n) {
  if (n == 0) return &m_Input;
  if (n == 1) return &m_Output;
  return nullptr;
}
