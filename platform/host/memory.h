// System information and virtual memory: whole pages from the system,
// zeroed, committed and released in one piece.
#pragma once

#include "platform/host/types.h"

#define MEM_COMMIT 0x00001000
#define MEM_RESERVE 0x00002000
#define MEM_DECOMMIT 0x00004000
#define MEM_RELEASE 0x00008000

#define PAGE_NOACCESS 0x01
#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04

#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_ARCHITECTURE_ARM64 12

struct SYSTEM_INFO {
  union {
    DWORD dwOemId;
    struct {
      WORD wProcessorArchitecture;
      WORD wReserved;
    };
  };
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
};
typedef SYSTEM_INFO* LPSYSTEM_INFO;

// dwPageSize 4096 and dwAllocationGranularity 65536, as on Windows.
EXTERN_C void WINAPI GetSystemInfo(LPSYSTEM_INFO lpSystemInfo);

// A new region (lpAddress NULL) with MEM_RESERVE, or MEM_COMMIT | MEM_RESERVE
// for zeroed read-write pages; MEM_COMMIT on a reserved region commits pages of
// it. VirtualFree takes MEM_RELEASE with size 0 on a region's base address, or
// MEM_DECOMMIT on pages of a region.
EXTERN_C LPVOID WINAPI VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType,
                                    DWORD flProtect);
EXTERN_C BOOL WINAPI VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType);
