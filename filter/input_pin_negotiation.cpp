// The input pin's connection side: proposed and accepted types, the recording of a
// type, the reconnection of a connected pin with a new type, and its allocator.
#include <iterator>
#include <new>

#include "allocator/dynamic_allocator.h"
#include "filter/buffer_resize.h"
#include "filter/conversion_interpolation.h"
#include "filter/input_pin.h"
#include "filter/output_pin.h"
#include "filter/pin_setup.h"
#include "formats/bitmap_header.h"
#include "formats/geometry_rule.h"
#include "formats/video_subtypes.h"
#include "formats/video_type_check.h"

HRESULT CFramerateConverterInputPin::CheckMediaType(const CMediaType* pmt) {
  if (pmt == nullptr) return E_POINTER;
  return m_pSite->CheckVideoType(pmt);
}

namespace {

// The subtype proposed at iPosition (not negative), or none. RGB32 and YUY2, then P010 and Y210
// at their own positions while switched on: with either off the enumeration stops at its
// position (Y210 alone is still given when asked for position 3). With the decoder formats
// switched on the list has no gap, so that all of them are proposed whatever the P010 and Y210
// switches say: the switched-on ones of those two, then NV12, YV12, IYUV, I420 and UYVY.
const GUID* ProposedSubtype(PinSite* pSite, int iPosition) {
  if (iPosition < 2) return sudPinTypes[iPosition].clsMinorType;
  const GUID* const kSwitched[] = {&MEDIASUBTYPE_P010, &MEDIASUBTYPE_Y210};
  size_t nRest = static_cast<size_t>(iPosition) - 2;
  if (!pSite->SubtypeSwitchedOn(*DecoderSubtypeAt(0))) {
    return nRest < std::size(kSwitched) && pSite->SubtypeSwitchedOn(*kSwitched[nRest])
               ? kSwitched[nRest]
               : nullptr;
  }
  for (const GUID* pSubtype : kSwitched) {
    if (!pSite->SubtypeSwitchedOn(*pSubtype)) continue;
    if (nRest == 0) return pSubtype;
    --nRest;
  }
  return DecoderSubtypeAt(nRest);
}

}  // namespace

HRESULT CFramerateConverterInputPin::GetMediaType(int iPosition, CMediaType* pmt) {
  if (pmt == nullptr) return E_POINTER;
  if (iPosition < 0) return E_INVALIDARG;
  const GUID* pSubtype = ProposedSubtype(m_pSite, iPosition);
  if (pSubtype == nullptr) return VFW_S_NO_MORE_ITEMS;
  FreeMediaType(*pmt);
  AM_MEDIA_TYPE& mt = *pmt;
  mt = AM_MEDIA_TYPE{};
  mt.bFixedSizeSamples = TRUE;
  mt.lSampleSize = 1;
  mt.majortype = MEDIATYPE_Video;
  mt.subtype = *pSubtype;
  mt.bTemporalCompression = FALSE;
  mt.formattype = GUID_NULL;
  return S_OK;
}

// Frame time and geometry take effect even when the type cannot be stored.
HRESULT CFramerateConverterInputPin::SetMediaType(const CMediaType* pmt) {
  m_pSite->TakeInputTiming(pmt);
  m_Geometry.Store(ApplyGeometryRule(pmt, Geometry()));
  if (pmt != nullptr) {
    const std::optional<PixelFormat> format = InterpolationFormatOf(pmt->subtype);
    m_nInterpolationFormat = format ? static_cast<int32_t>(*format) : kNoInterpolationFormat;
  }
  const HRESULT hr = CBasePin::SetMediaType(pmt);
  if (SUCCEEDED(hr)) {
    CAutoLock lock(&m_csConnectionType);
    m_ConnectionType = *pmt;
  }
  return hr;
}

STDMETHODIMP CFramerateConverterInputPin::ReceiveConnection(IPin* pConnector,
                                                            const AM_MEDIA_TYPE* pmt) {
  if (!IsConnected()) return CBaseInputPin::ReceiveConnection(pConnector, pmt);
  // Only the pin this one is connected to may give it a new type.
  if (pConnector == nullptr || pConnector != m_Connected) return VFW_E_ALREADY_CONNECTED;
  return Reconnect(pmt);
}

namespace {

// A reconnection needs bigger input buffers when the frames grew or their bit count changed
// (a top-down picture counts as smaller than a bottom-up one of the same size).
bool FramesGrew(const BitmapFields& was, const BitmapFields& now) {
  return now.width > was.width || now.height > was.height || now.bitCount != was.bitCount;
}

LONG BufferBytes(const AM_MEDIA_TYPE* pmt, const BITMAPINFOHEADER* pHeader) {
  return static_cast<LONG>(PictureBufferBytes(pmt, GetBitmapSize(pHeader)));
}

}  // namespace

// A connected pin given a new type by its upstream filter. The new type must pass the
// acceptance test of a first connection and keep the major type and the subtype (unless it
// is a switched-on subtype, which the downstream pin is asked about first; its S_FALSE ends
// the call before anything changes). The type passed downstream is the output type of the
// new frames (the output frame duration).
//
// The call holds the streaming lock: no frame is made meanwhile. For another picture the
// samples of the old one that the filter holds are let go of, the slots that the previous
// one still claims made first (LetGoOfHeldPictures). The frames made reach the downstream
// pin first (the output queue is waited for, a bounded time), so that none of them is read
// in the new type, and their buffers (input samples on the pass-through road) are back
// unless the downstream pin keeps one; then the downstream pin takes the new type (a
// renderer lets go of the picture it keeps when given another). The input buffers are
// re-sized for larger frames (a sample the upstream filter still holds makes that fail), and
// the output buffers once their samples are back (GrowBuffers). A re-size that fails gives
// the downstream pin its old type back, and nothing has changed but the samples let go of.
// A pending type from an earlier sample goes: the new type describes the frames from now on.
HRESULT CFramerateConverterInputPin::Reconnect(const AM_MEDIA_TYPE* pmt) {
  if (pmt == nullptr) return E_POINTER;
  CMediaType current;
  HRESULT hr = ConnectionMediaType(&current);
  if (FAILED(hr)) return hr;
  if (pmt->majortype != current.majortype) return VFW_E_TYPE_NOT_ACCEPTED;
  hr = m_pSite->CheckVideoType(pmt);
  if (hr != S_OK) return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;

  CFramerateConverterOutputPin& output = m_pSite->OutputPin();
  CMediaType outputType;
  hr = output.OutputTypeFor(*pmt, &outputType);
  if (FAILED(hr)) return hr;
  IPin* pDownstream = output.GetConnected();
  const bool bSwitchedOn = m_pSite->SubtypeSwitchedOn(pmt->subtype);
  bool bDeclined = false;
  if (bSwitchedOn) {
    if (pDownstream != nullptr) {
      hr = pDownstream->QueryAccept(&outputType);
      if (FAILED(hr)) return hr;
      bDeclined = hr != S_OK;
    }
  } else if (pmt->subtype != current.subtype) {
    return VFW_E_TYPE_NOT_ACCEPTED;
  }

  const BITMAPINFOHEADER* pCurrentHeader = GetBitmapHeader(&current);
  const BITMAPINFOHEADER* pNewHeader = GetBitmapHeader(pmt);
  if (pCurrentHeader == nullptr || pNewHeader == nullptr) return E_FAIL;
  if (bDeclined) return S_FALSE;
  hr = S_OK;
  const CMediaType newType(*pmt, &hr);
  if (FAILED(hr)) return hr;

  // The filter lock (ConnectionMediaType) comes before the streaming lock, never inside it.
  CMediaType oldOutputType;
  if (pDownstream != nullptr) {
    hr = output.ConnectionMediaType(&oldOutputType);
    if (FAILED(hr)) return hr;
  }
  CAutoLock streaming(m_pSite->StreamingLock());
  if (!SameGeometry(ApplyGeometryRule(pmt, Geometry()), Geometry())) {
    m_pSite->LetGoOfHeldPictures();
  }
  if (pDownstream != nullptr) {
    hr = output.WaitUntilDelivered();
    if (SUCCEEDED(hr)) hr = pDownstream->ReceiveConnection(&output, &outputType);
    if (FAILED(hr)) return hr;
  }
  // Without an allocator there are no buffers yet: the upstream filter sizes them for
  // the new type when it settles the allocator.
  if (FramesGrew(ReadBitmapFields(pCurrentHeader), ReadBitmapFields(pNewHeader)) &&
      m_pAllocator != nullptr) {
    // A size the allocator refuses brings the old one back: the stream goes on in the old type.
    hr = ResizeAllocatorBuffers(m_pAllocator, BufferBytes(pmt, pNewHeader), true);
  }
  if (SUCCEEDED(hr) && pDownstream != nullptr) {
    hr = output.GrowBuffers(BufferBytes(&outputType, GetBitmapHeader(&outputType)));
  }
  if (FAILED(hr)) {
    if (pDownstream != nullptr) pDownstream->ReceiveConnection(&output, &oldOutputType);
    return hr;
  }
  m_pSite->ForgetPendingType();
  SetMediaType(&newType);
  return output.SetMediaType(&outputType);
}

STDMETHODIMP CFramerateConverterInputPin::QueryAccept(const AM_MEDIA_TYPE* pmt) {
  const HRESULT hr = m_pSite->CheckVideoType(pmt);
  if (hr != S_OK) return hr;
  return FollowedInStream(*pmt) ? S_OK : S_FALSE;
}

bool CFramerateConverterInputPin::FollowedInStream(const AM_MEDIA_TYPE& mt) {
  if (!IsConnected()) return false;
  const CMediaType current = ConnectionType();
  return IsEqualGUID(mt.subtype, current.subtype) && GetBitmapHeader(&mt) != nullptr &&
         SameGeometry(ApplyGeometryRule(&mt, Geometry()), Geometry());
}

// The allocator the pin has (its own, or the one announced by NotifyAllocator), else a
// new CDynamicAllocator that the pin keeps.
STDMETHODIMP CFramerateConverterInputPin::GetAllocator(IMemAllocator** ppAllocator) {
  if (ppAllocator == nullptr) return E_POINTER;
  *ppAllocator = nullptr;
  CAutoLock lock(m_pLock);
  if (m_pAllocator == nullptr) {
    HRESULT hr = S_OK;
    CDynamicAllocator* pAllocator = new (std::nothrow) CDynamicAllocator(&hr);
    if (pAllocator == nullptr) return E_OUTOFMEMORY;
    pAllocator->AddRef();
    if (FAILED(hr)) {
      pAllocator->Release();
      return hr;
    }
    m_pAllocator = pAllocator;
  }
  m_pAllocator->AddRef();
  *ppAllocator = m_pAllocator;
  return S_OK;
}

STDMETHODIMP CFramerateConverterInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) {
  return E_NOTIMPL;
}
