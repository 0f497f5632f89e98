// Registration of a module's classes: every entry of the factory template table that
// the module defines (g_Templates).
#pragma once

#include "platform/win32.h"

// Registers (TRUE) or unregisters (FALSE) every entry of g_Templates: its COM server
// under the module's own path and, for entries with setup data, its filter.
STDAPI AMovieDllRegisterServer2(BOOL bRegister);
