// Host build only. No loader calls DllMain here, so the module does its own process
// attach and detach as the library is loaded and unloaded, after handing its dialog
// and title string to the host dialog model (the .rc holds them on Windows).
#include "control/converter_dialog_host.h"
#include "platform/win32.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pReserved);

namespace {

class CModuleLifetime {
 public:
  CModuleLifetime() : m_hModule(ZmHostModuleFromAddress(this)) {
    HostRegisterConverterPropResources(m_hModule);
    DllMain(m_hModule, DLL_PROCESS_ATTACH, nullptr);
  }
  ~CModuleLifetime() { DllMain(m_hModule, DLL_PROCESS_DETACH, nullptr); }
  CModuleLifetime(const CModuleLifetime&) = delete;
  CModuleLifetime& operator=(const CModuleLifetime&) = delete;

 private:
  const HMODULE m_hModule;
};

const CModuleLifetime g_moduleLifetime;

}  // namespace
