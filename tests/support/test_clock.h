// TestClock: a reference clock on the heap that ends with its last reference; it tells `now`,
// moved on by `step` at each GetTime. It gives no advise notifications.
#pragma once

#include <atomic>

#include "baseclasses/streams.h"

class TestClock final : public IReferenceClock {
 public:
  explicit TestClock(REFERENCE_TIME now, REFERENCE_TIME step = 0) : m_rtNow(now), m_rtStep(step) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (riid != IID_IUnknown && riid != IID_IReferenceClock) return E_NOINTERFACE;
    *ppv = static_cast<IReferenceClock*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_cRef); }
  STDMETHODIMP_(ULONG) Release() override {
    const LONG cRef = --m_cRef;
    if (cRef == 0) delete this;
    return static_cast<ULONG>(cRef);
  }
  STDMETHODIMP GetTime(REFERENCE_TIME* pTime) override {
    *pTime = m_rtNow.fetch_add(m_rtStep);
    return S_OK;
  }
  STDMETHODIMP AdviseTime(REFERENCE_TIME, REFERENCE_TIME, HEVENT, DWORD_PTR*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP AdvisePeriodic(REFERENCE_TIME, REFERENCE_TIME, HSEMAPHORE, DWORD_PTR*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP Unadvise(DWORD_PTR) override { return E_NOTIMPL; }

 private:
  ~TestClock() = default;
  std::atomic<LONG> m_cRef{1};
  std::atomic<REFERENCE_TIME> m_rtNow;
  const REFERENCE_TIME m_rtStep;
};
