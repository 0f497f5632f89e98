/*
 * Ties the module to COM through the g_Templates table: loading and unloading run the templates'
 * init routines, and a class request searches the table for its CLSID and wraps the matching entry
 * in a new CClassFactory. Unloading is allowed once no factory lock and no active object remain.
 */
#include "baseclasses/module_entry.h"

#include <new>

#include "baseclasses/class_factory.h"

namespace {

void CallInitRoutines(BOOL bLoading) {
  for (int i = 0; i < g_cTemplates; i++) {
    const CFactoryTemplate& t = g_Templates[i];
    if (t.m_lpfnInit) t.m_lpfnInit(bLoading, t.m_ClsID);
  }
}

}  // namespace

BOOL WINAPI DllEntryPoint(HINSTANCE hInstance, ULONG ulReason, LPVOID /*pReserved*/) {
  switch (ulReason) {
    case DLL_PROCESS_ATTACH:
      DisableThreadLibraryCalls(hInstance);
      // Recorded before the init routines run, so they can already use it.
      g_hInst = hInstance;
      CallInitRoutines(TRUE);
      break;
    case DLL_PROCESS_DETACH:
      CallInitRoutines(FALSE);
      break;
    default:
      break;
  }
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // IClassFactory derives from IUnknown, so one pointer serves both accepted interfaces.
  if (!IsEqualIID(riid, IID_IClassFactory) && !IsEqualIID(riid, IID_IUnknown)) {
    return E_NOINTERFACE;
  }
  for (int i = 0; i < g_cTemplates; i++) {
    if (!g_Templates[i].IsClassID(rclsid)) continue;
    CClassFactory* pFactory = new (std::nothrow) CClassFactory(&g_Templates[i]);
    if (!pFactory) return E_OUTOFMEMORY;
    pFactory->AddRef();
    *ppv = static_cast<IClassFactory*>(pFactory);
    return S_OK;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllCanUnloadNow() {
  return (CClassFactory::IsLocked() || CBaseObject::ObjectsActive() != 0) ? S_FALSE : S_OK;
}
