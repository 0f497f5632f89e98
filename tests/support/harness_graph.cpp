/*
 * Gives the harness's filters a graph to join and turns each event they send into a recorder
 * entry, which wakes any test waiting on it. Lifetime is by reference count, starting at one for
 * the creator.
 */
#include "tests/support/harness_graph.h"

CHarnessGraph::CHarnessGraph(std::shared_ptr<HarnessRecorder> pRecorder)
    : m_pRecorder(std::move(pRecorder)) {}

STDMETHODIMP CHarnessGraph::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  // Both bases derive from IUnknown, so that request is answered through IFilterGraph each time;
  // COM identity needs one fixed pointer per object.
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IFilterGraph)) {
    *ppv = static_cast<IFilterGraph*>(this);
  } else if (IsEqualIID(riid, IID_IMediaEventSink)) {
    *ppv = static_cast<IMediaEventSink*>(this);
  } else {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CHarnessGraph::AddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) CHarnessGraph::Release() {
  // The new count is kept in a local because m_cRef is gone once the object deletes itself.
  const LONG lRef = InterlockedDecrement(&m_cRef);
  if (lRef == 0) delete this;
  return static_cast<ULONG>(lRef);
}

STDMETHODIMP CHarnessGraph::AddFilter(IBaseFilter*, LPCWSTR) { return E_NOTIMPL; }
STDMETHODIMP CHarnessGraph::RemoveFilter(IBaseFilter*) { return E_NOTIMPL; }
STDMETHODIMP CHarnessGraph::EnumFilters(IEnumFilters**) { return E_NOTIMPL; }
STDMETHODIMP CHarnessGraph::FindFilterByName(LPCWSTR, IBaseFilter**) { return E_NOTIMPL; }
STDMETHODIMP CHarnessGraph::ConnectDirect(IPin*, IPin*, const AM_MEDIA_TYPE*) { return E_NOTIMPL; }
STDMETHODIMP CHarnessGraph::Reconnect(IPin*) { return E_NOTIMPL; }
STDMETHODIMP CHarnessGraph::Disconnect(IPin*) { return E_NOTIMPL; }
STDMETHODIMP CHarnessGraph::SetDefaultSyncSource() { return E_NOTIMPL; }

STDMETHODIMP CHarnessGraph::Notify(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) {
  HarnessEvent event;
  event.eKind = HarnessEvent::kGraphEvent;
  event.lEventCode = EventCode;
  event.lParam1 = EventParam1;
  event.lParam2 = EventParam2;
  // Add takes the recorder's mutex itself, so filters may notify from any thread.
  m_pRecorder->Add(std::move(event));
  return S_OK;
}
