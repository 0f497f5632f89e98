// The output pin's connection side: its one proposed type (the input type at the output
// frame duration), acceptance (pictures that hold the input's frames), the recording of a
// type, and the sizing of the output buffers.
#include <cstddef>
#include <cstring>

#include "engine/frame_duration.h"
#include "filter/buffer_resize.h"
#include "filter/input_pin.h"
#include "filter/output_pin.h"
#include "formats/bitmap_header.h"
#include "formats/frame_time_rule.h"
#include "formats/geometry_rule.h"
#include "include/ZMFramerateConverterModes.h"

namespace {

// AvgTimePerFrame lies at the same offset in VIDEOINFOHEADER and VIDEOINFOHEADER2.
constexpr size_t kAvgTimePerFrameOffset = offsetof(VIDEOINFOHEADER, AvgTimePerFrame);
static_assert(kAvgTimePerFrameOffset == offsetof(VIDEOINFOHEADER2, AvgTimePerFrame),
              "both video format blocks keep the frame duration at one offset");

constexpr size_t kInterlaceFlagsOffset = offsetof(VIDEOINFOHEADER2, dwInterlaceFlags);

// Output buffers asked for while the frame interpolation is on: about 100 ms at 60 frames/s.
constexpr long kWorkAheadBuffers = 6;

}  // namespace

// A supported type that holds the input's pictures: the input's subtype, with lines and a
// line length of at least the input's (a padded stride, a taller surface). The frames are
// copied, never converted: another subtype or a smaller picture could not be filled. While
// the input is unconnected only the supported types are told (SetMediaType refuses them all).
HRESULT CFramerateConverterOutputPin::CheckMediaType(const CMediaType* pmt) {
  if (pmt == nullptr) return E_POINTER;
  const HRESULT hr = m_pSite->CheckVideoType(pmt);
  if (hr != S_OK || !m_pSite->InputPin().IsConnected()) return hr;
  return HoldsInputPictures(*pmt) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

bool CFramerateConverterOutputPin::HoldsInputPictures(const AM_MEDIA_TYPE& mt) {
  CFramerateConverterInputPin& input = m_pSite->InputPin();
  return input.IsConnected() && ::HoldsInputPictures(mt, input.ConnectionType());
}

HRESULT CFramerateConverterOutputPin::GetMediaType(int iPosition, CMediaType* pmt) {
  if (pmt == nullptr) return E_POINTER;
  if (iPosition < 0) return E_INVALIDARG;
  if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
  CFramerateConverterInputPin& input = m_pSite->InputPin();
  if (!input.IsConnected()) return VFW_S_NO_MORE_ITEMS;
  CMediaType inputType;
  if (FAILED(input.ConnectionMediaType(&inputType))) return VFW_S_NO_MORE_ITEMS;
  return OutputTypeFor(inputType, pmt);
}

HRESULT CFramerateConverterOutputPin::OutputTypeFor(const AM_MEDIA_TYPE& input, CMediaType* pmt) {
  if (FAILED(pmt->Set(input))) return E_OUTOFMEMORY;
  StampOutputFrameDuration(pmt);
  return S_OK;
}

void CFramerateConverterOutputPin::StampOutputFrameDuration(AM_MEDIA_TYPE* pmt) {
  const float fOutputFps = m_pSite->OutputFramerate();
  const bool bVideoBlock =
      pmt->formattype == FORMAT_VideoInfo || pmt->formattype == FORMAT_VideoInfo2;
  if (fOutputFps != 0.0f && bVideoBlock && pmt->pbFormat != nullptr &&
      pmt->cbFormat >= kAvgTimePerFrameOffset + sizeof(REFERENCE_TIME)) {
    REFERENCE_TIME rtInput = 0;
    std::memcpy(&rtInput, pmt->pbFormat + kAvgTimePerFrameOffset, sizeof rtInput);
    const REFERENCE_TIME rtFrame = FrameDuration(fOutputFps);
    std::memcpy(pmt->pbFormat + kAvgTimePerFrameOffset, &rtFrame, sizeof rtFrame);
    // The frames keep the input's field order (the weave puts each frame's earlier field on
    // the lines of the input's first field); the flags name it in the numbering of the output
    // frame time.
    if (pmt->formattype == FORMAT_VideoInfo2 &&
        pmt->cbFormat >= kInterlaceFlagsOffset + sizeof(DWORD)) {
      DWORD flags = 0;
      std::memcpy(&flags, pmt->pbFormat + kInterlaceFlagsOffset, sizeof flags);
      flags = InterlaceFlagsAtFrameTime(flags, rtInput, rtFrame);
      std::memcpy(pmt->pbFormat + kInterlaceFlagsOffset, &flags, sizeof flags);
    }
  }
}

// Only while the input is connected; the geometry takes effect even when storing fails.
HRESULT CFramerateConverterOutputPin::SetMediaType(const CMediaType* pmt) {
  if (!m_pSite->InputPin().IsConnected()) return VFW_E_NOT_CONNECTED;
  m_Geometry.Store(ApplyGeometryRule(pmt, Geometry()));
  return CBasePin::SetMediaType(pmt);
}

// Asked by the downstream pin, which may only be probing: the answer changes nothing. A
// renderer that goes on to use the type attaches it to a sample of its allocator, and the
// frame maker takes it from there (TakeAttachedType).
STDMETHODIMP CFramerateConverterOutputPin::QueryAccept(const AM_MEDIA_TYPE* pmt) {
  const HRESULT hr = m_pSite->CheckVideoType(pmt);
  if (FAILED(hr)) return hr;
  return CBasePin::QueryAccept(pmt);
}

HRESULT CFramerateConverterOutputPin::TakeAttachedType(IMediaSample* pSample) {
  AM_MEDIA_TYPE* pType = nullptr;
  if (pSample->GetMediaType(&pType) != S_OK || pType == nullptr) return S_OK;
  HRESULT hr = m_pSite->CheckVideoType(pType);
  if (hr == S_OK && !HoldsInputPictures(*pType)) hr = VFW_E_TYPE_NOT_ACCEPTED;
  if (hr == S_OK) {
    const FrameGeometry g = ApplyGeometryRule(pType, Geometry());
    if (FrameBytes(g) > pSample->GetSize()) {
      hr = VFW_E_BUFFER_OVERFLOW;
    } else {
      m_Geometry.Store(g);
    }
  }
  DeleteMediaType(pType);
  return FAILED(hr) ? hr : S_OK;
}

// One picture of the connection type per buffer (all its planes), the downstream pin's
// count (at least 1). With the frame interpolation on, at least kWorkAheadBuffers: made
// frames come in bursts (a new pair's motion search before its first made frame) while a
// renderer holds each sample until its time, so with one buffer every made frame would
// start only once the previous one is shown.
HRESULT CFramerateConverterOutputPin::DecideBufferSize(IMemAllocator* pAlloc,
                                                       ALLOCATOR_PROPERTIES* pProps) {
  if (pAlloc == nullptr || pProps == nullptr) return E_POINTER;
  CMediaType mt;
  HRESULT hr = ConnectionMediaType(&mt);
  if (FAILED(hr)) return hr;
  const BITMAPINFOHEADER* pHeader = GetBitmapHeader(&mt);
  if (pHeader == nullptr) return VFW_E_TYPE_NOT_ACCEPTED;
  const LONG cbPicture = static_cast<LONG>(PictureBufferBytes(&mt, GetBitmapSize(pHeader)));
  pProps->cbBuffer = cbPicture;
  if (pProps->cbAlign == 0) pProps->cbAlign = 1;
  if (pProps->cBuffers == 0) pProps->cBuffers = 1;
  if (m_pSite->FrameInterpolation() != ZMINTERPOLATE_None && pProps->cBuffers < kWorkAheadBuffers)
    pProps->cBuffers = kWorkAheadBuffers;
  ALLOCATOR_PROPERTIES granted{};
  hr = pAlloc->SetProperties(pProps, &granted);
  if (FAILED(hr)) return hr;
  return granted.cbBuffer < cbPicture ? E_FAIL : S_OK;
}

HRESULT CFramerateConverterOutputPin::GrowBuffers(LONG cbNeeded) {
  if (m_pAllocator == nullptr) return S_OK;  // sized when the output pin connects
  ALLOCATOR_PROPERTIES props{};
  const HRESULT hr = m_pAllocator->GetProperties(&props);
  if (FAILED(hr)) return hr;
  if (props.cbBuffer >= cbNeeded) return S_OK;
  // Committed again only while the pin streams; a stopped pin commits when it is activated.
  return ResizeWhenBuffersReturn(m_pAllocator, cbNeeded, !IsStopped());
}
