// COM initialisation, counted per thread, and task memory.
#include <cstdlib>

#include "platform/host/com.h"

namespace {
thread_local int t_initialisations = 0;
}  // namespace

// The first call on a thread returns S_OK and a nested one S_FALSE; both count, so both need a
// CoUninitialize.
HRESULT CoInitializeEx(LPVOID, DWORD) { return t_initialisations++ == 0 ? S_OK : S_FALSE; }

HRESULT CoInitialize(LPVOID pvReserved) {
  return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED);
}

void CoUninitialize() {
  if (t_initialisations > 0) --t_initialisations;
}

// A request for 0 bytes still allocates one, so null means only failure.
LPVOID CoTaskMemAlloc(SIZE_T cb) { return std::malloc(cb == 0 ? 1 : cb); }

LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb) { return std::realloc(pv, cb == 0 ? 1 : cb); }

void CoTaskMemFree(LPVOID pv) { std::free(pv); }
