// Modules are the executable and the shared libraries mapped into the process;
// an HMODULE is the address at which a module's image begins, as on Windows.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "platform/host/module.h"
#include "platform/host/sync.h"
#include "platform/host/utf8.h"

namespace {

// The lowest address of the image loaded with bias info->dlpi_addr.
uintptr_t ImageBase(const dl_phdr_info* info) {
  uintptr_t lowest = UINTPTR_MAX;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    if (info->dlpi_phdr[i].p_type == PT_LOAD && info->dlpi_phdr[i].p_vaddr < lowest) {
      lowest = info->dlpi_phdr[i].p_vaddr;
    }
  }
  return lowest == UINTPTR_MAX ? 0 : info->dlpi_addr + lowest;
}

HMODULE ExecutableModule() {
  uintptr_t base = 0;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        *static_cast<uintptr_t*>(data) = ImageBase(info);
        return 1;  // the first entry is the executable
      },
      &base);
  return reinterpret_cast<HMODULE>(base);
}

// The module loaded with the given bias (from a link map), or NULL.
HMODULE ModuleWithBias(ElfW(Addr) bias) {
  struct Search {
    ElfW(Addr) bias;
    uintptr_t base;
  } search{bias, 0};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        if (info->dlpi_addr != s->bias) return 0;
        s->base = ImageBase(info);
        return 1;
      },
      &search);
  return reinterpret_cast<HMODULE>(search.base);
}

// The absolute path of a module's file, or empty when hModule is no module.
std::string ModulePath(HMODULE hModule) {
  if (!hModule || hModule == ExecutableModule()) {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
  }
  Dl_info info;
  if (!dladdr(hModule, &info) || reinterpret_cast<HMODULE>(info.dli_fbase) != hModule ||
      !info.dli_fname)
    return {};
  char resolved[PATH_MAX];
  return realpath(info.dli_fname, resolved) ? std::string(resolved) : std::string(info.dli_fname);
}

// Copies text with a terminator into buffer (size characters), truncating as
// GetModuleFileName does.
template <typename Char>
DWORD CopyPath(const std::basic_string<Char>& text, Char* buffer, DWORD size) {
  if (text.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (text.size() >= size) {
    text.copy(buffer, size - 1);
    buffer[size - 1] = Char();
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  text.copy(buffer, text.size());
  buffer[text.size()] = Char();
  return static_cast<DWORD>(text.size());
}

// A handle from dlopen for an already loaded module, to be closed by the caller.
void* OpenLoaded(HMODULE hModule) {
  if (!hModule || hModule == ExecutableModule()) return dlopen(nullptr, RTLD_NOW);
  const std::string path = ModulePath(hModule);
  return path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
}

}  // namespace

HMODULE ZmHostModuleFromAddress(const void* address) {
  Dl_info info;
  if (!address || !dladdr(address, &info)) return nullptr;
  return reinterpret_cast<HMODULE>(info.dli_fbase);
}

DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  return CopyPath(zm_host::FromUtf8(ModulePath(hModule)), lpFilename, nSize);
}

DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  return CopyPath(ModulePath(hModule), lpFilename, nSize);
}

HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName) {
  if (!lpModuleName) return ExecutableModule();
  struct Search {
    std::string name;
    uintptr_t base;
  } search{zm_host::ToUtf8(lpModuleName), 0};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        const std::string path = info->dlpi_name ? info->dlpi_name : "";
        const size_t slash = path.rfind('/');
        const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
        if (path.empty() || (path != s->name && file != s->name)) return 0;
        s->base = ImageBase(info);
        return 1;
      },
      &search);
  if (!search.base) SetLastError(ERROR_MOD_NOT_FOUND);
  return reinterpret_cast<HMODULE>(search.base);
}

BOOL WINAPI DisableThreadLibraryCalls(HMODULE) { return TRUE; }

HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName) {
  if (!lpLibFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  void* handle = dlopen(zm_host::ToUtf8(lpLibFileName).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map) {
    dlclose(handle);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return ModuleWithBias(map->l_addr);  // the load stays counted until FreeLibrary
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  void* handle = OpenLoaded(hLibModule);
  if (!handle || hLibModule == ExecutableModule()) {
    if (handle) dlclose(handle);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  dlclose(handle);  // this lookup's count
  dlclose(handle);  // LoadLibrary's count
  return TRUE;
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  void* handle = OpenLoaded(hModule);
  if (!handle) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  void* symbol = lpProcName ? dlsym(handle, lpProcName) : nullptr;
  dlclose(handle);
  if (!symbol) SetLastError(ERROR_PROC_NOT_FOUND);
  return reinterpret_cast<FARPROC>(symbol);
}
