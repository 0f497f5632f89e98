// CFakeClassFactory: a class object for a test to register with COM or serve from a module of
// its own. It lives as long as its owner (AddRef and Release count nothing) and makes its
// objects with the function it is given.
#pragma once

#include <functional>
#include <utility>

#include "platform/win32.h"

class CFakeClassFactory final : public IClassFactory {
 public:
  // pOuter as CreateInstance had it; the function answers for CreateInstance.
  using Create = std::function<HRESULT(IUnknown* pOuter, REFIID riid, void** ppv)>;

  explicit CFakeClassFactory(Create create) : m_Create(std::move(create)) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
      *ppv = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* pOuter, REFIID riid, void** ppv) override {
    return m_Create(pOuter, riid, ppv);
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

 private:
  const Create m_Create;
};
