/*
 * Feeds the frames of a reader into the graph, one sample at a time. The pin offers a type and
 * buffer size taken from the reader's format as ConverterFormat adapts it, then FillFrame reads
 * each picture, pads it if needed, settles its times and hands its digest to the tracker. The pin
 * works on state the filter holds: the reader, the error text and the done event. When streaming
 * ends, StreamEnded stores the reason and then signals the event for the thread that waits.
 */
#include "tools/zmfrc/graph/file_source_filter.h"

#include "tools/zmfrc/graph/video_media_type.h"
#include "tools/zmfrc/media/component_planes.h"

namespace {

// {5A6D4652-4300-4D53-8F52-43534F555243}: the class id the source reports; it is never registered.
constexpr GUID kFileSourceClsid = {
    0x5A6D4652, 0x4300, 0x4D53, {0x8F, 0x52, 0x43, 0x53, 0x4F, 0x55, 0x52, 0x43}};

constexpr long kBuffers = 4;

}  // namespace

CFileSourcePin::CFileSourcePin(CFileSourceFilter* pFilter, CCritSec* pLock, HRESULT* phr)
    : CPushSourcePin(TEXT("file source pin"), pFilter, pLock, phr, L"Output", kBuffers),
      m_pSource(pFilter) {}

// Uses the same ConverterFormat as SampleBytes and FillFrame; the three must agree, or the buffers
// would not fit the type that was connected.
HRESULT CFileSourcePin::OfferedType(CMediaType* pmt) {
  return BuildVideoMediaType(ConverterFormat(m_pSource->m_Reader.format()), pmt) ? S_OK
                                                                                 : E_OUTOFMEMORY;
}

long CFileSourcePin::SampleBytes() {
  return static_cast<long>(FrameBytes(ConverterFormat(m_pSource->m_Reader.format())));
}

// A frame stops at the very value the next one starts with, and both come from the frame's index,
// so rounding does not add up over a long stream.
bool CFileSourcePin::FrameTimes(LONGLONG n, REFERENCE_TIME* prtStart, REFERENCE_TIME* prtStop) {
  const VideoFormat& format = m_pSource->m_Reader.format();
  *prtStart = FrameStart(format.rate, n);
  *prtStop = FrameStart(format.rate, n + 1);
  return true;  // the reader tells the end
}

HRESULT CFileSourcePin::FillFrame(LONGLONG, BYTE* pData, long cbData, REFERENCE_TIME* prtStart,
                                  REFERENCE_TIME* prtStop) {
  FrameReader& reader = m_pSource->m_Reader;
  const VideoFormat& read = reader.format();
  const VideoFormat carried = ConverterFormat(read);
  if (carried.width == read.width && carried.height == read.height) {
    if (!reader.ReadFrameInto(pData, static_cast<size_t>(cbData))) return S_FALSE;
  } else {
    // An odd size goes to the converter padded (its last column and line repeated).
    m_Picture.resize(static_cast<size_t>(FrameBytes(read)));
    if (!reader.ReadFrameInto(m_Picture.data(), m_Picture.size())) return S_FALSE;
    // ResizeComponents is given no buffer size, so a short buffer has to be caught here.
    if (cbData < FrameBytes(carried)) return E_FAIL;
    ResizeComponents(read.pixelFormat, read.width, read.height, m_Picture.data(), carried.width,
                     carried.height, pData);
  }
  REFERENCE_TIME stampedStart = 0, stampedStop = 0;
  // Without stamps the times passed in stand, so the caller must have set them: the tracker reads
  // *prtStart below either way.
  if (reader.FrameTimes(stampedStart, stampedStop)) {
    *prtStart = stampedStart;
    *prtStop = stampedStop;
  }
  // Digests the padded picture, and only FrameBytes(carried) of it, because the buffer may be
  // larger.
  if (m_pSource->m_pTracker) {
    m_pSource->m_pTracker->AddInput(
        DigestPicture(pData, static_cast<size_t>(FrameBytes(carried)), carried), *prtStart);
  }
  return S_OK;
}

REFERENCE_TIME CFileSourcePin::SegmentStop() { return m_pSource->m_rtSegmentStop; }

void CFileSourcePin::StreamEnded(StreamEnd eEnd, LONGLONG nFrame, const std::string& what) {
  const std::string frame = std::to_string(nFrame);
  switch (eEnd) {
    case StreamEnd::kNoBuffer:
      m_pSource->m_Error = "no buffer for frame " + frame;
      break;
    case StreamEnd::kNoData:
      m_pSource->m_Error = "the buffer for frame " + frame + " is too small";
      break;
    case StreamEnd::kRefused:
      m_pSource->m_Error = "the converter refused frame " + frame;
      break;
    case StreamEnd::kFailed:
      m_pSource->m_Error = what;
      break;
    // These ends leave the error empty, which RunConversionGraph takes as no failure of the input.
    case StreamEnd::kLastFrame:
    case StreamEnd::kStopped:
    case StreamEnd::kDeclined:
      break;
  }
  // Set last, so that whoever wakes on it finds the error already stored.
  SetEvent(m_pSource->m_hDone);
}

HRESULT CFileSourcePin::Active() {
  // Must come before the thread starts: a very short stream could otherwise end first and have its
  // signal erased.
  ResetEvent(m_pSource->m_hDone);
  return CPushSourcePin::Active();
}

STDMETHODIMP CFileSourcePin::Notify(IBaseFilter*, Quality) { return S_OK; }

// The event is manual-reset because RunConversionGraph polls it repeatedly and counts each poll
// that finds it set.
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
