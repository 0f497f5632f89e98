/*
 * Ends the stream under test with an input pin that negotiates by the recorder's settings and
 * turns what reaches it into recorded events. The recorder's mutex guards those settings, the
 * events and the held sample, while the filter lock guards the pin's allocator. A sample passes
 * the base check, then refusal, then blocking, and only then is it copied into an event and
 * perhaps held. The mutex is not recursive, so it is let go before calls that take it again, such
 * as Add, Keep and CheckMediaType.
 */
#include "tests/support/harness_sink.h"

#include <chrono>
#include <cstdlib>

#include "formats/bitmap_header.h"
#include "tests/support/attaching_allocator.h"

CHarnessSinkPin::CHarnessSinkPin(CHarnessSink* pFilter, CCritSec* pLock,
                                 std::shared_ptr<HarnessRecorder> pRecorder)
    : CBaseInputPin(nullptr, pFilter, pLock, nullptr, L"In"), m_pRecorder(std::move(pRecorder)) {}

HRESULT CHarnessSinkPin::CheckMediaType(const CMediaType* pmt) {
  std::lock_guard<std::mutex> lock(m_pRecorder->mutex);
  // The callback runs with the recorder's mutex held, so it must not call anything that locks it,
  // such as Add.
  return m_pRecorder->fnAccept ? m_pRecorder->fnAccept(*pmt) : S_OK;
}

HRESULT CHarnessSinkPin::GetMediaType(int iPosition, CMediaType* pmt) {
  if (iPosition < 0) return E_INVALIDARG;
  std::lock_guard<std::mutex> lock(m_pRecorder->mutex);
  // With two proposed types, positions 0 and 1 succeed and 2 ends the enumeration; with none,
  // position 0 already ends it.
  if (static_cast<size_t>(iPosition) >= m_pRecorder->proposedTypes.size())
    return VFW_S_NO_MORE_ITEMS;
  return pmt->Set(m_pRecorder->proposedTypes[static_cast<size_t>(iPosition)]);
}

STDMETHODIMP CHarnessSinkPin::ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) {
  bool bTake = false;
  {
    std::lock_guard<std::mutex> lock(m_pRecorder->mutex);
    bTake = m_pRecorder->bTakeReconnections;
  }
  // The base class handles a first connection, and refuses a second one while the pin is
  // connected.
  if (!IsConnected() || !bTake) return CBaseInputPin::ReceiveConnection(pConnector, pmt);
  if (pmt == nullptr) return E_POINTER;
  if (pConnector != m_Connected) return VFW_E_ALREADY_CONNECTED;
  const CMediaType mt(*pmt);
  // S_FALSE counts as a refusal too, although it is a success code.
  if (CheckMediaType(&mt) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
  const HRESULT hr = SetMediaType(&mt);
  if (FAILED(hr)) return hr;
  Keep(nullptr);  // a picture of the old type
  HarnessEvent event;
  event.eKind = HarnessEvent::kReconnection;
  event.mtAttached = mt;
  m_pRecorder->Add(std::move(event));
  return S_OK;
}

STDMETHODIMP CHarnessSinkPin::ReceiveCanBlock() {
  std::lock_guard<std::mutex> lock(m_pRecorder->mutex);
  return m_pRecorder->hrCanBlock;
}

STDMETHODIMP CHarnessSinkPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) {
  if (!pProps) return E_POINTER;
  std::lock_guard<std::mutex> lock(m_pRecorder->mutex);
  if (m_pRecorder->cSinkBuffers <= 0) return E_NOTIMPL;
  pProps->cBuffers = m_pRecorder->cSinkBuffers;
  pProps->cbBuffer = 0;
  pProps->cbAlign = 1;
  pProps->cbPrefix = 0;
  return S_OK;
}

void CHarnessSinkPin::AttachToNextBuffer(const AM_MEDIA_TYPE& mt) {
  CAutoLock lock(m_pLock);
  // m_pOwnAllocator holds no reference, so it is used only while it equals m_pAllocator, which
  // does. The null test covers both being null. When another allocator was agreed, the request is
  // dropped.
  if (m_pOwnAllocator != nullptr && m_pAllocator == m_pOwnAllocator) {
    m_pOwnAllocator->AttachToNextBuffer(mt);
  }
}

STDMETHODIMP CHarnessSinkPin::GetAllocator(IMemAllocator** ppAllocator) {
  if (!ppAllocator) return E_POINTER;
  CAutoLock lock(m_pLock);
  *ppAllocator = nullptr;
  if (!m_pAllocator) {
    HRESULT hr = S_OK;
    CAttachingAllocator<CMemAllocator>* pAllocator =
        new CAttachingAllocator<CMemAllocator>(nullptr, nullptr, &hr);
    // The new object starts with a count of 0. This temporary reference makes it 1, the query for
    // m_pAllocator 2, and the release below 1 again; after a failure that release destroys the
    // object instead.
    pAllocator->NonDelegatingAddRef();
    if (SUCCEEDED(hr)) {
      hr = pAllocator->NonDelegatingQueryInterface(IID_IMemAllocator,
                                                   reinterpret_cast<void**>(&m_pAllocator));
    }
    if (SUCCEEDED(hr)) m_pOwnAllocator = pAllocator;
    pAllocator->NonDelegatingRelease();
    if (FAILED(hr)) return hr;
  }
  *ppAllocator = m_pAllocator;
  m_pAllocator->AddRef();
  return S_OK;
}

// A 640x480 RGB32 picture has 1228800 bytes, and divided by 480 lines that gives 2560. The
// absolute value makes top-down pictures, with their negative height, give the same result.
LONG CHarnessSinkPin::LineBytes(const AM_MEDIA_TYPE* pmt) {
  const BITMAPINFOHEADER* pHeader = GetBitmapHeader(pmt ? pmt : &m_mt);
  if (!pHeader) return 0;
  const BitmapFields fields = ReadBitmapFields(pHeader);
  if (fields.height == 0) return 0;
  return static_cast<LONG>(GetBitmapSize(pHeader) / static_cast<DWORD>(std::abs(fields.height)));
}

STDMETHODIMP CHarnessSinkPin::Receive(IMediaSample* pSample) {
  // Runs without the mutex because the base class calls CheckMediaType for a sample with an
  // attached type. It gives S_FALSE during a flush, which goes back to the caller with nothing
  // recorded.
  HRESULT hr = CBaseInputPin::Receive(pSample);
  if (hr != S_OK) return hr;
  {
    std::unique_lock<std::mutex> lock(m_pRecorder->mutex);
    if (m_pRecorder->hrRefuse != S_OK) {
      m_pRecorder->nRefused++;
      m_pRecorder->changed.notify_all();
      return m_pRecorder->hrRefuse;
    }
    if (m_pRecorder->bBlock) {
      m_pRecorder->nBlocked++;
      m_pRecorder->changed.notify_all();
      // The wait gives up the mutex, so other threads can change the flags. An unblocked sample,
      // or one that has waited kWaitMs, goes on to be recorded; a released one returns S_FALSE and
      // leaves no event.
      m_pRecorder->changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [this] {
        return !m_pRecorder->bBlock || m_pRecorder->bReleased;
      });
      m_pRecorder->nBlocked--;
      if (m_pRecorder->bReleased) return S_FALSE;
    }
  }

  HarnessEvent event;
  event.eKind = HarnessEvent::kSample;
  event.pSample = pSample;
  REFERENCE_TIME tStart = 0;
  REFERENCE_TIME tStop = 0;
  hr = pSample->GetTime(&tStart, &tStop);
  event.bTimeSet = SUCCEEDED(hr);
  // VFW_S_NO_STOP_TIME is a success without a stop time, so tStop means something only when
  // bStopSet is true.
  event.bStopSet = hr == S_OK;
  if (event.bTimeSet) {
    event.tStart = tStart;
    event.tStop = tStop;
  }
  event.bSyncPoint = pSample->IsSyncPoint() == S_OK;
  event.bPreroll = pSample->IsPreroll() == S_OK;
  event.bDiscontinuity = pSample->IsDiscontinuity() == S_OK;
  AM_MEDIA_TYPE* pmt = nullptr;
  if (pSample->GetMediaType(&pmt) == S_OK && pmt) {
    event.bTypeAttached = true;
    event.mtAttached.Set(*pmt);
    // GetMediaType hands out an allocated copy that the caller must free.
    DeleteMediaType(pmt);
  }
  BYTE* pb = nullptr;
  pSample->GetPointer(&pb);
  const LONG lActual = pSample->GetActualDataLength();
  if (pb && lActual > 0) event.data.assign(pb, pb + lActual);
  if (lActual >= 4) event.nInputIndex = ReadStamp(pb);
  const LONG lLine = LineBytes(event.bTypeAttached ? &event.mtAttached : nullptr);
  // The whole 4-byte stamp must lie inside the data: with lines of 2560 bytes, at least 2564 bytes
  // are needed.
  if (lLine > 0 && lActual >= lLine + 4) event.nSecondLineIndex = ReadStamp(pb + lLine);
  m_pRecorder->Add(std::move(event));
  bool bHold = false;
  {
    std::lock_guard<std::mutex> lock(m_pRecorder->mutex);
    bHold = m_pRecorder->bHoldLast;
  }
  if (bHold) Keep(pSample);
  return S_OK;
}

void CHarnessSinkPin::Keep(IMediaSample* pSample) {
  // Taking the new reference first keeps the sample alive even when it is the one already held.
  // The old one is released outside the mutex, since a last release runs the allocator's code.
  if (pSample) pSample->AddRef();
  IMediaSample* pOld = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_pRecorder->mutex);
    pOld = m_pRecorder->pHeld;
    m_pRecorder->pHeld = pSample;
  }
  if (pOld) pOld->Release();
}

HRESULT CHarnessSinkPin::Inactive() {
  // Comes before the base class decommits the allocator, which cannot free its buffers while a
  // sample is still out.
  Keep(nullptr);
  return CBaseInputPin::Inactive();
}

STDMETHODIMP CHarnessSinkPin::EndOfStream() {
  HarnessEvent event;
  event.eKind = HarnessEvent::kEndOfStream;
  m_pRecorder->Add(std::move(event));
  return S_OK;
}

STDMETHODIMP CHarnessSinkPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop,
                                         double dRate) {
  CBasePin::NewSegment(tStart, tStop, dRate);
  HarnessEvent event;
  event.eKind = HarnessEvent::kNewSegment;
  event.tSegmentStart = tStart;
  event.tSegmentStop = tStop;
  event.dRate = dRate;
  m_pRecorder->Add(std::move(event));
  return S_OK;
}

STDMETHODIMP CHarnessSinkPin::BeginFlush() {
  // The base class starts rejecting samples before the waiting ones are released, so no new sample
  // gets in to block behind them.
  const HRESULT hr = CBaseInputPin::BeginFlush();
  Keep(nullptr);
  {
    std::lock_guard<std::mutex> lock(m_pRecorder->mutex);
    // Waiting samples are woken by the notification in the Add below.
    m_pRecorder->bReleased = true;
  }
  HarnessEvent event;
  event.eKind = HarnessEvent::kBeginFlush;
  m_pRecorder->Add(std::move(event));
  return hr;
}

STDMETHODIMP CHarnessSinkPin::EndFlush() {
  {
    std::lock_guard<std::mutex> lock(m_pRecorder->mutex);
    // Cleared before the base class accepts samples again; otherwise the first ones after the
    // flush would not block when bBlock is set.
    m_pRecorder->bReleased = false;
  }
  HarnessEvent event;
  event.eKind = HarnessEvent::kEndFlush;
  m_pRecorder->Add(std::move(event));
  return CBaseInputPin::EndFlush();
}

// The filter and its pin share m_csFilter. The base class is constructed before that member, so it
// may only store the address at this point.
CHarnessSink::CHarnessSink(std::shared_ptr<HarnessRecorder> pRecorder)
    : CBaseFilter(nullptr, nullptr, &m_csFilter, GUID_NULL),
      m_Pin(this, &m_csFilter, std::move(pRecorder)) {}
