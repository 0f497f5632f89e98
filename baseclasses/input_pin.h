// CBaseInputPin: an input pin with IMemInputPin.
#pragma once

#include <atomic>

#include "platform/win32.h"
#include "baseclasses/pin.h"

class CBaseInputPin : public CBasePin, public IMemInputPin {
 public:
  CBaseInputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                LPCWSTR pName);
  ~CBaseInputPin() override;

  DECLARE_IUNKNOWN
  // IMemInputPin, then CBasePin's.
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  // IMemInputPin
  // The pin's allocator with a reference; a new CMemAllocator when it has none.
  STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override;
  // Keeps pAllocator (reference added, the old one released) and the read-only flag.
  STDMETHODIMP NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) override;
  // The base check: CheckStreaming; m_SampleProps from the sample; an attached type
  // that CheckMediaType refuses: EndOfStream, the run-time error, EC_ERRORABORT and
  // VFW_E_INVALIDMEDIATYPE. S_OK (or S_FALSE while flushing) when the sample may go on.
  STDMETHODIMP Receive(IMediaSample* pSample) override;
  // Receive for each sample, stopping at the first result other than S_OK.
  STDMETHODIMP ReceiveMultiple(IMediaSample** pSamples, LONG nSamples,
                               LONG* nSamplesProcessed) override;
  // S_OK when the filter has no output pin or a connected output pin's peer may block.
  STDMETHODIMP ReceiveCanBlock() override;
  STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override;

  // IPin: set and clear the flushing flag (EndFlush also the run-time error).
  STDMETHODIMP BeginFlush() override;
  STDMETHODIMP EndFlush() override;

  // Decommits and releases the allocator.
  HRESULT BreakConnect() override;
  // Clears the flushing and run-time error flags and decommits the allocator.
  HRESULT Inactive() override;

  BOOL IsReadOnly() { return m_bReadOnly; }
  BOOL IsFlushing() { return m_bFlushing; }
  // VFW_E_WRONG_STATE when unconnected or stopped, S_FALSE while flushing,
  // VFW_E_RUNTIME_ERROR after a run-time error, else S_OK.
  virtual HRESULT CheckStreaming();
  // To m_pQSink if set, else to the upstream pin's IQualityControl; VFW_E_NOT_FOUND.
  HRESULT PassNotify(Quality& q);

 protected:
  IMemAllocator* m_pAllocator;  // one reference held
  BYTE m_bReadOnly;
  std::atomic<BYTE> m_bFlushing;        // written by flushing and Inactive, read by Receive
  AM_SAMPLE2_PROPERTIES m_SampleProps;  // properties of the sample in Receive
};
