// Global memory blocks: a handle points at a record of the block's address
// and size. Only GlobalReAlloc moves a block.
#include <cstdlib>
#include <cstring>

#include "platform/host/stream.h"
#include "platform/host/sync.h"

namespace {

struct GlobalBlock {
  BYTE* data;
  SIZE_T size;
};

GlobalBlock* BlockOf(HGLOBAL hMem) { return static_cast<GlobalBlock*>(hMem); }

}  // namespace

HGLOBAL WINAPI GlobalAlloc(UINT, SIZE_T dwBytes) {
  BYTE* data = static_cast<BYTE*>(std::calloc(dwBytes ? dwBytes : 1, 1));
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return new GlobalBlock{data, dwBytes};
}

HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
  if (GlobalBlock* block = BlockOf(hMem)) {
    std::free(block->data);
    delete block;
  }
  return nullptr;
}

LPVOID WINAPI GlobalLock(HGLOBAL hMem) {
  if (!hMem) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return BlockOf(hMem)->data;
}

BOOL WINAPI GlobalUnlock(HGLOBAL hMem) {
  if (!hMem) SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;  // no lock count left, as for a movable block unlocked for the last time
}

SIZE_T WINAPI GlobalSize(HGLOBAL hMem) { return hMem ? BlockOf(hMem)->size : 0; }

HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT) {
  GlobalBlock* block = BlockOf(hMem);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  BYTE* data = static_cast<BYTE*>(std::realloc(block->data, dwBytes ? dwBytes : 1));
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (dwBytes > block->size) std::memset(data + block->size, 0, dwBytes - block->size);
  block->data = data;
  block->size = dwBytes;
  return hMem;
}
