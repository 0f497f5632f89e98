/*
 * Feeds the pictures of a FrameReader into a DirectShow graph from a thread of its own. Active
 * starts the thread; Stream then reads, stamps, digests and delivers one frame after another until
 * the data ends, delivery stops or Inactive asks it to quit. Inactive joins the thread, so the
 * reader is no longer in use by it once that returns. The outcome is left in the filter as m_Error
 * and m_nSent, and m_hDone is set when the thread has finished.
 */
#include "tools/zmfrc/graph/file_source_filter.h"

#include "tools/zmfrc/graph/video_media_type.h"

namespace {

// {5A6D4652-4300-4D53-8F52-43534F555243}: the class id the source reports; it is never registered.
constexpr GUID kFileSourceClsid = {
    0x5A6D4652, 0x4300, 0x4D53, {0x8F, 0x52, 0x43, 0x53, 0x4F, 0x55, 0x52, 0x43}};

constexpr long kBuffers = 4;

}  // namespace

CFileSourcePin::CFileSourcePin(CFileSourceFilter* pFilter, CCritSec* pLock, HRESULT* phr)
    : CBaseOutputPin(TEXT("file source pin"), pFilter, pLock, phr, L"Output"), m_pSource(pFilter) {}

HRESULT CFileSourcePin::GetMediaType(int iPosition, CMediaType* pMediaType) {
  if (iPosition < 0) return E_INVALIDARG;
  if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
  return BuildVideoMediaType(m_pSource->m_Reader.format(), pMediaType) ? S_OK : E_OUTOFMEMORY;
}

// Accepts nothing but the type GetMediaType offers, because the reader's format is fixed and the
// pin converts nothing.
HRESULT CFileSourcePin::CheckMediaType(const CMediaType* pmt) {
  CMediaType mine;
  if (!BuildVideoMediaType(m_pSource->m_Reader.format(), &mine)) return E_OUTOFMEMORY;
  return (pmt != nullptr && *pmt == mine) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CFileSourcePin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) {
  const long frame = static_cast<long>(FrameBytes(m_pSource->m_Reader.format()));
  // Raises the request where it is too small but keeps larger wishes, such as 6 buffers.
  pRequest->cBuffers = pRequest->cBuffers > kBuffers ? pRequest->cBuffers : kBuffers;
  pRequest->cbBuffer = pRequest->cbBuffer > frame ? pRequest->cbBuffer : frame;
  if (pRequest->cbAlign < 1) pRequest->cbAlign = 1;
  ALLOCATOR_PROPERTIES actual;
  const HRESULT hr = pAlloc->SetProperties(pRequest, &actual);
  if (FAILED(hr)) return hr;
  // An allocator may succeed and still grant other values than asked, so what it granted is
  // checked against one whole frame.
  return (actual.cbBuffer >= frame && actual.cBuffers >= 1) ? S_OK : E_FAIL;
}

// Quality messages are accepted and ignored: no frame is dropped or retimed because the graph runs
// late.
STDMETHODIMP CFileSourcePin::Notify(IBaseFilter*, Quality) { return S_OK; }

HRESULT CFileSourcePin::Active() {
  // The base class commits the allocator, without which the thread could get no buffers.
  const HRESULT hr = CBaseOutputPin::Active();
  if (FAILED(hr)) return hr;
  // Flag and event are reset before the thread exists; afterwards, a reset could wipe out the
  // signal of a thread that finished quickly.
  m_bStop = false;
  ResetEvent(m_pSource->m_hDone);
  m_hThread = CreateThread(NULL, 0, ThreadEntry, this, 0, NULL);
  return m_hThread ? S_OK : E_OUTOFMEMORY;
}

HRESULT CFileSourcePin::Inactive() {
  // Must come before the decommit, so that Stream takes the failing buffer request for a stop and
  // not for an error.
  m_bStop = true;
  // Decommitting first frees a thread that waits in GetBuffer.
  const HRESULT hr = CBaseOutputPin::Inactive();
  if (m_hThread) {
    // The thread uses this pin and the reader, so neither may go away before it has ended.
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    m_hThread = NULL;
  }
  return hr;
}

DWORD WINAPI CFileSourcePin::ThreadEntry(LPVOID pv) {
  static_cast<CFileSourcePin*>(pv)->Stream();
  return 0;
}

void CFileSourcePin::Stream() {
  FrameReader& reader = m_pSource->m_Reader;
  const VideoFormat& format = reader.format();
  const auto frameBytes = static_cast<size_t>(FrameBytes(format));
  int64_t n = 0;
  try {
    DeliverNewSegment(0, m_pSource->m_rtSegmentStop, 1.0);
    while (!m_bStop) {
      // Both times are computed from the frame number, not by adding durations, so rounding does
      // not build up and each stop equals the next computed start.
      REFERENCE_TIME start = FrameStart(format.rate, n);
      REFERENCE_TIME stop = FrameStart(format.rate, n + 1);
      IMediaSample* sample = nullptr;
      HRESULT hr = GetDeliveryBuffer(&sample, &start, &stop, 0);
      if (FAILED(hr) || sample == nullptr) {
        if (!m_bStop) m_pSource->m_Error = "no buffer for frame " + std::to_string(n);
        break;
      }
      // The picture is read straight into the sample's buffer.
      struct Held {
        IMediaSample* sample;
        // Runs on every way out of the iteration, by break or by exception, so the sample's
        // reference is not leaked.
        ~Held() { sample->Release(); }
      } held{sample};
      BYTE* data = nullptr;
      sample->GetPointer(&data);
      if (data == nullptr) {
        m_pSource->m_Error = "the buffer for frame " + std::to_string(n) + " is too small";
        break;
      }
      if (!reader.ReadFrameInto(data, static_cast<size_t>(sample->GetSize()))) break;
      // The container's own times where it stamps each frame, else the exact rate's.
      REFERENCE_TIME stampedStart = 0, stampedStop = 0;
      if (reader.FrameTimes(stampedStart, stampedStop)) {
        start = stampedStart;
        stop = stampedStop;
      }
      // Digested before Deliver, while the buffer still holds the picture as read, and filed under
      // the same start time the sample carries.
      if (m_pSource->m_pTracker)
        m_pSource->m_pTracker->AddInput(DigestPicture(data, frameBytes, format), start);
      sample->SetActualDataLength(static_cast<long>(frameBytes));
      sample->SetTime(&start, &stop);
      sample->SetSyncPoint(TRUE);
      sample->SetDiscontinuity(n == 0);
      hr = Deliver(sample);
      ++n;
      m_pSource->m_nSent = n;
      // S_FALSE from downstream means it wants no more samples, which ends the loop without an
      // error. As n has already advanced, the message names n - 1.
      if (hr != S_OK) {
        if (FAILED(hr) && !m_bStop) {
          m_pSource->m_Error = "the converter refused frame " + std::to_string(n - 1);
        }
        break;
      }
    }
  } catch (const std::exception& e) {  // a read error, or memory exhausted
    // An exception leaving the thread's entry function would end the process, so it is turned into
    // an error text here.
    m_pSource->m_Error = e.what();
  }
  // After an error the end of stream is still sent, so that downstream can finish; during a stop
  // it is left out. The event comes last, when m_Error and m_nSent are final.
  if (!m_bStop) DeliverEndOfStream();
  SetEvent(m_pSource->m_hDone);
}

// The reader is borrowed and must outlive the filter; tracker may be null, and then nothing is
// digested. The event is manual-reset, so it stays set for a waiter that comes late.
CFileSourceFilter::CFileSourceFilter(FrameReader& reader, SourceTracker* tracker,
                                     REFERENCE_TIME segmentStop)
    : CBaseFilter(TEXT("file source"), NULL, &m_Lock, kFileSourceClsid),
      m_Pin(this, &m_Lock, nullptr),
      m_Reader(reader),
      m_pTracker(tracker),
      m_rtSegmentStop(segmentStop),
      m_hDone(CreateEvent(NULL, TRUE, FALSE, NULL)) {}

CFileSourceFilter::~CFileSourceFilter() {
  if (m_hDone) CloseHandle(m_hDone);
}
