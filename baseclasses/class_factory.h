// Factory templates and the class factory that a module's DllGetClassObject hands out.
//
// A module lists the classes it serves in g_Templates: one CFactoryTemplate per class,
// with the class's creation function and, for a filter, its setup data.
#pragma once

#include "platform/win32.h"
#include "baseclasses/registration.h"
#include "baseclasses/unknown.h"

// Creates an object aggregated by pUnkOuter (or not, when null) and returns its
// non-delegating IUnknown with no reference; failure through *phr or a null result.
typedef CUnknown*(WINAPI* LPFNNewCOMObject)(LPUNKNOWN pUnkOuter, HRESULT* phr);
// Called for each template when the module loads (bLoading TRUE) and unloads (FALSE).
typedef void(WINAPI* LPFNInitRoutine)(BOOL bLoading, const CLSID* rclsid);

struct CFactoryTemplate {
  LPCWSTR m_Name;
  const CLSID* m_ClsID;
  LPFNNewCOMObject m_lpfnNew;
  LPFNInitRoutine m_lpfnInit;
  const AMOVIESETUP_FILTER* m_pAMovieSetup_Filter;

  BOOL IsClassID(REFCLSID rclsid) const { return IsEqualCLSID(*m_ClsID, rclsid); }
  CUnknown* CreateInstance(LPUNKNOWN pUnkOuter, HRESULT* phr) const {
    return m_lpfnNew(pUnkOuter, phr);
  }
};

// The module's classes, defined by the module.
extern CFactoryTemplate g_Templates[];
extern int g_cTemplates;

// IClassFactory for one template. It is a live object of the module while referenced,
// and its LockServer count keeps the module loaded.
class CClassFactory : public IClassFactory, public CBaseObject {
 public:
  explicit CClassFactory(const CFactoryTemplate* pTemplate);

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // Aggregation is refused unless riid is IID_IUnknown (E_NOINTERFACE).
  STDMETHODIMP CreateInstance(LPUNKNOWN pUnkOuter, REFIID riid, void** ppv) override;
  // Counts locks for the module; an unlock without a lock to match changes nothing.
  STDMETHODIMP LockServer(BOOL bLock) override;

  // TRUE while a LockServer(TRUE) is outstanding.
  static BOOL IsLocked();

 private:
  const CFactoryTemplate* const m_pTemplate;
  LONG m_cRef = 0;
  static LONG m_cLocked;
};
