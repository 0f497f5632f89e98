// A trivial filter for graph tests: the input pin hands each sample, unchanged, to the
// output pin's Deliver; end of stream, segments and flushes go straight through.
#pragma once

#include "baseclasses/streams.h"

class CPassThroughFilter;

class CPassInputPin : public CBaseInputPin {
 public:
  CPassInputPin(CPassThroughFilter* pFilter, CCritSec* pLock, HRESULT* phr);
  // Video only.
  HRESULT CheckMediaType(const CMediaType* pmt) override;
  STDMETHODIMP Receive(IMediaSample* pSample) override;
  STDMETHODIMP EndOfStream() override;
  STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;
  STDMETHODIMP BeginFlush() override;
  STDMETHODIMP EndFlush() override;

 private:
  CPassThroughFilter* const m_pPassFilter;

 public:
  volatile LONG m_cReceived = 0;  // samples that passed the base check
};

class CPassOutputPin : public CBaseOutputPin {
 public:
  CPassOutputPin(CPassThroughFilter* pFilter, CCritSec* pLock, HRESULT* phr);
  // The input connection's type only.
  HRESULT CheckMediaType(const CMediaType* pmt) override;
  HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
  // One buffer of one byte: samples come from upstream.
  HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProps) override;
  STDMETHODIMP Notify(IBaseFilter* pSender, Quality q) override;

 private:
  CPassThroughFilter* const m_pPassFilter;
};

class CPassThroughFilter : public CBaseFilter {
 public:
  CPassThroughFilter();
  int GetPinCount() override { return 2; }
  CBasePin* GetPin(int n) override;

  CCritSec m_csFilter;
  CPassInputPin m_Input;
  CPassOutputPin m_Output;
};
