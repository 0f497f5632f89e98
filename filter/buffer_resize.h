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

// How long a reconnection waits for the frames it has made to reach the downstream pin (a
// renderer on a clock takes each at its time), and then for their buffers to come back.
inline constexpr DWORD kDeliveryWaitMs = 5000;
inline constexpr DWORD kBufferReturnWaitMs = 1000;

// ResizeAllocatorBuffers, tried again while samples are still in use (SetProperties gives
// VFW_E_BUFFERS_OUTSTANDING) for about kBufferReturnWaitMs; that failure when they do not
// come back in that time. Only for buffers that nobody takes meanwhile (the caller holds
// what would take them).
inline HRESULT ResizeWhenBuffersReturn(IMemAllocator* pAllocator, LONG cbBuffer, bool bCommit) {
  HRESULT hr = ResizeAllocatorBuffers(pAllocator, cbBuffer, bCommit);
  for (DWORD waited = 0; hr == VFW_E_BUFFERS_OUTSTANDING && waited < kBufferReturnWaitMs;
       ++waited) {
    Sleep(1);
    hr = ResizeAllocatorBuffers(pAllocator, cbBuffer, bCommit);
  }
  return hr;
}
