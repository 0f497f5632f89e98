// A downstream input pin that offers its own allocator (so that the filter's output buffers
// come from it) and counts the samples it receives. Lives on the stack like the fake pins.
#pragma once

#include "tests/filter/fake_pins.h"

class CAllocatingDownstreamPin final : public FakeDownstreamPin {
 public:
  explicit CAllocatingDownstreamPin(IMemAllocator* pAllocator) : m_pAllocator(pAllocator) {}
  STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override {
    m_pAllocator->AddRef();
    *ppAllocator = m_pAllocator;
    return S_OK;
  }
  STDMETHODIMP Receive(IMediaSample*) override {
    ++m_nReceived;
    return S_OK;
  }
  STDMETHODIMP ReceiveMultiple(IMediaSample** ppSamples, LONG nSamples, LONG* pnProcessed) override {
    for (LONG i = 0; i < nSamples; ++i) Receive(ppSamples[i]);
    *pnProcessed = nSamples;
    return S_OK;
  }

  LONG m_nReceived = 0;

 private:
  IMemAllocator* m_pAllocator;
};
