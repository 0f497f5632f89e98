// The output pin's streaming side: the output queue from Active to Inactive, delivery and the
// forwarding of end of stream, segments and flushing through it, the seeking pass-through
// and quality messages passed upstream.
#include <new>

#include "filter/buffer_resize.h"
#include "filter/input_pin.h"
#include "filter/output_pin.h"

HRESULT CFramerateConverterOutputPin::Active() {
  if (!IsConnected()) return S_OK;
  if (m_pOutputQueue == nullptr) {
    HRESULT hr = S_OK;
    m_pOutputQueue = new (std::nothrow)
        COutputQueue(m_Connected, &hr, TRUE, TRUE, 1, FALSE, 10, THREAD_PRIORITY_NORMAL, false);
    if (m_pOutputQueue == nullptr) return E_OUTOFMEMORY;
    if (FAILED(hr)) {
      delete m_pOutputQueue;
      m_pOutputQueue = nullptr;
      return hr;
    }
  }
  // A queue is bound to the pin connected now: one left by a failed activation (the allocator
  // not committed) would outlive a reconnection to another pin.
  const HRESULT hr = CBaseOutputPin::Active();
  if (FAILED(hr)) {
    delete m_pOutputQueue;
    m_pOutputQueue = nullptr;
  }
  return hr;
}

// Stop calls this holding the filter lock and m_csReceive, so no delivery runs meanwhile.
HRESULT CFramerateConverterOutputPin::Inactive() {
  if (m_pOutputQueue != nullptr) {
    delete m_pOutputQueue;
    m_pOutputQueue = nullptr;
  }
  return CBaseOutputPin::Inactive();
}

// Caller holds the streaming lock. The queue takes over the reference added here.
HRESULT CFramerateConverterOutputPin::Deliver(IMediaSample* pSample) {
  AssertLockHeld(m_pSite->StreamingLock());
  if (pSample == nullptr) return E_POINTER;
  if (m_pOutputQueue == nullptr) return S_OK;
  pSample->AddRef();
  return m_pOutputQueue->Receive(pSample);
}

HRESULT CFramerateConverterOutputPin::WaitUntilDelivered() {
  for (DWORD waited = 0; m_pOutputQueue != nullptr && !m_pOutputQueue->IsIdle(); ++waited) {
    if (waited >= kDeliveryWaitMs) return VFW_E_TIMEOUT;
    Sleep(1);
  }
  return S_OK;
}

HRESULT CFramerateConverterOutputPin::DeliverEndOfStream() {
  AssertLockHeld(m_pSite->StreamingLock());
  if (m_pOutputQueue != nullptr) m_pOutputQueue->EOS();
  return S_OK;
}

HRESULT CFramerateConverterOutputPin::DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop,
                                                        double dRate) {
  AssertLockHeld(m_pSite->StreamingLock());
  if (m_pOutputQueue != nullptr) m_pOutputQueue->NewSegment(tStart, tStop, dRate);
  return S_OK;
}

HRESULT CFramerateConverterOutputPin::DeliverBeginFlush() {
  CAutoLock lock(m_pLock);
  if (m_pOutputQueue != nullptr) m_pOutputQueue->BeginFlush();
  return S_OK;
}

HRESULT CFramerateConverterOutputPin::DeliverEndFlush() {
  CAutoLock lock(m_pLock);
  if (m_pOutputQueue != nullptr) m_pOutputQueue->EndFlush();
  return S_OK;
}

STDMETHODIMP CFramerateConverterOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (riid == IID_IMediaPosition || riid == IID_IMediaSeeking) {
    if (m_pPosition == nullptr) {
      HRESULT hr = CreatePosPassThru(GetOwner(), FALSE, &m_pSite->InputPin(), &m_pPosition);
      if (FAILED(hr)) {
        m_pPosition = nullptr;
        return hr;
      }
    }
    return m_pPosition->QueryInterface(riid, ppv);
  }
  return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CFramerateConverterOutputPin::Notify(IBaseFilter* pSender, Quality q) {
  (void)pSender;
  Quality copy = q;
  return m_pSite->InputPin().PassNotify(copy);
}

HRESULT CFramerateConverterOutputPin::GetFrameBuffer(DWORD dwFlags, IMediaSample** ppSample,
                                                     BYTE** ppData) {
  *ppSample = nullptr;
  *ppData = nullptr;
  IMediaSample* pSample = nullptr;
  HRESULT hr = GetDeliveryBuffer(&pSample, nullptr, nullptr, dwFlags);
  if (FAILED(hr)) return hr;
  if (pSample == nullptr) return E_POINTER;
  BYTE* pData = nullptr;
  hr = pSample->GetPointer(&pData);
  if (FAILED(hr) || pData == nullptr) {
    pSample->Release();
    return FAILED(hr) ? hr : E_POINTER;
  }
  *ppSample = pSample;
  *ppData = pData;
  return S_OK;
}

SourcePicture CFramerateConverterOutputPin::PictureOf(IMediaSample* pSample) {
  SourcePicture picture;
  BYTE* pData = nullptr;
  if (pSample != nullptr && SUCCEEDED(pSample->GetPointer(&pData)) && pData != nullptr) {
    picture.data = pData;
    picture.size = pSample->GetSize();
  }
  return picture;
}
