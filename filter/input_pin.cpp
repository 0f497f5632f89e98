#include "filter/input_pin.h"

#include "filter/framerate_converter.h"
#include "filter/pin_geometry.h"

CFramerateConverterInputPin::CFramerateConverterInputPin(CFramerateConverter* pFilter,
                                                         CCritSec* pLock, HRESULT* phr)
    : CBaseInputPin(nullptr, pFilter, pLock, phr, L"Input"),
      m_pFilter(pFilter),
      m_pPrevSample(nullptr),
      m_nWidth(0),
      m_nHeight(0),
      m_nStride(0),
      m_bBottomUp(0),
      m_bTypeChanged(0),
      m_pNewType(nullptr),
      m_Layout(PixelLayout::kPacked) {
  if (phr != nullptr) *phr = S_OK;
}

// Lets go of what a filter released without a Stop or an end of stream may still hold.
CFramerateConverterInputPin::~CFramerateConverterInputPin() {
  if (m_pPrevSample != nullptr) m_pPrevSample->Release();
  if (m_pNewType != nullptr) DeleteMediaType(m_pNewType);
}

FrameGeometry CFramerateConverterInputPin::Geometry() const { return LoadPinGeometry(*this); }

void CFramerateConverterInputPin::StoreGeometry(const FrameGeometry& geometry) {
  StorePinGeometry(*this, geometry);
}
