// The harness's filter graph: enough of IFilterGraph for JoinFilterGraph, and an
// IMediaEventSink that records the events filters send.
#pragma once

#include <memory>

#include "baseclasses/streams.h"
#include "tests/support/harness_recorder.h"

class CHarnessGraph final : public IFilterGraph, public IMediaEventSink {
 public:
  explicit CHarnessGraph(std::shared_ptr<HarnessRecorder> pRecorder);

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // IFilterGraph: not used by the harness (E_NOTIMPL).
  STDMETHODIMP AddFilter(IBaseFilter* pFilter, LPCWSTR pName) override;
  STDMETHODIMP RemoveFilter(IBaseFilter* pFilter) override;
  STDMETHODIMP EnumFilters(IEnumFilters** ppEnum) override;
  STDMETHODIMP FindFilterByName(LPCWSTR pName, IBaseFilter** ppFilter) override;
  STDMETHODIMP ConnectDirect(IPin* ppinOut, IPin* ppinIn, const AM_MEDIA_TYPE* pmt) override;
  STDMETHODIMP Reconnect(IPin* ppin) override;
  STDMETHODIMP Disconnect(IPin* ppin) override;
  STDMETHODIMP SetDefaultSyncSource() override;

  // IMediaEventSink: recorded as a kGraphEvent.
  STDMETHODIMP Notify(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) override;

 private:
  ~CHarnessGraph() = default;

  LONG m_cRef = 1;
  const std::shared_ptr<HarnessRecorder> m_pRecorder;
};
