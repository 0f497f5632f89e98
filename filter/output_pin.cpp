#include "filter/output_pin.h"

#include "filter/framerate_converter.h"
#include "filter/pin_geometry.h"

CFramerateConverterOutputPin::CFramerateConverterOutputPin(CFramerateConverter* pFilter,
                                                           CCritSec* pLock, HRESULT* phr)
    : CBaseOutputPin(nullptr, pFilter, pLock, phr, L"Output"),
      m_pFilter(pFilter),
      m_pPosition(nullptr),
      m_pOutputQueue(nullptr),
      m_nStride(0),
      m_bBottomUp(0),
      m_nWidth(0),
      m_nHeight(0),
      m_Layout(PixelLayout::kPacked) {}

// The seeking pass-through is held for the pin's life; a queue left by a filter released
// without a Stop goes with the pin.
CFramerateConverterOutputPin::~CFramerateConverterOutputPin() {
  delete m_pOutputQueue;
  if (m_pPosition != nullptr) m_pPosition->Release();
}

FrameGeometry CFramerateConverterOutputPin::Geometry() const { return LoadPinGeometry(*this); }

void CFramerateConverterOutputPin::StoreGeometry(const FrameGeometry& geometry) {
  StorePinGeometry(*this, geometry);
}
