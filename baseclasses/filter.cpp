/*
 * Keeps a filter's streaming state, clock, start time, name and graph link, and turns state
 * changes into calls on its connected pins. Stop, Pause and Run walk the pins through GetPinCount
 * and GetPin under m_pLock, and a stopped filter passes through Pause on its way to running. The
 * clock from SetSyncSource and the start time recorded by Run together give StreamTime.
 * JoinFilterGraph finds the event sink that NotifyEvent sends to, while Register and Unregister
 * share one helper that talks to the filter mapper.
 */
#include "baseclasses/filter.h"

#include <cwchar>
#include <new>

#include "baseclasses/enum_pins.h"
#include "baseclasses/pin.h"
#include "baseclasses/wide_name.h"

CBaseFilter::CBaseFilter(LPCTSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid)
    : CUnknown(pName, pUnk),
      m_State(State_Stopped),
      m_pClock(NULL),
      m_tStart(0),
      m_clsid(clsid),
      m_pLock(pLock),
      m_pName(NULL),
      m_pGraph(NULL),
      m_pSink(NULL),
      m_PinVersion(1) {}

// Leaves phr unwritten, so a caller has to initialise its HRESULT before passing it in.
CBaseFilter::CBaseFilter(LPCTSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid,
                         HRESULT* /*phr*/)
    : CBaseFilter(pName, pUnk, pLock, clsid) {}

// The graph and sink pointers are not released here, because the filter holds no reference on
// them.
CBaseFilter::~CBaseFilter() {
  delete[] m_pName;
  if (m_pClock) m_pClock->Release();
}

STDMETHODIMP CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  // IBaseFilter derives from IMediaFilter, which derives from IPersist, so one pointer serves all
  // three.
  if (IsEqualIID(riid, IID_IBaseFilter) || IsEqualIID(riid, IID_IMediaFilter) ||
      IsEqualIID(riid, IID_IPersist))
    return GetInterface(static_cast<IBaseFilter*>(this), ppv);
  if (IsEqualIID(riid, IID_IAMovieSetup))
    return GetInterface(static_cast<IAMovieSetup*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseFilter::GetClassID(CLSID* pClsID) {
  if (!pClsID) return E_POINTER;
  *pClsID = m_clsid;
  return S_OK;
}

// Answers at once with the stored state and ignores the timeout. m_State is atomic, so no lock is
// taken.
STDMETHODIMP CBaseFilter::GetState(DWORD /*dwMSecs*/, FILTER_STATE* State) {
  if (!State) return E_POINTER;
  *State = m_State;
  return S_OK;
}

STDMETHODIMP CBaseFilter::SetSyncSource(IReferenceClock* pClock) {
  CAutoLock lock(m_pLock);
  // The new clock is referenced before the old one is released, so setting the clock already held
  // cannot drop its last reference.
  if (pClock) pClock->AddRef();
  if (m_pClock) m_pClock->Release();
  m_pClock = pClock;
  return S_OK;
}

STDMETHODIMP CBaseFilter::GetSyncSource(IReferenceClock** pClock) {
  if (!pClock) return E_POINTER;
  CAutoLock lock(m_pLock);
  *pClock = m_pClock;
  if (m_pClock) m_pClock->AddRef();
  return S_OK;
}

STDMETHODIMP CBaseFilter::Stop() {
  CAutoLock lock(m_pLock);
  HRESULT hr = S_OK;
  if (m_State != State_Stopped) {
    const int cPins = GetPinCount();
    for (int c = 0; c < cPins; c++) {
      CBasePin* pPin = GetPin(c);
      if (pPin && pPin->IsConnected()) {
        const HRESULT hrTmp = pPin->Inactive();
        if (FAILED(hrTmp) && SUCCEEDED(hr)) hr = hrTmp;
      }
    }
  }
  // The state changes after the pins have gone inactive, even if one of them failed, so a second
  // Stop skips the pins.
  m_State = State_Stopped;
  return hr;
}

STDMETHODIMP CBaseFilter::Pause() {
  CAutoLock lock(m_pLock);
  // Pins are activated on leaving State_Stopped. Pausing a running filter changes m_State alone.
  if (m_State == State_Stopped) {
    const int cPins = GetPinCount();
    for (int c = 0; c < cPins; c++) {
      CBasePin* pPin = GetPin(c);
      if (pPin && pPin->IsConnected()) {
        const HRESULT hr = pPin->Active();
        if (FAILED(hr)) return hr;
      }
    }
  }
  m_State = State_Paused;
  return S_OK;
}

STDMETHODIMP CBaseFilter::Run(REFERENCE_TIME tStart) {
  CAutoLock lock(m_pLock);
  m_tStart = tStart;
  if (m_State == State_Stopped) {
    // Pause takes m_pLock again on the same thread, so the lock has to be re-entrant.
    const HRESULT hr = Pause();
    if (FAILED(hr)) return hr;
  }
  // Run on a filter that is already running replaces m_tStart but does not call the pins again.
  if (m_State != State_Running) {
    const int cPins = GetPinCount();
    for (int c = 0; c < cPins; c++) {
      CBasePin* pPin = GetPin(c);
      if (pPin && pPin->IsConnected()) {
        const HRESULT hr = pPin->Run(tStart);
        if (FAILED(hr)) return hr;
      }
    }
  }
  m_State = State_Running;
  return S_OK;
}

HRESULT CBaseFilter::StreamTime(REFERENCE_TIME& rtStream) {
  if (!m_pClock) return VFW_E_NO_CLOCK;
  REFERENCE_TIME rtNow = 0;
  const HRESULT hr = m_pClock->GetTime(&rtNow);
  if (FAILED(hr)) return hr;
  // Both values count 100 ns units: a clock at 50,000,000 with a start of 30,000,000 gives
  // 20,000,000, or two seconds. Before the start time the result is negative.
  rtStream = rtNow - m_tStart;
  return S_OK;
}

BOOL CBaseFilter::IsActive() {
  CAutoLock lock(m_pLock);
  return m_State != State_Stopped;
}

STDMETHODIMP CBaseFilter::EnumPins(IEnumPins** ppEnum) {
  if (!ppEnum) return E_POINTER;
  CEnumPins* pEnum = new (std::nothrow) CEnumPins(this, NULL);
  *ppEnum = pEnum;
  return pEnum ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CBaseFilter::FindPin(LPCWSTR Id, IPin** ppPin) {
  if (!Id || !ppPin) return E_POINTER;
  CAutoLock lock(m_pLock);
  const int cPins = GetPinCount();
  for (int c = 0; c < cPins; c++) {
    CBasePin* pPin = GetPin(c);
    if (pPin && pPin->Name() && std::wcscmp(pPin->Name(), Id) == 0) {
      *ppPin = pPin;
      pPin->AddRef();
      return S_OK;
    }
  }
  *ppPin = NULL;
  return VFW_E_NOT_FOUND;
}

STDMETHODIMP CBaseFilter::QueryFilterInfo(FILTER_INFO* pInfo) {
  if (!pInfo) return E_POINTER;
  CopyWideName(pInfo->achName, m_pName);
  pInfo->pGraph = m_pGraph;
  // This reference passes to the caller, who must release pInfo->pGraph when it is not null.
  if (m_pGraph) m_pGraph->AddRef();
  return S_OK;
}

STDMETHODIMP CBaseFilter::JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) {
  CAutoLock lock(m_pLock);
  m_pGraph = pGraph;
  // Clearing the sink first means that leaving the graph, by a null pGraph, makes NotifyEvent
  // return E_NOTIMPL.
  m_pSink = NULL;
  if (pGraph) {
    // The graph holds the filter: keeping a reference on it would make a cycle.
    if (SUCCEEDED(pGraph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&m_pSink))))
      m_pSink->Release();
  }
  delete[] m_pName;
  m_pName = DuplicateWideName(pName);
  // When copying the name fails, the graph and sink set above stay in place and m_pName is null.
  return (pName && !m_pName) ? E_OUTOFMEMORY : S_OK;
}

STDMETHODIMP CBaseFilter::QueryVendorInfo(LPWSTR* /*pVendorInfo*/) { return E_NOTIMPL; }

HRESULT CBaseFilter::NotifyEvent(long EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) {
  IMediaEventSink* pSink = m_pSink;
  if (!pSink) return E_NOTIMPL;
  if (EventCode == EC_COMPLETE)
    EventParam2 = reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this));
  return pSink->Notify(EventCode, EventParam1, EventParam2);
}

namespace {

HRESULT RegisterWithMapper(const AMOVIESETUP_FILTER* pSetup, BOOL bRegister) {
  IFilterMapper2* pMapper = NULL;
  HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, NULL, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                reinterpret_cast<void**>(&pMapper));
  if (FAILED(hr)) return hr;
  hr = AMovieSetupRegisterFilter2(pSetup, pMapper, bRegister);
  pMapper->Release();
  return hr;
}

}  // namespace

STDMETHODIMP CBaseFilter::Register() {
  const AMOVIESETUP_FILTER* pSetup = GetSetupData();
  if (!pSetup) return S_FALSE;
  return RegisterWithMapper(pSetup, TRUE);
}

STDMETHODIMP CBaseFilter::Unregister() {
  const AMOVIESETUP_FILTER* pSetup = GetSetupData();
  if (!pSetup) return S_FALSE;
  return RegisterWithMapper(pSetup, FALSE);
}
