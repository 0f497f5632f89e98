// Modules: the loader's notifications of a shared library and the calls that
// name a module.
//
// On this host no loader calls a library's DllMain. A library learns its own
// HMODULE with ZmHostModuleFromAddress(an address inside it), typically from
// a static initialiser that then runs its process-attach work itself.
#pragma once

#include "platform/host/types.h"

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define MAX_PATH 260

// The handle of the module (shared library or executable) holding address,
// the same handle GetModuleHandle and GetModuleFileName use; NULL if none.
HMODULE ZmHostModuleFromAddress(const void* address);

// The path of hModule, or of the executable when NULL. Gives the characters
// copied without the terminator; a truncated path fills nSize and gives nSize
// with ERROR_INSUFFICIENT_BUFFER, as on Windows.
EXTERN_C DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
EXTERN_C DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
#define GetModuleFileName GetModuleFileNameW
// NULL gives the executable's handle; a name, a loaded library whose file name
// (with or without directory) matches it.
EXTERN_C HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName);
#define GetModuleHandle GetModuleHandleW
EXTERN_C BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule);

// Shared libraries, for clients that load a module themselves.
EXTERN_C HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName);
#define LoadLibrary LoadLibraryW
EXTERN_C BOOL WINAPI FreeLibrary(HMODULE hLibModule);
typedef INT_PTR(WINAPI* FARPROC)();
EXTERN_C FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
