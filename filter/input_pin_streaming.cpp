// The input pin's sample flow: each entry takes the streaming lock once and hands the sample,
// end of stream or new segment to the filter; flushing passes through to the output pin.
#include "filter/input_pin.h"
#include "filter/output_pin.h"

STDMETHODIMP CFramerateConverterInputPin::Receive(IMediaSample* pSample) {
  if (m_pSite == nullptr) return E_UNEXPECTED;
  CAutoLock lock(m_pSite->StreamingLock());
  if (pSample == nullptr) return E_INVALIDARG;
  const unsigned nGeneration = m_pSite->FlushGeneration();
  // S_FALSE while flushing (or after an error): the sample goes no further.
  const HRESULT hrBase = CBaseInputPin::Receive(pSample);
  if (hrBase != S_OK) return hrBase;
  AM_MEDIA_TYPE* pType = nullptr;
  if (pSample->GetMediaType(&pType) == S_OK && pType != nullptr) {
    const bool bFollowed = FollowedInStream(*pType);
    if (bFollowed) m_pSite->TakeInputTiming(pType);
    DeleteMediaType(pType);
    if (!bFollowed) {
      // Another picture on the sample (QueryAccept answered S_FALSE): as for a type the pin
      // does not accept, the stream ends with an error; the frames are never read in a
      // geometry they do not have.
      EndOfStream();
      m_bRunTimeError = true;
      m_pFilter->NotifyEvent(EC_ERRORABORT, VFW_E_TYPE_NOT_ACCEPTED, 0);
      return VFW_E_INVALIDMEDIATYPE;
    }
  }
  return m_pSite->ReceiveSample(pSample, nGeneration);
}

STDMETHODIMP CFramerateConverterInputPin::EndOfStream() {
  if (m_pSite == nullptr) return E_UNEXPECTED;
  CAutoLock lock(m_pSite->StreamingLock());
  return m_pSite->EndOfInputStream();
}

STDMETHODIMP CFramerateConverterInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop,
                                                     double dRate) {
  if (m_pSite == nullptr) return E_UNEXPECTED;
  CAutoLock lock(m_pSite->StreamingLock());
  const HRESULT hr = CBasePin::NewSegment(tStart, tStop, dRate);
  if (FAILED(hr)) return hr;
  return m_pSite->NewInputSegment(tStart, tStop, dRate);
}

// Flushing takes only the filter lock: it must get through while a Receive waits downstream.
STDMETHODIMP CFramerateConverterInputPin::BeginFlush() {
  if (m_pSite == nullptr) return E_UNEXPECTED;
  CAutoLock lock(m_pLock);
  HRESULT hr = CBaseInputPin::BeginFlush();
  if (SUCCEEDED(hr)) {
    m_pSite->BeginInputFlush();
    hr = m_pSite->OutputPin().DeliverBeginFlush();
  }
  return hr;
}

STDMETHODIMP CFramerateConverterInputPin::EndFlush() {
  if (m_pSite == nullptr) return E_UNEXPECTED;
  CAutoLock lock(m_pLock);
  HRESULT hr = m_pSite->OutputPin().DeliverEndFlush();
  if (SUCCEEDED(hr)) hr = CBaseInputPin::EndFlush();
  return hr;
}
