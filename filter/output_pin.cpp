#include "filter/output_pin.h"

CFramerateConverterOutputPin::CFramerateConverterOutputPin(CBaseFilter* pFilter, PinSite* pSite,
                                                           CCritSec* pLock, HRESULT* phr)
    : CBaseOutputPin(nullptr, pFilter, pLock, phr, L"Output"),
      m_pSite(pSite),
      m_pPosition(nullptr),
      m_pOutputQueue(nullptr) {}

// The seeking pass-through is held for the pin's life; a queue left by a filter released
// without a Stop goes with the pin.
CFramerateConverterOutputPin::~CFramerateConverterOutputPin() {
  delete m_pOutputQueue;
  if (m_pPosition != nullptr) m_pPosition->Release();
}
