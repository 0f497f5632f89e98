// CreatePosPassThru: the aggregated seeking pass-through object that forwards
// IMediaSeeking and IMediaPosition to the pin upstream of pPin.
#pragma once

#include "platform/win32.h"

// CoCreateInstance of CLSID_SeekingPassThru aggregated in pAgg (asking IID_IUnknown),
// then ISeekingPassThru::Init(bRenderer, pPin). *ppPassThru receives the inner unknown
// with one reference; on failure it is released and the error returned.
STDAPI CreatePosPassThru(LPUNKNOWN pAgg, BOOL bRenderer, IPin* pPin, IUnknown** ppPassThru);
