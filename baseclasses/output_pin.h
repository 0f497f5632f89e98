// CBaseOutputPin: an output pin that delivers to a downstream IMemInputPin through an
// allocator agreed at connection.
#pragma once

#include "platform/win32.h"
#include "baseclasses/pin.h"

class CBaseOutputPin : public CBasePin {
 public:
  CBaseOutputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                 LPCWSTR pName);
  ~CBaseOutputPin() override;

  // DecideAllocator; its result.
  HRESULT CompleteConnect(IPin* pReceivePin) override;
  // The downstream requirements (all 0 when it states none, cbAlign at least 1); the
  // downstream allocator (GetAllocator, DecideBufferSize, NotifyAllocator(FALSE)), or
  // else a new InitAllocator one with the same properties structure.
  virtual HRESULT DecideAllocator(IMemInputPin* pPin, IMemAllocator** pAlloc);
  // A buffer from m_pAllocator; VFW_E_NO_ALLOCATOR without one.
  virtual HRESULT GetDeliveryBuffer(IMediaSample** ppSample, REFERENCE_TIME* pStartTime,
                                    REFERENCE_TIME* pEndTime, DWORD dwFlags);
  // m_pInputPin->Receive; VFW_E_NOT_CONNECTED without a peer.
  virtual HRESULT Deliver(IMediaSample* pSample);
  // A new CMemAllocator with a reference.
  virtual HRESULT InitAllocator(IMemAllocator** ppAlloc);
  virtual HRESULT DecideBufferSize(IMemAllocator* pAlloc,
                                   ALLOCATOR_PROPERTIES* ppropInputRequest) = 0;

  // Releases the allocator (decommitted) and the downstream IMemInputPin.
  HRESULT BreakConnect() override;
  // Commit / Decommit of m_pAllocator; VFW_E_NO_ALLOCATOR without one.
  HRESULT Active() override;
  HRESULT Inactive() override;
  // CBasePin's check, then the peer must have IMemInputPin (E_NOINTERFACE).
  HRESULT CheckConnect(IPin* pPin) override;

  // IPin calls that an output pin does not take: E_UNEXPECTED.
  STDMETHODIMP EndOfStream() override;
  STDMETHODIMP BeginFlush() override;
  STDMETHODIMP EndFlush() override;

  // Pass the call to the connected pin; VFW_E_NOT_CONNECTED without one.
  virtual HRESULT DeliverEndOfStream();
  virtual HRESULT DeliverBeginFlush();
  virtual HRESULT DeliverEndFlush();
  virtual HRESULT DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);

 protected:
  IMemAllocator* m_pAllocator;  // one reference held
  IMemInputPin* m_pInputPin;    // the peer's IMemInputPin, one reference held
};
