/*
 * Receives samples for a filter and decides whether each may go on to the derived pin's
 * processing. The allocator comes from GetAllocator or NotifyAllocator, is decommitted by Inactive
 * and is given up in BreakConnect. Receive asks CheckStreaming first, then fills m_SampleProps and
 * checks an attached format change. A refused format sets the run-time error, which turns later
 * samples away until EndFlush or Inactive clears it. The flushing flag is atomic because Receive
 * reads it without taking m_pLock.
 */
#include "baseclasses/input_pin.h"

#include <cstring>
#include <new>

#include "baseclasses/allocator.h"

CBaseInputPin::CBaseInputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock,
                             HRESULT* phr, LPCWSTR pName)
    : CBasePin(pObjectName, pFilter, pLock, phr, pName, PINDIR_INPUT),
      m_pAllocator(NULL),
      m_bReadOnly(FALSE),
      m_bFlushing(FALSE) {
  // Zeroing leaves pMediaType and pbBuffer null until the first sample fills the structure.
  std::memset(&m_SampleProps, 0, sizeof(m_SampleProps));
}

CBaseInputPin::~CBaseInputPin() {
  if (m_pAllocator) {
    m_pAllocator->Release();
    m_pAllocator = NULL;
  }
}

STDMETHODIMP CBaseInputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (IsEqualIID(riid, IID_IMemInputPin))
    return GetInterface(static_cast<IMemInputPin*>(this), ppv);
  return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseInputPin::GetAllocator(IMemAllocator** ppAllocator) {
  if (!ppAllocator) return E_POINTER;
  CAutoLock lock(m_pLock);
  *ppAllocator = NULL;
  // The allocator is created on first demand and kept, so later calls return the same one until
  // NotifyAllocator or BreakConnect replaces or drops it.
  if (!m_pAllocator) {
    HRESULT hr = S_OK;
    CMemAllocator* pAllocator = new (std::nothrow) CMemAllocator(NULL, NULL, &hr);
    if (!pAllocator) return E_OUTOFMEMORY;
    // This temporary reference keeps the new object alive while its interface is queried. The
    // reference that stays is the one the query stores in m_pAllocator, so the temporary one is
    // released on success and failure alike.
    pAllocator->NonDelegatingAddRef();
    if (FAILED(hr)) {
      pAllocator->NonDelegatingRelease();
      return hr;
    }
    hr = pAllocator->NonDelegatingQueryInterface(IID_IMemAllocator,
                                                 reinterpret_cast<void**>(&m_pAllocator));
    pAllocator->NonDelegatingRelease();
    if (FAILED(hr)) return hr;
  }
  *ppAllocator = m_pAllocator;
  m_pAllocator->AddRef();
  return S_OK;
}

STDMETHODIMP CBaseInputPin::NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) {
  if (!pAllocator) return E_POINTER;
  CAutoLock lock(m_pLock);
  // Referencing the new allocator before releasing the old one matters when both are the same
  // object, which could otherwise be destroyed in between.
  pAllocator->AddRef();
  if (m_pAllocator) m_pAllocator->Release();
  m_pAllocator = pAllocator;
  m_bReadOnly = static_cast<BYTE>(bReadOnly ? TRUE : FALSE);
  return S_OK;
}

HRESULT CBaseInputPin::BreakConnect() {
  if (m_pAllocator) {
    // Samples still out keep a decommitted allocator alive until they return.
    m_pAllocator->Decommit();
    m_pAllocator->Release();
    m_pAllocator = NULL;
  }
  return S_OK;
}

STDMETHODIMP CBaseInputPin::Receive(IMediaSample* pSample) {
  if (!pSample) return E_POINTER;
  HRESULT hr = CheckStreaming();
  // S_FALSE during a flush has to leave here too, so the test is against S_OK and not FAILED.
  if (hr != S_OK) return hr;

  IMediaSample2* pSample2 = NULL;
  if (SUCCEEDED(pSample->QueryInterface(IID_IMediaSample2, reinterpret_cast<void**>(&pSample2)))) {
    hr = pSample2->GetProperties(sizeof(m_SampleProps), reinterpret_cast<BYTE*>(&m_SampleProps));
    // The interface is released at once, and pSample2 serves below just as a sign of which branch
    // filled the properties. The sample itself stays alive through the caller's reference.
    pSample2->Release();
    if (FAILED(hr)) return hr;
  } else {
    // The properties the IMediaSample getters give; the attached type is a copy, freed
    // once the check is done.
    m_SampleProps.cbData = sizeof(m_SampleProps);
    m_SampleProps.dwTypeSpecificFlags = 0;
    m_SampleProps.dwStreamId = AM_STREAM_MEDIA;
    m_SampleProps.dwSampleFlags = 0;
    if (pSample->IsDiscontinuity() == S_OK)
      m_SampleProps.dwSampleFlags |= AM_SAMPLE_DATADISCONTINUITY;
    if (pSample->IsPreroll() == S_OK) m_SampleProps.dwSampleFlags |= AM_SAMPLE_PREROLL;
    if (pSample->IsSyncPoint() == S_OK) m_SampleProps.dwSampleFlags |= AM_SAMPLE_SPLICEPOINT;
    // A sample with a start but no stop returns VFW_S_NO_STOP_TIME, a success code other than
    // S_OK, so it gets AM_SAMPLE_TIMEVALID without AM_SAMPLE_STOPVALID. On failure neither flag is
    // set, and tStart and tStop must not be relied on.
    hr = pSample->GetTime(&m_SampleProps.tStart, &m_SampleProps.tStop);
    if (SUCCEEDED(hr)) {
      m_SampleProps.dwSampleFlags |= AM_SAMPLE_TIMEVALID;
      if (hr == S_OK) m_SampleProps.dwSampleFlags |= AM_SAMPLE_STOPVALID;
    }
    m_SampleProps.pMediaType = NULL;
    if (pSample->GetMediaType(&m_SampleProps.pMediaType) == S_OK)
      m_SampleProps.dwSampleFlags |= AM_SAMPLE_TYPECHANGED;
    pSample->GetPointer(&m_SampleProps.pbBuffer);
    m_SampleProps.lActual = pSample->GetActualDataLength();
    m_SampleProps.cbBuffer = pSample->GetSize();
  }

  hr = S_OK;
  if ((m_SampleProps.dwSampleFlags & AM_SAMPLE_TYPECHANGED) && m_SampleProps.pMediaType &&
      CheckMediaType(static_cast<const CMediaType*>(m_SampleProps.pMediaType)) != S_OK) {
    // A type the pin cannot take ends the stream with an error.
    EndOfStream();
    m_bRunTimeError = true;
    m_pFilter->NotifyEvent(EC_ERRORABORT, VFW_E_TYPE_NOT_ACCEPTED, 0);
    hr = VFW_E_INVALIDMEDIATYPE;
  }
  // GetMediaType returned a copy that must be freed here, whereas GetProperties lends the sample's
  // own type, which must not be. After the fallback branch pMediaType is null even if
  // AM_SAMPLE_TYPECHANGED is still set.
  if (!pSample2) {
    DeleteMediaType(m_SampleProps.pMediaType);
    m_SampleProps.pMediaType = NULL;
  }
  return hr;
}

STDMETHODIMP CBaseInputPin::ReceiveMultiple(IMediaSample** pSamples, LONG nSamples,
                                            LONG* nSamplesProcessed) {
  if (!pSamples || !nSamplesProcessed) return E_POINTER;
  HRESULT hr = S_OK;
  *nSamplesProcessed = 0;
  while (nSamples-- > 0) {
    // The count of accepted samples doubles as the index of the next one. With three samples and
    // S_FALSE from the second, the count ends at 1 and S_FALSE is returned. With nSamples at zero
    // or below, the result is S_OK and a count of 0.
    hr = Receive(pSamples[*nSamplesProcessed]);
    if (hr != S_OK) break;
    (*nSamplesProcessed)++;
  }
  return hr;
}

STDMETHODIMP CBaseInputPin::ReceiveCanBlock() {
  const int cPins = m_pFilter->GetPinCount();
  int cOutputPins = 0;
  for (int c = 0; c < cPins; c++) {
    CBasePin* pPin = m_pFilter->GetPin(c);
    if (!pPin) continue;
    PIN_DIRECTION pd;
    if (FAILED(pPin->QueryDirection(&pd)) || pd != PINDIR_OUTPUT) continue;
    // Unconnected output pins count as well, so a filter whose outputs are all unconnected answers
    // S_FALSE, while one without outputs answers S_OK.
    cOutputPins++;
    IPin* pConnected = pPin->GetConnected();
    if (!pConnected) continue;
    IMemInputPin* pInputPin = NULL;
    if (SUCCEEDED(
            pConnected->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&pInputPin)))) {
      const HRESULT hr = pInputPin->ReceiveCanBlock();
      pInputPin->Release();
      // An error from the peer is treated like S_OK: unless it clearly says S_FALSE, it is assumed
      // to block.
      if (hr != S_FALSE) return S_OK;
    } else {
      // A peer without IMemInputPin may do anything.
      return S_OK;
    }
  }
  return cOutputPins == 0 ? S_OK : S_FALSE;
}

STDMETHODIMP CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* /*pProps*/) {
  return E_NOTIMPL;
}

STDMETHODIMP CBaseInputPin::BeginFlush() {
  CAutoLock lock(m_pLock);
  m_bFlushing = TRUE;
  return S_OK;
}

STDMETHODIMP CBaseInputPin::EndFlush() {
  CAutoLock lock(m_pLock);
  m_bFlushing = FALSE;
  m_bRunTimeError = false;
  return S_OK;
}

HRESULT CBaseInputPin::Inactive() {
  m_bRunTimeError = false;
  m_bFlushing = FALSE;
  // The flags are already cleared when a pin without an allocator reports this error, which
  // CBaseFilter::Stop passes on if it is the first failure.
  if (!m_pAllocator) return VFW_E_NO_ALLOCATOR;
  return m_pAllocator->Decommit();
}

HRESULT CBaseInputPin::CheckStreaming() {
  if (!IsConnected() || IsStopped()) return VFW_E_WRONG_STATE;
  // Flushing is tested before the run-time error, so samples arriving in a flush get S_FALSE even
  // after an error.
  if (m_bFlushing) return S_FALSE;
  if (m_bRunTimeError) return VFW_E_RUNTIME_ERROR;
  return S_OK;
}

HRESULT CBaseInputPin::PassNotify(Quality& q) {
  // A sink in m_pQSink takes precedence, and the connected pin is then not asked at all.
  if (m_pQSink) return m_pQSink->Notify(m_pFilter, q);
  if (!m_Connected) return VFW_E_NOT_FOUND;
  IQualityControl* pQualityControl = NULL;
  if (FAILED(m_Connected->QueryInterface(IID_IQualityControl,
                                         reinterpret_cast<void**>(&pQualityControl))))
    return VFW_E_NOT_FOUND;
  const HRESULT hr = pQualityControl->Notify(m_pFilter, q);
  pQualityControl->Release();
  return hr;
}
