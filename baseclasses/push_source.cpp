#include "baseclasses/push_source.h"

#include <exception>

CPushSourcePin::CPushSourcePin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock,
                               HRESULT* phr, LPCWSTR pName, long nMinBuffers)
    : CBaseOutputPin(pObjectName, pFilter, pLock, phr, pName), m_nMinBuffers(nMinBuffers) {}

HRESULT CPushSourcePin::GetMediaType(int iPosition, CMediaType* pMediaType) {
  if (iPosition < 0) return E_INVALIDARG;
  if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
  return OfferedType(pMediaType);
}

HRESULT CPushSourcePin::CheckMediaType(const CMediaType* pmt) {
  CMediaType mine;
  const HRESULT hr = OfferedType(&mine);
  if (FAILED(hr)) return hr;
  return (pmt != nullptr && *pmt == mine) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CPushSourcePin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) {
  const long frame = SampleBytes();
  if (pRequest->cBuffers < m_nMinBuffers) pRequest->cBuffers = m_nMinBuffers;
  if (pRequest->cbBuffer < frame) pRequest->cbBuffer = frame;
  if (pRequest->cbAlign < 1) pRequest->cbAlign = 1;
  ALLOCATOR_PROPERTIES actual = {};
  const HRESULT hr = pAlloc->SetProperties(pRequest, &actual);
  if (FAILED(hr)) return hr;
  return (actual.cbBuffer >= frame && actual.cBuffers >= 1) ? S_OK : E_FAIL;
}

HRESULT CPushSourcePin::Active() {
  const HRESULT hr = CBaseOutputPin::Active();
  if (FAILED(hr)) return hr;
  m_bStop = false;
  m_nSent = 0;
  m_hThread = CreateThread(NULL, 0, ThreadEntry, this, 0, NULL);
  return m_hThread ? S_OK : E_OUTOFMEMORY;
}

HRESULT CPushSourcePin::Inactive() {
  m_bStop = true;
  // Decommitting first frees a thread that waits in GetBuffer; one in the downstream pin's
  // Receive returns once that pin is stopped, as a graph stops the filters downstream first.
  const HRESULT hr = CBaseOutputPin::Inactive();
  if (m_hThread) {
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    m_hThread = NULL;
  }
  return hr;
}

DWORD WINAPI CPushSourcePin::ThreadEntry(LPVOID pv) {
  static_cast<CPushSourcePin*>(pv)->Stream();
  return 0;
}

void CPushSourcePin::Stream() {
  LONGLONG n = 0;
  StreamEnd eEnd = StreamEnd::kFailed;
  std::string what;
  try {
    DeliverNewSegment(0, SegmentStop(), 1.0);
    eEnd = PushFrames(&n);
  } catch (const std::exception& e) {  // a read error, or memory exhausted
    what = e.what();
  }
  if (!m_bStop) DeliverEndOfStream();
  StreamEnded(eEnd, n, what);
}

CPushSourcePin::StreamEnd CPushSourcePin::PushFrames(LONGLONG* pnFrame) {
  for (LONGLONG& n = *pnFrame;; ++n) {
    if (m_bStop) return StreamEnd::kStopped;
    REFERENCE_TIME start = 0, stop = 0;
    if (!FrameTimes(n, &start, &stop)) return StreamEnd::kLastFrame;
    IMediaSample* pSample = nullptr;
    HRESULT hr = GetDeliveryBuffer(&pSample, &start, &stop, 0);
    if (FAILED(hr) || pSample == nullptr)
      return m_bStop ? StreamEnd::kStopped : StreamEnd::kNoBuffer;
    struct Held {
      IMediaSample* pSample;
      ~Held() { pSample->Release(); }
    } held{pSample};
    BYTE* pData = nullptr;
    pSample->GetPointer(&pData);
    if (pData == nullptr) return StreamEnd::kNoData;
    hr = FillFrame(n, pData, pSample->GetSize(), &start, &stop);
    if (hr == S_FALSE) return StreamEnd::kLastFrame;
    if (FAILED(hr)) return StreamEnd::kFailed;
    pSample->SetActualDataLength(SampleBytes());
    pSample->SetTime(&start, &stop);
    pSample->SetSyncPoint(TRUE);
    pSample->SetDiscontinuity(n == 0);
    hr = Deliver(pSample);
    m_nSent = n + 1;
    if (hr != S_OK) {
      if (m_bStop) return StreamEnd::kStopped;
      return FAILED(hr) ? StreamEnd::kRefused : StreamEnd::kDeclined;
    }
  }
}
