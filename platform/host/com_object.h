// Reference counting and aggregation for the platform's own COM objects.
// Internal to platform/host.
#pragma once

#include <atomic>

#include "platform/host/com.h"

namespace zm_host {

// An object's identity: the non-delegating IUnknown, and the outer unknown
// that its interfaces delegate to (itself when the object is not aggregated).
// A derived class answers FindInterface and declares its interfaces' IUnknown
// methods with ZM_HOST_DELEGATING_UNKNOWN.
class ComObject {
 public:
  explicit ComObject(IUnknown* outer) : outer_(outer ? outer : &inner_) {}
  virtual ~ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  IUnknown* NonDelegatingUnknown() { return &inner_; }
  IUnknown* Outer() const { return outer_; }

 protected:
  // The interface riid of this object (not IUnknown), or null.
  virtual void* FindInterface(REFIID riid) = 0;

 private:
  class Inner : public IUnknown {
   public:
    explicit Inner(ComObject* object) : object_(object) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
      if (!ppv) return E_POINTER;
      *ppv = IsEqualIID(riid, IID_IUnknown) ? static_cast<IUnknown*>(this)
                                            : object_->FindInterface(riid);
      if (!*ppv) return E_NOINTERFACE;
      static_cast<IUnknown*>(*ppv)->AddRef();
      return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    STDMETHODIMP_(ULONG) Release() override {
      const ULONG left = --references_;
      if (left == 0) delete object_;
      return left;
    }

   private:
    ComObject* object_;
    std::atomic<ULONG> references_{1};
  };

  Inner inner_{this};
  IUnknown* outer_;
};

// Hands out a new object (made with a reference count of 1) as riid, after
// the aggregation rule: an outer unknown may ask only for IUnknown.
inline HRESULT Deliver(ComObject* object, IUnknown* outer, REFIID riid, void** ppv) {
  IUnknown* inner = object->NonDelegatingUnknown();
  if (outer) {
    if (!IsEqualIID(riid, IID_IUnknown)) {
      inner->Release();
      *ppv = nullptr;
      return CLASS_E_NOAGGREGATION;
    }
    *ppv = inner;
    return S_OK;
  }
  const HRESULT hr = inner->QueryInterface(riid, ppv);
  inner->Release();
  return hr;
}

}  // namespace zm_host

#define ZM_HOST_DELEGATING_UNKNOWN                                     \
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {      \
    return Outer()->QueryInterface(riid, ppv);                         \
  }                                                                    \
  STDMETHODIMP_(ULONG) AddRef() override { return Outer()->AddRef(); } \
  STDMETHODIMP_(ULONG) Release() override { return Outer()->Release(); }
