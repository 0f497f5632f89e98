// The module's own exports; DllGetClassObject and DllCanUnloadNow come with the
// module support in baseclasses.
#include "baseclasses/module_entry.h"
#include "baseclasses/module_registration.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pReserved) {
  return DllEntryPoint(hInstance, dwReason, pReserved);
}

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }

STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }
