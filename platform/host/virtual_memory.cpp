// GetSystemInfo and virtual memory over mmap.
#include <sys/mman.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "platform/host/memory.h"
#include "platform/host/sync.h"

namespace {

// Emulates page allocation on top of mmap and reports matching system limits. VirtualAlloc maps a
// new region, or opens pages inside an existing one when given an address, and VirtualFree closes
// pages or unmaps the whole region. Regions() is the state both share: it is read and changed only
// under g_regionsLock, and RegionOf uses it to refuse ranges that do not lie inside one region.
// Failures are reported through SetLastError with a null or FALSE result.
constexpr SIZE_T kPageSize = 4096;
constexpr DWORD kAllocationGranularity = 65536;

std::mutex g_regionsLock;

// Base address -> size of each region VirtualAlloc made.
std::map<uintptr_t, SIZE_T>& Regions() {
  // Never deleted, so the map stays usable for calls made while static objects are being
  // destroyed.
  static auto* regions = new std::map<uintptr_t, SIZE_T>;
  return *regions;
}

// 1 gives 4096, 4096 stays 4096 and 4097 gives 8192.
SIZE_T RoundUpToPages(SIZE_T size) { return (size + kPageSize - 1) / kPageSize * kPageSize; }

// The mmap protection of a page protection, or -1 for one not supported.
int Protection(DWORD flProtect) {
  switch (flProtect) {
    case PAGE_NOACCESS:
      return PROT_NONE;
    case PAGE_READONLY:
      return PROT_READ;
    case PAGE_READWRITE:
      return PROT_READ | PROT_WRITE;
    default:
      return -1;
  }
}

// The region holding [address, address + size), or Regions().end(); lock held.
std::map<uintptr_t, SIZE_T>::iterator RegionOf(uintptr_t address, SIZE_T size) {
  // upper_bound finds the first region that starts above address, so the one before it is the only
  // candidate; begin() means that no region starts low enough.
  auto it = Regions().upper_bound(address);
  if (it == Regions().begin()) return Regions().end();
  --it;
  if (address + size > it->first + it->second) return Regions().end();
  return it;
}

}  // namespace

void WINAPI GetSystemInfo(LPSYSTEM_INFO lpSystemInfo) {
  *lpSystemInfo = SYSTEM_INFO{};
  lpSystemInfo->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
  lpSystemInfo->dwPageSize = kPageSize;
  lpSystemInfo->dwAllocationGranularity = kAllocationGranularity;
  lpSystemInfo->lpMinimumApplicationAddress =
      reinterpret_cast<LPVOID>(static_cast<uintptr_t>(0x10000));
  lpSystemInfo->lpMaximumApplicationAddress =
      reinterpret_cast<LPVOID>(static_cast<uintptr_t>(0x7FFFFFFEFFFF));
  const long processors = sysconf(_SC_NPROCESSORS_ONLN);
  lpSystemInfo->dwNumberOfProcessors = processors > 0 ? static_cast<DWORD>(processors) : 1;
  // Shifting a 64-bit value by 64 is undefined, so 64 or more processors set every bit. Four
  // processors give 0xF.
  lpSystemInfo->dwActiveProcessorMask =
      lpSystemInfo->dwNumberOfProcessors >= 64
          ? ~DWORD_PTR{0}
          : (DWORD_PTR{1} << lpSystemInfo->dwNumberOfProcessors) - 1;
}

LPVOID WINAPI VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType,
                           DWORD flProtect) {
  const bool commit = (flAllocationType & MEM_COMMIT) != 0;
  const bool reserve = (flAllocationType & MEM_RESERVE) != 0;
  const int protection = Protection(flProtect);
  if (dwSize == 0 || (!commit && !reserve) || protection < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const SIZE_T size = RoundUpToPages(dwSize);
  // Held through mprotect as well, so that no VirtualFree can unmap the region between the lookup
  // and the change.
  std::lock_guard<std::mutex> lock(g_regionsLock);
  if (lpAddress) {
    // Commit pages of a region reserved before.
    const uintptr_t start = reinterpret_cast<uintptr_t>(lpAddress) / kPageSize * kPageSize;
    // Every page the range touches is included: address 0x11800 with size 0x1000 starts at 0x11000
    // and covers 0x2000 bytes.
    const SIZE_T length = RoundUpToPages(reinterpret_cast<uintptr_t>(lpAddress) + dwSize - start);
    if (!commit || RegionOf(start, length) == Regions().end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return nullptr;
    }
    if (mprotect(reinterpret_cast<void*>(start), length, protection) != 0) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    return reinterpret_cast<LPVOID>(start);
  }
  void* base =
      mmap(nullptr, size, commit ? protection : PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Stores the rounded size, which VirtualFree later passes to munmap.
  Regions()[reinterpret_cast<uintptr_t>(base)] = size;
  return base;
}

BOOL WINAPI VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(lpAddress);
  std::lock_guard<std::mutex> lock(g_regionsLock);
  if (dwFreeType == MEM_RELEASE) {
    auto it = Regions().find(address);
    // A release takes the exact base address and size 0; part of a region cannot be released.
    if (dwSize != 0 || it == Regions().end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    munmap(lpAddress, it->second);
    Regions().erase(it);
    return TRUE;
  }
  if (dwFreeType == MEM_DECOMMIT) {
    const uintptr_t start = address / kPageSize * kPageSize;
    // One byte is enough to find the region. Its end is needed to work out the length for size 0,
    // so the full range is checked only afterwards.
    auto it = RegionOf(start, 1);
    if (it == Regions().end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    // Size 0 from the region's base decommits the whole region.
    const SIZE_T length =
        dwSize == 0 ? it->first + it->second - start : RoundUpToPages(address + dwSize - start);
    if (RegionOf(start, length) == Regions().end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // Fresh anonymous pages in place of the old ones: committed again, they read zero.
    mmap(reinterpret_cast<void*>(start), length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
         -1, 0);
    // The entry in Regions() stays, so the range is still reserved and VirtualAlloc can commit it
    // again.
    return TRUE;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
