// CFramerateConverter's settings interfaces, fill-frame request and property page list.
// No lock: each setting is one aligned value, written and read whole.
#include "filter/framerate_converter.h"

#include "filter/settings_rules.h"
#include "engine/frame_duration.h"

namespace {

// A subtype switch: stored as given, read back as stored.
HRESULT StoreSwitch(std::atomic<int>& bSwitch, BOOL bValue) {
  // The value is not normalised: 5 reads back as 5, and the type check treats it as on because it
  // tests for non-zero. The switches are not part of the persisted settings, hence no SetDirty.
  bSwitch = bValue;
  return S_OK;
}

HRESULT ReadSwitch(const std::atomic<int>& bSwitch, BOOL* pbValue) {
  if (!pbValue) return E_POINTER;
  *pbValue = bSwitch;
  return S_OK;
}

}  // namespace

STDMETHODIMP CFramerateConverter::SetOutputFramerate(float fRate) {
  // Tested before the store, so a refused rate leaves the current one in force.
  if (!IsRunnableFramerate(fRate)) return E_INVALIDARG;
  m_fOutputFps = fRate;
  // The output rate is among the persisted settings; the dirty flag tells a container that there
  // is something to save.
  SetDirty(TRUE);
  return S_OK;
}

STDMETHODIMP CFramerateConverter::GetOutputFramerate(float* pfRate) {
  if (!pfRate) return E_POINTER;
  *pfRate = m_fOutputFps;
  return S_OK;
}

STDMETHODIMP CFramerateConverter::SetCombineMode(int nMode, int) {
  // The check must precede the cast, since the streaming code takes m_nCombineMode as a valid
  // mode. The second parameter is ignored.
  if (!IsAcceptedCombineMode(nMode)) return E_INVALIDARG;
  m_nCombineMode = static_cast<ZMCombineMode>(nMode);
  SetDirty(TRUE);
  return S_OK;
}

STDMETHODIMP CFramerateConverter::GetCombineMode(int* pnMode, int) {
  if (!pnMode) return E_POINTER;
  *pnMode = m_nCombineMode;
  return S_OK;
}

STDMETHODIMP CFramerateConverter::SetInputFramerate(float fRate) {
  if (!IsAcceptedFramerate(fRate)) return E_INVALIDARG;
  // A forced rate of 0 or less means no override. It is not written by a save, so the object is
  // not marked dirty.
  m_fInputFpsOverride = fRate;
  return S_OK;
}

// Gives the rate in effect, worked out from the forced rate and the one found at connection, which
// need not be the value last set.
STDMETHODIMP CFramerateConverter::GetInputFramerate(float* pfRate) {
  if (!pfRate) return E_INVALIDARG;
  *pfRate = EffectiveInputFramerate(m_fInputFpsOverride, m_fInputFps);
  return S_OK;
}

STDMETHODIMP CFramerateConverter::SetClientValue(int nValue) {
  m_nClientValue = nValue;
  m_bClientValueSet = 1;
  return S_OK;
}

STDMETHODIMP CFramerateConverter::GetClientValue(int* pnValue) {
  // The flag lets a stored 0 be told apart from a value that was not set; the latter fails just as
  // a null pointer does.
  if (!m_bClientValueSet || !pnValue) return E_INVALIDARG;
  *pnValue = m_nClientValue;
  return S_OK;
}

STDMETHODIMP CFramerateConverter::SetAcceptP010(BOOL bAccept) {
  return StoreSwitch(m_bAcceptP010, bAccept);
}

STDMETHODIMP CFramerateConverter::GetAcceptP010(BOOL* pbAccept) {
  return ReadSwitch(m_bAcceptP010, pbAccept);
}

STDMETHODIMP CFramerateConverter::SetAcceptY210(BOOL bAccept) {
  return StoreSwitch(m_bAcceptY210, bAccept);
}

STDMETHODIMP CFramerateConverter::GetAcceptY210(BOOL* pbAccept) {
  return ReadSwitch(m_bAcceptY210, pbAccept);
}

STDMETHODIMP CFramerateConverter::SetAcceptDecoderFormats(BOOL bAccept) {
  return StoreSwitch(m_bAcceptDecoderFormats, bAccept);
}

STDMETHODIMP CFramerateConverter::GetAcceptDecoderFormats(BOOL* pbAccept) {
  return ReadSwitch(m_bAcceptDecoderFormats, pbAccept);
}

STDMETHODIMP CFramerateConverter::SetFrameInterpolation(int nInterpolation) {
  if (!IsAcceptedInterpolation(nInterpolation)) return E_INVALIDARG;
  // This value also decides the size and version of the saved stream, through SizeMax and
  // GetSoftwareVersion.
  m_nInterpolation = static_cast<ZMInterpolation>(nInterpolation);
  SetDirty(TRUE);
  return S_OK;
}

STDMETHODIMP CFramerateConverter::GetFrameInterpolation(int* pnInterpolation) {
  if (!pnInterpolation) return E_POINTER;
  *pnInterpolation = m_nInterpolation;
  return S_OK;
}

// Both values are stored unchecked; a fill time of -1 means no end-of-stream fill.
STDMETHODIMP CFramerateConverter::SetFillFrame(int nFlags, REFERENCE_TIME rtFillTime) {
  m_nFillFlags = nFlags;
  m_rtFillTime = rtFillTime;
  return S_OK;
}

STDMETHODIMP CFramerateConverter::GetPages(CAUUID* pPages) {
  if (!pPages) return E_POINTER;
  pPages->cElems = 1;
  // The array passes to the caller, who frees it with CoTaskMemFree, so it must come from the COM
  // task allocator.
  pPages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
  if (!pPages->pElems) return E_OUTOFMEMORY;
  pPages->pElems[0] = CLSID_ZMConverterProp;
  return S_OK;
}
