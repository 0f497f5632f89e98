// CBasePin: IPin and IQualityControl for a pin of a CBaseFilter. The pin's reference
// count is its filter's. Connection logic runs under the filter lock.
#pragma once

#include <atomic>

#include "platform/win32.h"
#include "baseclasses/critsec.h"
#include "baseclasses/filter.h"
#include "baseclasses/mediatype.h"
#include "baseclasses/unknown.h"

class CBasePin : public CUnknown, public IPin, public IQualityControl {
 public:
  // pName is the pin's name (copied); *phr is left alone on success.
  CBasePin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName,
           PIN_DIRECTION dir);
  ~CBasePin() override;

  DECLARE_IUNKNOWN
  // IPin, IQualityControl, then CUnknown's.
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
  // Forward to the filter.
  STDMETHODIMP_(ULONG) NonDelegatingAddRef() override;
  STDMETHODIMP_(ULONG) NonDelegatingRelease() override;

  // IPin
  // Output side. pmt null or partial: the peer's enumerated types, then this pin's (this
  // pin's first when m_bTryMyTypesFirst); a complete pmt: only that type.
  // VFW_E_ALREADY_CONNECTED, VFW_E_NOT_STOPPED; VFW_E_NO_ACCEPTABLE_TYPES when no type
  // worked (or the failure of the one type tried).
  STDMETHODIMP Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) override;
  // Input side: VFW_E_ALREADY_CONNECTED, VFW_E_NOT_STOPPED, CheckConnect's failure,
  // VFW_E_TYPE_NOT_ACCEPTED when CheckMediaType is not S_OK; then SetMediaType and
  // CompleteConnect, undone on failure.
  STDMETHODIMP ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) override;
  // S_FALSE when not connected; VFW_E_NOT_STOPPED while active.
  STDMETHODIMP Disconnect() override;
  STDMETHODIMP ConnectedTo(IPin** pPin) override;
  // A copy of m_mt (the caller frees it with FreeMediaType); VFW_E_NOT_CONNECTED.
  STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* pmt) override;
  // Adds a reference to the filter.
  STDMETHODIMP QueryPinInfo(PIN_INFO* pInfo) override;
  STDMETHODIMP QueryDirection(PIN_DIRECTION* pPinDir) override;
  // The name, in CoTaskMemAlloc'ed memory.
  STDMETHODIMP QueryId(LPWSTR* Id) override;
  // CheckMediaType: S_OK when it gives S_OK, else S_FALSE.
  STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* pmt) override;
  // An enumerator over GetMediaType(0, 1, ...).
  STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
  STDMETHODIMP QueryInternalConnections(IPin** apPin, ULONG* nPin) override;
  STDMETHODIMP EndOfStream() override;
  STDMETHODIMP BeginFlush() override = 0;
  STDMETHODIMP EndFlush() override = 0;
  // Stores the three values.
  STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

  // IQualityControl. Notify: E_NOTIMPL. SetSink keeps the sink without a reference.
  STDMETHODIMP Notify(IBaseFilter* pSender, Quality q) override;
  STDMETHODIMP SetSink(IQualityControl* piqc) override;

  BOOL IsConnected() { return m_Connected != NULL; }
  // The connected pin, no reference added.
  IPin* GetConnected() { return m_Connected; }
  BOOL IsStopped() { return m_pFilter->m_State == State_Stopped; }
  LPWSTR Name() { return m_pName; }
  REFERENCE_TIME CurrentStopTime() { return m_tStop; }
  REFERENCE_TIME CurrentStartTime() { return m_tStart; }
  double CurrentRate() { return m_dRate; }

  // Changes whenever the pin's list of types changes; type enumerators compare it.
  virtual LONG GetMediaTypeVersion() { return m_TypeVersion; }
  void IncrementTypeVersion() { InterlockedIncrement(&m_TypeVersion); }

  // Called by the filter on state changes of a connected pin.
  virtual HRESULT Active() { return S_OK; }
  virtual HRESULT Inactive() { return S_OK; }
  virtual HRESULT Run(REFERENCE_TIME tStart);

  // Negotiation hooks.
  virtual HRESULT CheckMediaType(const CMediaType* pmt) = 0;
  // Stores the type in m_mt.
  virtual HRESULT SetMediaType(const CMediaType* pmt);
  // VFW_E_INVALID_DIRECTION when the peer has this pin's direction.
  virtual HRESULT CheckConnect(IPin* pPin);
  virtual HRESULT BreakConnect() { return S_OK; }
  virtual HRESULT CompleteConnect(IPin* pReceivePin);
  // VFW_S_NO_MORE_ITEMS unless overridden; E_INVALIDARG for a negative position.
  virtual HRESULT GetMediaType(int iPosition, CMediaType* pMediaType);

  // Connection steps, under the filter lock.
  // Disconnects without the state check: S_FALSE when not connected.
  HRESULT DisconnectInternal();
  // One type: CheckConnect, CheckMediaType, SetMediaType, the peer's ReceiveConnection,
  // CompleteConnect; undone (BreakConnect, release) on failure.
  virtual HRESULT AttemptConnection(IPin* pReceivePin, const CMediaType* pmt);
  // Each type of pEnum that matches pmt (when given and partial).
  virtual HRESULT TryMediaTypes(IPin* pReceivePin, const CMediaType* pmt, IEnumMediaTypes* pEnum);
  virtual HRESULT AgreeMediaType(IPin* pReceivePin, const CMediaType* pmt);

 protected:
  WCHAR* m_pName;     // own copy of the pin's name
  IPin* m_Connected;  // the peer, one reference held
  PIN_DIRECTION m_dir;
  CCritSec* m_pLock;                  // the filter lock
  std::atomic<bool> m_bRunTimeError;  // a run-time error was reported (input pins)
  bool m_bCanReconnectWhenActive;     // Disconnect and reconnection allowed while active
  bool m_bTryMyTypesFirst;            // Connect tries this pin's types before the peer's
  CBaseFilter* m_pFilter;             // owning filter, no reference held
  IQualityControl* m_pQSink;          // quality sink, no reference held
  LONG m_TypeVersion;
  CMediaType m_mt;          // the connection type
  REFERENCE_TIME m_tStart;  // values of the last NewSegment
  REFERENCE_TIME m_tStop;
  double m_dRate;
};
