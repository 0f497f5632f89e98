// The re-size of a connection's buffers when a reconnection changes the frame size.
#pragma once

#include "baseclasses/streams.h"

// Gives pAllocator buffers of cbBuffer bytes: Decommit, SetProperties with that size (the
// other agreed properties kept), then Commit when bCommit. A size that the allocator refuses,
// grants smaller or cannot commit (a sample still in use, a picture larger than any buffer)
// brings the old size back, committed when bCommit, and that failure is the result.
inline HRESULT ResizeAllocatorBuffers(IMemAllocator* pAllocator, LONG cbBuffer, bool bCommit) {
  ALLOCATOR_PROPERTIES old{};
  HRESULT hr = pAllocator->GetProperties(&old);
  if (FAILED(hr)) return hr;
  hr = pAllocator->Decommit();
  if (FAILED(hr)) return hr;
  ALLOCATOR_PROPERTIES props = old;
  props.cbBuffer = cbBuffer;
  ALLOCATOR_PROPERTIES granted{};
  hr = pAllocator->SetProperties(&props, &granted);
  if (SUCCEEDED(hr) && granted.cbBuffer < cbBuffer) hr = E_FAIL;
  if (SUCCEEDED(hr) && bCommit) {
    hr = pAllocator->Commit();
    if (SUCCEEDED(hr)) return hr;
  }
  if (SUCCEEDED(hr)) return hr;
  pAllocator->SetProperties(&old, &granted);
  if (bCommit) pAllocator->Commit();
  return hr;
}
