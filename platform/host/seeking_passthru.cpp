// CLSID_SeekingPassThru: IMediaSeeking and IMediaPosition answered by the pin
// upstream of the pin given to Init, asked afresh on every call.
#include <atomic>

#include "platform/host/builtin_classes.h"
#include "platform/host/com_object.h"
#include "platform/host/seeking.h"

namespace {

// Forwards each seeking and position call to the pin connected to the one stored by Init, and
// keeps no position, rate or format itself. A public method wraps its arguments in a lambda; Seek
// or Position picks the interface, and Forward finds the peer, runs the lambda and drops the
// references. Init must succeed before any forwarded call, while the IDispatch methods answer
// locally at any time. Because the peer is looked up per call, reconnecting the pin takes effect
// on the next call. The sole state of its own is the atomic pin pointer.
class SeekingPassThru final : public zm_host::ComObject,
                              public ISeekingPassThru,
                              public IMediaSeeking,
                              public IMediaPosition {
 public:
  explicit SeekingPassThru(IUnknown* outer) : ComObject(outer) {}

  ZM_HOST_DELEGATING_UNKNOWN

  // ISeekingPassThru. The pin is not held: it belongs to the object that
  // aggregates this one. Init is taken once.
  STDMETHODIMP Init(BOOL, IPin* pPin) override {
    // This test has to precede the exchange: swapping null for null would succeed and report S_OK
    // with the object still uninitialised.
    if (!pPin) return E_POINTER;
    IPin* expected = nullptr;
    // The swap happens only while pin_ is null, so of two racing callers one gets S_OK and the
    // other E_FAIL. Passing the same pin again also gives E_FAIL.
    return pin_.compare_exchange_strong(expected, pPin) ? S_OK : E_FAIL;
  }

  // IMediaSeeking
  STDMETHODIMP GetCapabilities(DWORD* p) override {
    // Capturing by reference is enough because Forward runs the lambda before it returns. The
    // pointer is not checked here; when the call fails before reaching the peer, *p stays
    // unwritten.
    return Seek([&](IMediaSeeking* s) { return s->GetCapabilities(p); });
  }
  STDMETHODIMP CheckCapabilities(DWORD* p) override {
    return Seek([&](IMediaSeeking* s) { return s->CheckCapabilities(p); });
  }
  STDMETHODIMP IsFormatSupported(const GUID* f) override {
    return Seek([&](IMediaSeeking* s) { return s->IsFormatSupported(f); });
  }
  STDMETHODIMP QueryPreferredFormat(GUID* f) override {
    return Seek([&](IMediaSeeking* s) { return s->QueryPreferredFormat(f); });
  }
  STDMETHODIMP GetTimeFormat(GUID* f) override {
    return Seek([&](IMediaSeeking* s) { return s->GetTimeFormat(f); });
  }
  STDMETHODIMP IsUsingTimeFormat(const GUID* f) override {
    return Seek([&](IMediaSeeking* s) { return s->IsUsingTimeFormat(f); });
  }
  STDMETHODIMP SetTimeFormat(const GUID* f) override {
    // The format is set on the upstream object, so later positions from IMediaSeeking are in
    // whatever unit that object then uses.
    return Seek([&](IMediaSeeking* s) { return s->SetTimeFormat(f); });
  }
  STDMETHODIMP GetDuration(LONGLONG* d) override {
    return Seek([&](IMediaSeeking* s) { return s->GetDuration(d); });
  }
  STDMETHODIMP GetStopPosition(LONGLONG* p) override {
    return Seek([&](IMediaSeeking* s) { return s->GetStopPosition(p); });
  }
  STDMETHODIMP GetCurrentPosition(LONGLONG* p) override {
    return Seek([&](IMediaSeeking* s) { return s->GetCurrentPosition(p); });
  }
  STDMETHODIMP ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                 const GUID* sourceFormat) override {
    return Seek([&](IMediaSeeking* s) {
      return s->ConvertTimeFormat(target, targetFormat, source, sourceFormat);
    });
  }
  STDMETHODIMP SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                            DWORD stopFlags) override {
    // The caller's own pointers travel upstream, so values the peer writes back land directly in
    // the caller's variables.
    return Seek(
        [&](IMediaSeeking* s) { return s->SetPositions(current, currentFlags, stop, stopFlags); });
  }
  STDMETHODIMP GetPositions(LONGLONG* current, LONGLONG* stop) override {
    return Seek([&](IMediaSeeking* s) { return s->GetPositions(current, stop); });
  }
  STDMETHODIMP GetAvailable(LONGLONG* earliest, LONGLONG* latest) override {
    return Seek([&](IMediaSeeking* s) { return s->GetAvailable(earliest, latest); });
  }
  STDMETHODIMP SetRate(double rate) override {
    return Seek([&](IMediaSeeking* s) { return s->SetRate(rate); });
  }
  STDMETHODIMP GetRate(double* rate) override {
    return Seek([&](IMediaSeeking* s) { return s->GetRate(rate); });
  }
  STDMETHODIMP GetPreroll(LONGLONG* p) override {
    return Seek([&](IMediaSeeking* s) { return s->GetPreroll(p); });
  }

  // IDispatch: no type information.
  STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) override {
    // Answered without the pin, so this works before Init. The zero count agrees with GetTypeInfo
    // returning E_NOTIMPL.
    if (!pctinfo) return E_POINTER;
    *pctinfo = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                      UINT*) override {
    return E_NOTIMPL;
  }

  // IMediaPosition
  STDMETHODIMP get_Duration(REFTIME* t) override {
    // Same route as the seeking methods, but the peer must offer IMediaPosition itself; times are
    // not converted from IMediaSeeking when it does not.
    return Position([&](IMediaPosition* p) { return p->get_Duration(t); });
  }
  STDMETHODIMP put_CurrentPosition(REFTIME t) override {
    return Position([&](IMediaPosition* p) { return p->put_CurrentPosition(t); });
  }
  STDMETHODIMP get_CurrentPosition(REFTIME* t) override {
    return Position([&](IMediaPosition* p) { return p->get_CurrentPosition(t); });
  }
  STDMETHODIMP get_StopTime(REFTIME* t) override {
    return Position([&](IMediaPosition* p) { return p->get_StopTime(t); });
  }
  STDMETHODIMP put_StopTime(REFTIME t) override {
    return Position([&](IMediaPosition* p) { return p->put_StopTime(t); });
  }
  STDMETHODIMP get_PrerollTime(REFTIME* t) override {
    return Position([&](IMediaPosition* p) { return p->get_PrerollTime(t); });
  }
  STDMETHODIMP put_PrerollTime(REFTIME t) override {
    return Position([&](IMediaPosition* p) { return p->put_PrerollTime(t); });
  }
  STDMETHODIMP put_Rate(double r) override {
    return Position([&](IMediaPosition* p) { return p->put_Rate(r); });
  }
  STDMETHODIMP get_Rate(double* r) override {
    return Position([&](IMediaPosition* p) { return p->get_Rate(r); });
  }
  STDMETHODIMP CanSeekForward(LONG* c) override {
    return Position([&](IMediaPosition* p) { return p->CanSeekForward(c); });
  }
  STDMETHODIMP CanSeekBackward(LONG* c) override {
    return Position([&](IMediaPosition* p) { return p->CanSeekBackward(c); });
  }

 private:
  // Each cast matters: the interface bases sit at different addresses within the object, and once
  // the result is a void* the compiler can no longer adjust it. No reference is added here.
  void* FindInterface(REFIID riid) override {
    if (IsEqualIID(riid, IID_ISeekingPassThru)) return static_cast<ISeekingPassThru*>(this);
    if (IsEqualIID(riid, IID_IMediaSeeking)) return static_cast<IMediaSeeking*>(this);
    // IDispatch is reached through IMediaPosition, the interface here that derives from it, so one
    // pointer serves both identifiers.
    if (IsEqualIID(riid, IID_IMediaPosition) || IsEqualIID(riid, IID_IDispatch)) {
      return static_cast<IMediaPosition*>(this);
    }
    return nullptr;
  }

  // Calls call(upstream interface I): E_UNEXPECTED before Init; E_NOTIMPL
  // when the pin has no peer or the peer lacks the interface, as the
  // system's object answers.
  template <typename I, typename Call>
  HRESULT Forward(REFIID iid, Call call) {
    // Read once into a local, so the null test and the call below use the same pointer.
    IPin* pin = pin_.load();
    if (!pin) return E_UNEXPECTED;
    IPin* peer = nullptr;
    // A successful ConnectedTo hands over a reference on the peer, which this function must
    // release.
    if (FAILED(pin->ConnectedTo(&peer)) || !peer) return E_NOTIMPL;
    I* upstream = nullptr;
    HRESULT hr = peer->QueryInterface(iid, reinterpret_cast<void**>(&upstream));
    // Released before the result is examined, so both outcomes are balanced. The reference held
    // through upstream covers the call that follows.
    peer->Release();
    if (FAILED(hr) || !upstream) return E_NOTIMPL;
    // The peer's result is passed on unchanged, success codes such as S_FALSE included; E_NOTIMPL
    // can therefore also come from the peer's own method.
    hr = call(upstream);
    upstream->Release();
    return hr;
  }
  // Seek and Position tie the C++ type to its IID. Forward reinterprets the queried pointer as I,
  // so a mismatched pair would compile and then call through the wrong vtable.
  template <typename Call>
  HRESULT Seek(Call call) {
    return Forward<IMediaSeeking>(IID_IMediaSeeking, call);
  }
  template <typename Call>
  HRESULT Position(Call call) {
    return Forward<IMediaPosition>(IID_IMediaPosition, call);
  }

  // Null means Init has not succeeded; once set, it stays the same for the object's life. Since no
  // reference is taken, the pin has to outlive its use here; holding one on the aggregating
  // owner's pin could form a cycle that keeps both alive.
  std::atomic<IPin*> pin_{nullptr};
};

}  // namespace

namespace zm_host {

// outer goes both to the constructor and to Deliver, and the two must agree on whether the object
// is aggregated.
HRESULT CreateSeekingPassThru(IUnknown* outer, REFIID riid, void** ppv) {
  return Deliver(new SeekingPassThru(outer), outer, riid, ppv);
}

}  // namespace zm_host
