/*
 * Sets up and tears down the input pin on top of CBaseInputPin.
 */
#include "filter/input_pin.h"

// pSite is kept but never freed here, so it must outlive the pin.
CFramerateConverterInputPin::CFramerateConverterInputPin(CBaseFilter* pFilter, PinSite* pSite,
                                                         CCritSec* pLock, HRESULT* phr)
    : CBaseInputPin(nullptr, pFilter, pLock, phr, L"Input"), m_pSite(pSite) {}

CFramerateConverterInputPin::~CFramerateConverterInputPin() = default;
