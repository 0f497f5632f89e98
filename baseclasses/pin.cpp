/*
 * Connects a pin to a peer, keeps the agreed media type and answers IPin's questions about both.
 * Connect runs AgreeMediaType, which tries a complete type directly or walks two type lists
 * through TryMediaTypes; either way AttemptConnection does the work and calls the peer's
 * ReceiveConnection. Connect, ReceiveConnection and Disconnect hold m_pLock throughout, so the
 * virtual hooks they call run under it. A failed attempt drops the peer and calls BreakConnect, so
 * the next type starts from an unconnected pin.
 */
#include "baseclasses/pin.h"

#include <cstring>
#include <cwchar>
#include <new>

#include "baseclasses/enum_media_types.h"
#include "baseclasses/wide_name.h"

namespace {

// An AM_MEDIA_TYPE viewed as the CMediaType it has the layout of.
const CMediaType* AsMediaType(const AM_MEDIA_TYPE* pmt) {
  return static_cast<const CMediaType*>(pmt);
}

}  // namespace

CBasePin::CBasePin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                   LPCWSTR pName, PIN_DIRECTION dir)
    : CUnknown(pObjectName, NULL),
      m_pName(DuplicateWideName(pName)),
      m_Connected(NULL),
      m_dir(dir),
      m_pLock(pLock),
      m_bRunTimeError(false),
      m_bCanReconnectWhenActive(false),
      m_bTryMyTypesFirst(false),
      m_pFilter(pFilter),
      m_pQSink(NULL),
      m_TypeVersion(1),
      m_tStart(0),
      m_tStop(0x7FFFFFFFFFFFFFFF),
      m_dRate(1.0) {
  // A null pName is allowed and leaves m_pName null; only a name that could not be copied is an
  // error.
  if (pName && !m_pName && phr) *phr = E_OUTOFMEMORY;
}

CBasePin::~CBasePin() {
  if (m_Connected) m_Connected->Release();
  delete[] m_pName;
}

STDMETHODIMP CBasePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (IsEqualIID(riid, IID_IPin)) return GetInterface(static_cast<IPin*>(this), ppv);
  if (IsEqualIID(riid, IID_IQualityControl))
    return GetInterface(static_cast<IQualityControl*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// The pin has no count of its own: a reference to it keeps the whole filter alive. That is why
// m_pFilter is held without a reference, which would otherwise be a cycle.
STDMETHODIMP_(ULONG) CBasePin::NonDelegatingAddRef() { return m_pFilter->AddRef(); }

STDMETHODIMP_(ULONG) CBasePin::NonDelegatingRelease() { return m_pFilter->Release(); }

STDMETHODIMP CBasePin::Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) {
  if (!pReceivePin) return E_POINTER;
  CAutoLock lock(m_pLock);
  if (m_Connected) return VFW_E_ALREADY_CONNECTED;
  if (!IsStopped() && !m_bCanReconnectWhenActive) return VFW_E_NOT_STOPPED;

  CMediaType mtPartial;
  if (pmt) {
    const HRESULT hr = mtPartial.Set(*pmt);
    if (FAILED(hr)) return hr;
  }
  const HRESULT hr = AgreeMediaType(pReceivePin, pmt ? &mtPartial : NULL);
  // Other success codes from the hooks are folded into S_OK.
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CBasePin::AgreeMediaType(IPin* pReceivePin, const CMediaType* pmt) {
  // A complete type gets one attempt and reports that attempt's own error; no enumerator is
  // consulted.
  if (pmt && !pmt->IsPartiallySpecified()) return AttemptConnection(pReceivePin, pmt);

  HRESULT hrFailure = VFW_E_NO_ACCEPTABLE_TYPES;
  for (int i = 0; i < 2; i++) {
    // With m_bTryMyTypesFirst false, round 0 compares true == false and takes the peer's list, and
    // round 1 compares false == false and takes this pin's. With it true the order is reversed.
    const bool bMine = (i == 0) == m_bTryMyTypesFirst;
    IEnumMediaTypes* pEnum = NULL;
    HRESULT hr = bMine ? EnumMediaTypes(&pEnum) : pReceivePin->EnumMediaTypes(&pEnum);
    if (SUCCEEDED(hr) && pEnum) {
      hr = TryMediaTypes(pReceivePin, pmt, pEnum);
      pEnum->Release();
      if (SUCCEEDED(hr)) return S_OK;
      // A refusal more telling than "no acceptable types" is passed on.
      if (hr != E_FAIL && hr != E_INVALIDARG && hr != VFW_E_TYPE_NOT_ACCEPTED) hrFailure = hr;
    }
  }
  return hrFailure;
}

HRESULT CBasePin::TryMediaTypes(IPin* pReceivePin, const CMediaType* pmt, IEnumMediaTypes* pEnum) {
  HRESULT hr = pEnum->Reset();
  if (FAILED(hr)) return hr;
  HRESULT hrFailure = S_OK;
  for (;;) {
    AM_MEDIA_TYPE* pMediaType = NULL;
    ULONG ulFetched = 0;
    hr = pEnum->Next(1, &pMediaType, &ulFetched);
    // S_FALSE with nothing fetched is the normal end of the list; an enumerator that fails ends
    // the loop in the same way.
    if (hr != S_OK || ulFetched != 1 || !pMediaType) break;
    if (!pmt || AsMediaType(pMediaType)->MatchesPartial(pmt)) {
      hr = AttemptConnection(pReceivePin, AsMediaType(pMediaType));
      if (SUCCEEDED(hr)) {
        DeleteMediaType(pMediaType);
        return S_OK;
      }
      // The first failure other than a plain refusal of the type is the one reported.
      if (SUCCEEDED(hrFailure) && hr != E_FAIL && hr != E_INVALIDARG &&
          hr != VFW_E_TYPE_NOT_ACCEPTED)
        hrFailure = hr;
    }
    DeleteMediaType(pMediaType);
  }
  return FAILED(hrFailure) ? hrFailure : VFW_E_NO_ACCEPTABLE_TYPES;
}

HRESULT CBasePin::AttemptConnection(IPin* pReceivePin, const CMediaType* pmt) {
  HRESULT hr = CheckConnect(pReceivePin);
  if (FAILED(hr)) {
    BreakConnect();
    return hr;
  }
  hr = CheckMediaType(pmt);
  if (hr == S_OK) {
    // Set before SetMediaType and the peer's ReceiveConnection, so that code called from here on
    // can already reach the peer through GetConnected or ConnectedTo. Each failure below has to
    // take it back.
    m_Connected = pReceivePin;
    m_Connected->AddRef();
    hr = SetMediaType(pmt);
    if (SUCCEEDED(hr)) {
      hr = pReceivePin->ReceiveConnection(static_cast<IPin*>(this), pmt);
      if (SUCCEEDED(hr)) {
        hr = CompleteConnect(pReceivePin);
        if (SUCCEEDED(hr)) return hr;
        // The peer has already accepted and holds this pin as its connection. Without this call it
        // would stay connected, and a CBasePin peer would answer the next type with
        // VFW_E_ALREADY_CONNECTED.
        pReceivePin->Disconnect();
      }
    }
  } else if (SUCCEEDED(hr) || hr == E_FAIL || hr == E_INVALIDARG) {
    // S_FALSE from CheckMediaType is a refusal too, and has to become a failure code or the caller
    // would take it for a connection. Other failures, such as E_OUTOFMEMORY, keep their value, and
    // TryMediaTypes can then report them.
    hr = VFW_E_TYPE_NOT_ACCEPTED;
  }
  if (m_Connected) {
    m_Connected->Release();
    m_Connected = NULL;
  }
  // BreakConnect overrides find m_Connected already null here, but still set when
  // DisconnectInternal calls them for a connected pin. They must cope with both, and with a
  // CompleteConnect that never ran.
  BreakConnect();
  return hr;
}

STDMETHODIMP CBasePin::ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) {
  if (!pConnector || !pmt) return E_POINTER;
  CAutoLock lock(m_pLock);
  if (m_Connected) return VFW_E_ALREADY_CONNECTED;
  if (!IsStopped() && !m_bCanReconnectWhenActive) return VFW_E_NOT_STOPPED;

  HRESULT hr = CheckConnect(pConnector);
  if (FAILED(hr)) {
    BreakConnect();
    return hr;
  }
  const CMediaType* pcmt = AsMediaType(pmt);
  hr = CheckMediaType(pcmt);
  // Only S_OK accepts the type; S_FALSE counts as a refusal although SUCCEEDED holds for it.
  if (hr != S_OK) {
    BreakConnect();
    return VFW_E_TYPE_NOT_ACCEPTED;
  }
  m_Connected = pConnector;
  m_Connected->AddRef();
  hr = SetMediaType(pcmt);
  if (SUCCEEDED(hr)) {
    hr = CompleteConnect(pConnector);
    if (SUCCEEDED(hr)) return S_OK;
  }
  m_Connected->Release();
  m_Connected = NULL;
  BreakConnect();
  return hr;
}

STDMETHODIMP CBasePin::Disconnect() {
  CAutoLock lock(m_pLock);
  if (!IsStopped()) return VFW_E_NOT_STOPPED;
  return DisconnectInternal();
}

HRESULT CBasePin::DisconnectInternal() {
  if (!m_Connected) {
    BreakConnect();
    return S_FALSE;
  }
  const HRESULT hr = BreakConnect();
  // A failing BreakConnect vetoes the disconnection: the peer and its reference stay in place.
  if (FAILED(hr)) return hr;
  m_Connected->Release();
  m_Connected = NULL;
  return S_OK;
}

// No filter lock: seeking pass-throughs ask this on streaming threads (a renderer's end of
// stream), and Stop holds the filter lock while it waits for those threads. Callers keep the
// connection in place meanwhile.
STDMETHODIMP CBasePin::ConnectedTo(IPin** pPin) {
  if (!pPin) return E_POINTER;
  *pPin = m_Connected;
  if (!m_Connected) return VFW_E_NOT_CONNECTED;
  m_Connected->AddRef();
  return S_OK;
}

STDMETHODIMP CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* pmt) {
  if (!pmt) return E_POINTER;
  CAutoLock lock(m_pLock);
  if (!m_Connected) {
    // A cleared structure has no format block or unknown, so the caller can pass it to
    // FreeMediaType even after this failure.
    std::memset(pmt, 0, sizeof(*pmt));
    return VFW_E_NOT_CONNECTED;
  }
  return CopyMediaType(pmt, &m_mt);
}

STDMETHODIMP CBasePin::QueryPinInfo(PIN_INFO* pInfo) {
  if (!pInfo) return E_POINTER;
  pInfo->pFilter = m_pFilter;
  if (m_pFilter) m_pFilter->AddRef();
  CopyWideName(pInfo->achName, m_pName);
  pInfo->dir = m_dir;
  return S_OK;
}

STDMETHODIMP CBasePin::QueryDirection(PIN_DIRECTION* pPinDir) {
  if (!pPinDir) return E_POINTER;
  *pPinDir = m_dir;
  return S_OK;
}

STDMETHODIMP CBasePin::QueryId(LPWSTR* Id) {
  if (!Id) return E_POINTER;
  // A pin without a name yields an allocated empty string, so on success the caller always has
  // memory to free.
  const LPCWSTR pName = m_pName ? m_pName : L"";
  const size_t cb = (std::wcslen(pName) + 1) * sizeof(WCHAR);
  *Id = static_cast<LPWSTR>(CoTaskMemAlloc(cb));
  if (!*Id) return E_OUTOFMEMORY;
  std::memcpy(*Id, pName, cb);
  return S_OK;
}

STDMETHODIMP CBasePin::QueryAccept(const AM_MEDIA_TYPE* pmt) {
  if (!pmt) return E_POINTER;
  // No lock is taken here, so a CheckMediaType override can also be entered outside a connection
  // attempt and without m_pLock.
  const HRESULT hr = CheckMediaType(AsMediaType(pmt));
  return hr == S_OK ? S_OK : S_FALSE;
}

STDMETHODIMP CBasePin::EnumMediaTypes(IEnumMediaTypes** ppEnum) {
  if (!ppEnum) return E_POINTER;
  CEnumMediaTypes* pEnum = new (std::nothrow) CEnumMediaTypes(this, NULL);
  *ppEnum = pEnum;
  return pEnum ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CBasePin::QueryInternalConnections(IPin** /*apPin*/, ULONG* /*nPin*/) {
  return E_NOTIMPL;
}

STDMETHODIMP CBasePin::EndOfStream() { return S_OK; }

STDMETHODIMP CBasePin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
  m_tStart = tStart;
  m_tStop = tStop;
  m_dRate = dRate;
  return S_OK;
}

STDMETHODIMP CBasePin::Notify(IBaseFilter* /*pSender*/, Quality /*q*/) { return E_NOTIMPL; }

STDMETHODIMP CBasePin::SetSink(IQualityControl* piqc) {
  CAutoLock lock(m_pLock);
  // The sink must outlive this pointer or be replaced by another SetSink call first.
  m_pQSink = piqc;
  return S_OK;
}

HRESULT CBasePin::Run(REFERENCE_TIME /*tStart*/) { return S_OK; }

// TryMediaTypes deletes the enumerated type straight after the attempt, so m_mt needs its own
// copy.
HRESULT CBasePin::SetMediaType(const CMediaType* pmt) { return m_mt.Set(*pmt); }

HRESULT CBasePin::CheckConnect(IPin* pPin) {
  PIN_DIRECTION pd;
  const HRESULT hr = pPin->QueryDirection(&pd);
  if (FAILED(hr)) return hr;
  return pd == m_dir ? VFW_E_INVALID_DIRECTION : S_OK;
}

HRESULT CBasePin::CompleteConnect(IPin* /*pReceivePin*/) { return S_OK; }

HRESULT CBasePin::GetMediaType(int iPosition, CMediaType* /*pMediaType*/) {
  // VFW_S_NO_MORE_ITEMS is a success code: a caller stepping through positions must compare with
  // S_OK, since SUCCEEDED would never see the end.
  return iPosition < 0 ? E_INVALIDARG : VFW_S_NO_MORE_ITEMS;
}
