// Windows: the test executable carries the module's resource script.
#include "baseclasses/module_entry.h"
#include "tests/control/page_resources.h"

void UseConverterPropResources() { g_hInst = GetModuleHandleW(nullptr); }

HWND ParentWindow() {
  static HWND hParent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 640, 480, nullptr,
                                        nullptr, GetModuleHandleW(nullptr), nullptr);
  return hParent;
}
