// The platform's own COM classes, created through CoCreateInstance.
// Internal to platform/host.
#pragma once

#include "platform/host/com.h"

namespace zm_host {

// Each makes a new object as riid; outer may aggregate it (riid IID_IUnknown).
HRESULT CreateSeekingPassThru(IUnknown* outer, REFIID riid, void** ppv);
HRESULT CreateFilterMapper2(IUnknown* outer, REFIID riid, void** ppv);

}  // namespace zm_host
