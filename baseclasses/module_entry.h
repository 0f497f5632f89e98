// The module's entry points: the DllMain work, the class-object lookup over
// g_Templates and the unload test.
#pragma once

#include "platform/win32.h"

// The module's instance handle, recorded by DllEntryPoint at process attach (null
// until then). Resources (the property page's dialog and title) are looked up in it.
inline HINSTANCE g_hInst = nullptr;

// DllMain's work: at process attach turns off thread notifications, records the
// handle and calls each template's init routine with TRUE; at process detach calls
// them with FALSE. Returns TRUE.
BOOL WINAPI DllEntryPoint(HINSTANCE hInstance, ULONG ulReason, LPVOID pReserved);

// The class factory for rclsid from g_Templates, with one reference.
STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv);

// S_FALSE while a factory lock is held or an object of the module is alive, else S_OK.
STDAPI DllCanUnloadNow();
