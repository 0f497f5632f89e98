// What the page tests need of the platform: the module's page resources and a window
// to hold the page's dialog.
#pragma once

#include "platform/win32.h"

// Points g_hInst at a module that holds dialog 101 and string 102.
void UseConverterPropResources();

// A window for the page's dialog; null when the platform cannot make windows here
// (Windows binaries under Wine without an X display).
HWND ParentWindow();
