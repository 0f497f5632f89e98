// CBaseFilter: IBaseFilter (with IMediaFilter and IPersist) and IAMovieSetup for a filter
// whose pins derive from CBasePin. The derived filter supplies GetPinCount and GetPin.
#pragma once

#include <atomic>

#include "platform/win32.h"
#include "baseclasses/critsec.h"
#include "baseclasses/registration.h"
#include "baseclasses/unknown.h"

class CBasePin;

class CBaseFilter : public CUnknown, public IBaseFilter, public IAMovieSetup {
  friend class CBasePin;

 public:
  // pLock guards state changes and the pins' connection logic.
  CBaseFilter(LPCTSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid);
  CBaseFilter(LPCTSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid, HRESULT* phr);
  ~CBaseFilter() override;

  DECLARE_IUNKNOWN
  // IBaseFilter, IMediaFilter, IPersist, IAMovieSetup, then CUnknown's.
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  // IPersist: m_clsid.
  STDMETHODIMP GetClassID(CLSID* pClsID) override;

  // IMediaFilter
  STDMETHODIMP GetState(DWORD dwMSecs, FILTER_STATE* State) override;
  STDMETHODIMP SetSyncSource(IReferenceClock* pClock) override;
  STDMETHODIMP GetSyncSource(IReferenceClock** pClock) override;
  // Calls Inactive on each connected pin (the first failure is returned, all are
  // called), then State_Stopped.
  STDMETHODIMP Stop() override;
  // From stopped: Active on each connected pin in pin order; the first failure is
  // returned with the state unchanged. Then State_Paused.
  STDMETHODIMP Pause() override;
  // Pauses a stopped filter first, records tStart, then Run(tStart) on each connected pin.
  STDMETHODIMP Run(REFERENCE_TIME tStart) override;

  // The current stream time: the clock's time less m_tStart (VFW_E_NO_CLOCK without one).
  virtual HRESULT StreamTime(REFERENCE_TIME& rtStream);
  BOOL IsActive();
  BOOL IsStopped() { return m_State == State_Stopped; }

  // IBaseFilter
  STDMETHODIMP EnumPins(IEnumPins** ppEnum) override;
  // The pin whose name is Id, with a reference; VFW_E_NOT_FOUND.
  STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) override;
  // The name and the graph, with a reference on the graph.
  STDMETHODIMP QueryFilterInfo(FILTER_INFO* pInfo) override;
  // Keeps the graph unreferenced and its IMediaEventSink (also unreferenced, as the graph
  // owns the filter); copies the name.
  STDMETHODIMP JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) override;
  STDMETHODIMP QueryVendorInfo(LPWSTR* pVendorInfo) override;

  // Sends an event to the graph's event sink: E_NOTIMPL without one. EC_COMPLETE carries
  // the filter as its second parameter.
  HRESULT NotifyEvent(long EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2);
  IFilterGraph* GetFilterGraph() { return m_pGraph; }

  // Changes whenever the set of pins changes; pin enumerators compare it.
  virtual LONG GetPinVersion() { return m_PinVersion; }
  void IncrementPinVersion() { InterlockedIncrement(&m_PinVersion); }

  virtual int GetPinCount() = 0;
  // The pin at n (no reference added), or null.
  virtual CBasePin* GetPin(int n) = 0;

  // IAMovieSetup: lists (or removes) GetSetupData() with the filter mapper; S_FALSE
  // without setup data.
  STDMETHODIMP Register() override;
  STDMETHODIMP Unregister() override;
  virtual LPAMOVIESETUP_FILTER GetSetupData() { return NULL; }

 protected:
  std::atomic<FILTER_STATE> m_State;  // State_Stopped at construction; read while streaming
  IReferenceClock* m_pClock;          // one reference held
  REFERENCE_TIME m_tStart;            // stream time offset of the last Run
  CLSID m_clsid;
  CCritSec* m_pLock;         // the filter lock
  WCHAR* m_pName;            // name given by JoinFilterGraph (own copy) or null
  IFilterGraph* m_pGraph;    // no reference held
  IMediaEventSink* m_pSink;  // no reference held
  LONG m_PinVersion;
};
