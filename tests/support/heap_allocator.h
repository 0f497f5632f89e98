// CHeapAllocator: a sample allocator whose every buffer is a heap block of exactly the agreed
// size, so that AddressSanitizer sees any copy that leaves a picture (the platform's
// allocators carve their buffers from one mapped region, where it sees nothing). Buffers
// above a size limit are refused with E_OUTOFMEMORY, as on a machine without the memory;
// Commit and GetBuffer failures can be injected.
#pragma once

#include <atomic>
#include <new>
#include <vector>

#include "baseclasses/streams.h"

class CHeapAllocator : public CBaseAllocator {
 public:
  explicit CHeapAllocator(HRESULT* phr, LONG cbLimit = 64 << 20)
      : CBaseAllocator(nullptr, nullptr, phr), m_cbLimit(cbLimit) {}
  ~CHeapAllocator() override {
    Decommit();
    FreeSamples();
  }

  // Faults: Commit gives m_hrCommit while it is a failure; GetBuffer gives m_hrGetBuffer
  // once m_nBuffersBeforeFailure more buffers have been handed out (never while negative).
  HRESULT m_hrCommit = S_OK;
  HRESULT m_hrGetBuffer = E_OUTOFMEMORY;
  std::atomic<LONG> m_nBuffersBeforeFailure{-1};

  STDMETHODIMP Commit() override {
    if (FAILED(m_hrCommit)) return m_hrCommit;
    return CBaseAllocator::Commit();
  }
  STDMETHODIMP GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStart, REFERENCE_TIME* pEnd,
                         DWORD dwFlags) override {
    if (m_nBuffersBeforeFailure == 0) {
      if (ppBuffer != nullptr) *ppBuffer = nullptr;
      return m_hrGetBuffer;
    }
    {
      CAutoLock lock(&m_csFlags);
      m_GetBufferFlags.push_back(dwFlags);
    }
    const HRESULT hr = CBaseAllocator::GetBuffer(ppBuffer, pStart, pEnd, dwFlags);
    if (SUCCEEDED(hr) && m_nBuffersBeforeFailure > 0) --m_nBuffersBeforeFailure;
    return hr;
  }
  // The flags of every GetBuffer call, in order.
  std::vector<DWORD> GetBufferFlags() {
    CAutoLock lock(&m_csFlags);
    return m_GetBufferFlags;
  }

 protected:
  void Free() override {}  // the samples stay for the next Commit

  HRESULT Alloc() override {
    CAutoLock lock(this);
    HRESULT hr = CBaseAllocator::Alloc();
    if (FAILED(hr)) return hr;
    if (hr == S_FALSE && m_lAllocated > 0) return S_OK;
    if (m_lSize > m_cbLimit || m_lPrefix != 0) return E_OUTOFMEMORY;
    FreeSamples();
    for (LONG i = 0; i < m_lCount; ++i) {
      BYTE* pBuffer = new (std::nothrow) BYTE[m_lSize];
      CMediaSample* pSample =
          pBuffer ? new (std::nothrow) CMediaSample(nullptr, this, &hr, pBuffer, m_lSize) : nullptr;
      if (pSample == nullptr) {
        delete[] pBuffer;
        return E_OUTOFMEMORY;
      }
      m_Buffers.push_back(pBuffer);
      m_lFree.Add(pSample);
      ++m_lAllocated;
    }
    m_bChanged = FALSE;
    return S_OK;
  }

 private:
  // Every sample must be on the free list.
  void FreeSamples() {
    while (CMediaSample* pSample = m_lFree.RemoveHead()) delete pSample;
    for (BYTE* pBuffer : m_Buffers) delete[] pBuffer;
    m_Buffers.clear();
    m_lAllocated = 0;
  }

  const LONG m_cbLimit;
  std::vector<BYTE*> m_Buffers;
  CCritSec m_csFlags;
  std::vector<DWORD> m_GetBufferFlags;
};
