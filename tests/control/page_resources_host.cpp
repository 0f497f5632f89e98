// Host: the dialog model gets the page's resources for a module handle of the test's own.
#include "baseclasses/module_entry.h"
#include "control/converter_dialog_host.h"
#include "tests/control/page_resources.h"

void UseConverterPropResources() {
  static int nModule;
  g_hInst = reinterpret_cast<HINSTANCE>(&nModule);
  HostRegisterConverterPropResources(g_hInst);
}

HWND ParentWindow() { return GetDesktopWindow(); }
