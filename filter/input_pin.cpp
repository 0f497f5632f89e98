#include "filter/input_pin.h"

CFramerateConverterInputPin::CFramerateConverterInputPin(CBaseFilter* pFilter, PinSite* pSite,
                                                         CCritSec* pLock, HRESULT* phr)
    : CBaseInputPin(nullptr, pFilter, pLock, phr, L"Input"),
      m_pFilter(pSite),
      m_pPrevSample(nullptr),
      m_llPrevInput(-1),
      m_bTypeChanged(0),
      m_pNewType(nullptr) {
  if (phr != nullptr) *phr = S_OK;
}

// Lets go of what a filter released without a Stop or an end of stream may still hold.
CFramerateConverterInputPin::~CFramerateConverterInputPin() {
  if (m_pPrevSample != nullptr) m_pPrevSample->Release();
  if (m_pNewType != nullptr) DeleteMediaType(m_pNewType);
}
