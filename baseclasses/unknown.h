// CBaseObject, CUnknown and the IUnknown plumbing shared by every COM object of the
// module: a count of live objects (for DllCanUnloadNow), a non-delegating unknown that
// supports aggregation through an outer unknown, and DECLARE_IUNKNOWN, which forwards
// an interface's IUnknown methods to the object's owner.
#pragma once

#include "platform/win32.h"

// The inner unknown of an object: its own reference count and interface lookup,
// independent of any outer unknown that aggregates it.
struct INonDelegatingUnknown {
  virtual STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) = 0;
  virtual STDMETHODIMP_(ULONG) NonDelegatingAddRef() = 0;
  virtual STDMETHODIMP_(ULONG) NonDelegatingRelease() = 0;

 protected:
  ~INonDelegatingUnknown() = default;
};
typedef INonDelegatingUnknown* PNDUNKNOWN;

// Counts the live objects of the module. pName is a debugging name and may be null.
class CBaseObject {
 public:
  explicit CBaseObject(LPCTSTR pName);
  virtual ~CBaseObject();
  CBaseObject(const CBaseObject&) = delete;
  CBaseObject& operator=(const CBaseObject&) = delete;

  // The number of objects alive in the module.
  static LONG ObjectsActive();

 private:
  static LONG m_cObjects;
};

class CUnknown;

// The IUnknown face of a CUnknown's non-delegating unknown: what the object hands out
// for IID_IUnknown and what its owner is when it is not aggregated.
class CNonDelegatingUnknownAdapter final : public IUnknown {
 public:
  explicit CNonDelegatingUnknownAdapter(CUnknown* pObject) : m_pObject(pObject) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

 private:
  CUnknown* const m_pObject;
};

// An object with a reference count and an owner: the outer unknown when aggregated,
// otherwise its own non-delegating unknown. The count starts at 0; the last
// NonDelegatingRelease deletes the object.
class CUnknown : public INonDelegatingUnknown, public CBaseObject {
 public:
  CUnknown(LPCTSTR pName, LPUNKNOWN pUnk);
  CUnknown(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr);
  ~CUnknown() override;

  // Answers IID_IUnknown with the non-delegating unknown; E_NOINTERFACE otherwise.
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) NonDelegatingAddRef() override;
  STDMETHODIMP_(ULONG) NonDelegatingRelease() override;

  // The unknown that the interfaces' IUnknown methods forward to.
  LPUNKNOWN GetOwner() const { return m_pUnknown; }

 protected:
  volatile LONG m_cRef;  // the non-delegating reference count

 private:
  CNonDelegatingUnknownAdapter m_NonDelegating;
  const LPUNKNOWN m_pUnknown;
};

// Stores pUnk in *ppv with one reference added: S_OK, or E_POINTER without ppv.
HRESULT WINAPI GetInterface(LPUNKNOWN pUnk, void** ppv);

// The IUnknown methods of a class deriving from CUnknown and from interfaces.
#define DECLARE_IUNKNOWN                                                  \
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {         \
    return GetOwner()->QueryInterface(riid, ppv);                         \
  }                                                                       \
  STDMETHODIMP_(ULONG) AddRef() override { return GetOwner()->AddRef(); } \
  STDMETHODIMP_(ULONG) Release() override { return GetOwner()->Release(); }
