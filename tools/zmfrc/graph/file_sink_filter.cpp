#include "tools/zmfrc/graph/file_sink_filter.h"

#include "tools/zmfrc/graph/video_media_type.h"
#include "tools/zmfrc/media/component_planes.h"

namespace {

// {5A6D4652-4300-4D53-8F52-4653494E4B53}: the class id the sink reports; it is never registered.
constexpr GUID kFileSinkClsid = {
    0x5A6D4652, 0x4300, 0x4D53, {0x8F, 0x52, 0x46, 0x53, 0x49, 0x4E, 0x4B, 0x53}};

// Output buffers asked of the converter: the one this pin is writing and the three that one
// input frame can make at the largest rate step (2.5 times), so that a burst never waits.
constexpr long kBuffers = 4;

}  // namespace

CFileSinkPin::CFileSinkPin(CFileSinkFilter* pFilter, CCritSec* pLock, HRESULT* phr)
    : CBaseInputPin(TEXT("file sink pin"), pFilter, pLock, phr, L"Input"), m_pSink(pFilter) {}

HRESULT CFileSinkPin::CheckMediaType(const CMediaType* pmt) {
  if (pmt == nullptr) return E_POINTER;
  VideoFormat format;
  std::string why;
  return VideoFormatFromMediaType(*pmt, format, why) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CFileSinkPin::SetMediaType(const CMediaType* pmt) {
  const HRESULT hr = CBaseInputPin::SetMediaType(pmt);
  if (FAILED(hr)) return hr;
  std::string why;
  return VideoFormatFromMediaType(*pmt, m_pSink->m_Format, why) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

STDMETHODIMP CFileSinkPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) {
  if (pProps == nullptr) return E_POINTER;
  pProps->cBuffers = kBuffers;
  pProps->cbAlign = 1;
  return S_OK;
}

STDMETHODIMP CFileSinkPin::Receive(IMediaSample* pSample) {
  HRESULT hr = CBaseInputPin::Receive(pSample);
  if (hr != S_OK) return hr;
  CAutoLock lock(&m_pSink->m_csReceive);
  if (!m_pSink->m_Error.empty()) return S_FALSE;
  REFERENCE_TIME start = -1, stop = -1;
  if (FAILED(pSample->GetTime(&start, &stop))) start = stop = -1;
  BYTE* data = nullptr;
  pSample->GetPointer(&data);
  const long length = pSample->GetActualDataLength();
  const auto expected = static_cast<long>(FrameBytes(m_pSink->m_Format));
  if (data == nullptr || length < expected || m_pSink->m_pWriter == nullptr) {
    m_pSink->m_Error = "output frame " + std::to_string(m_pSink->m_nReceived) + " has " +
                       std::to_string(length) + " bytes, not " + std::to_string(expected);
    SetEvent(m_pSink->m_hDone);
    return S_FALSE;
  }
  try {
    // A large picture is digested on the digester's thread while this one writes it.
    if (m_pSink->m_pDigester) m_pSink->m_pDigester->Submit(pSample, start, stop);
    const VideoFormat& carried = m_pSink->m_Format;
    const VideoFormat& written = m_pSink->m_Written;
    const uint8_t* picture = data;
    size_t bytes = static_cast<size_t>(expected);
    if (written.width != carried.width || written.height != carried.height) {
      // The picture of an odd size, cropped from the converter's padded one.
      m_pSink->m_Cropped.assign(static_cast<size_t>(FrameBytes(written)), 0);
      ResizeComponents(carried.pixelFormat, carried.width, carried.height, data, written.width,
                       written.height, m_pSink->m_Cropped.data());
      picture = m_pSink->m_Cropped.data();
      bytes = m_pSink->m_Cropped.size();
    }
    if (start >= 0) {
      m_pSink->m_pWriter->WriteFrameAt(picture, bytes, start);
    } else {
      m_pSink->m_pWriter->WriteFrame(picture, bytes);
    }
  } catch (const std::exception& e) {  // a write error, or memory exhausted
    m_pSink->m_Error = e.what();
    SetEvent(m_pSink->m_hDone);
    return S_FALSE;
  }
  // The converter records a frame's source once it has delivered it: the frames before this
  // one are recorded by now.
  m_pSink->CountSources(m_pSink->m_nReceived);
  ++m_pSink->m_nReceived;
  return S_OK;
}

STDMETHODIMP CFileSinkPin::EndOfStream() {
  SetEvent(m_pSink->m_hDone);
  return S_OK;
}

CFileSinkFilter::CFileSinkFilter()
    : CBaseFilter(TEXT("file sink"), NULL, &m_Lock, kFileSinkClsid),
      m_Pin(this, &m_Lock, nullptr),
      m_hDone(CreateEvent(NULL, TRUE, FALSE, NULL)) {}

void CFileSinkFilter::CountSources(int64_t end) {
  for (; m_nCounted < end && m_pSources != nullptr; ++m_nCounted) {
    ZMFrameSource source{};
    if (m_pSources->GetFrameSource(m_nCounted, &source) != S_OK) continue;
    if (source.nOpeningField == ZM_SOURCE_MADE ||
        source.nOpeningField == ZM_SOURCE_BLENDED_IN_TIME) {
      ++m_nMade;
    } else if (source.nOpeningField >= 0 && source.nClosingField >= 0 &&
               (source.nOpeningField >= ZM_SOURCE_NEXT_FIRST_FIELD) !=
                   (source.nClosingField >= ZM_SOURCE_NEXT_FIRST_FIELD)) {
      ++m_nWoven;
    }
  }
}

void CFileSinkFilter::FinishSourceCount() {
  CAutoLock lock(&m_csReceive);
  CountSources(m_nReceived);
}

CFileSinkFilter::~CFileSinkFilter() {
  if (m_hDone) CloseHandle(m_hDone);
}
