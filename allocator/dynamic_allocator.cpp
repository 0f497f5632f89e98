#include "allocator/dynamic_allocator.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace {

// The wait before a pool of nSamples samples grows by one: none before the second,
// 10 ms before the third; without limit once the pool is full.
DWORD GrowthWait(LONG nSamples, int nMaxBuffers) {
  if (nSamples >= nMaxBuffers) return INFINITE;
  return nSamples <= 1 ? 0 : static_cast<DWORD>(nSamples - 1) * 10;
}

}  // namespace

CDynamicAllocator::CDynamicAllocator(HRESULT* phr)
    : CMemAllocator(nullptr, nullptr, phr),
      m_nMaxBuffers(3),
      m_nInitialBuffers(1),
      m_pNextBuffer(nullptr),
      m_nBufferStride(0) {}

// Grants m_nMaxBuffers buffers whatever count is asked (the platform's checks, size and
// alignment rules otherwise); the count asked, at least one so that GetBuffer always has
// a sample to start from, is what Commit creates.
STDMETHODIMP CDynamicAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                                              ALLOCATOR_PROPERTIES* pActual) {
  if (pRequest == nullptr || pActual == nullptr) return E_POINTER;
  CAutoLock lock(this);
  ALLOCATOR_PROPERTIES request = *pRequest;
  request.cBuffers = m_nMaxBuffers;
  const HRESULT hr = CMemAllocator::SetProperties(&request, pActual);
  if (FAILED(hr)) return hr;
  m_nInitialBuffers = std::clamp<LONG>(pRequest->cBuffers, 1, m_nMaxBuffers);
  // size + prefix, already a multiple of the alignment; Alloc refuses the other cases.
  m_nBufferStride = (m_lSize > 0 && m_lPrefix >= 0) ? m_lSize + m_lPrefix : 0;
  return S_OK;
}

// One block for all m_nMaxBuffers slots; samples for the first m_nInitialBuffers.
HRESULT CDynamicAllocator::Alloc() {
  CAutoLock lock(this);
  HRESULT hr = CBaseAllocator::Alloc();
  if (FAILED(hr)) return hr;
  if (hr == S_FALSE) return S_OK;  // unchanged: the region and every sample stay

  ReallyFree();
  m_pNextBuffer = nullptr;
  const int64_t nBytes = int64_t{m_lCount} * m_nBufferStride;
  if (nBytes > INT32_MAX || m_lPrefix < 0) return E_OUTOFMEMORY;
  m_pBuffer = static_cast<LPBYTE>(
      VirtualAlloc(nullptr, static_cast<SIZE_T>(nBytes), MEM_COMMIT, PAGE_READWRITE));
  if (m_pBuffer == nullptr) return E_OUTOFMEMORY;
  m_pNextBuffer = m_pBuffer;

  for (int i = 0; i < m_nInitialBuffers; i++) {
    CMediaSample* pSample = nullptr;
    hr = CreateSample(&pSample);
    if (FAILED(hr)) return hr;
    m_lFree.Add(pSample);
  }
  m_bChanged = FALSE;
  return S_OK;
}

// A free sample; with none, a wait that grows with the pool and then a new sample in
// the committed region, until m_nMaxBuffers exist; from then on a wait without limit.
STDMETHODIMP CDynamicAllocator::GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME*, REFERENCE_TIME*,
                                          DWORD dwFlags) {
  if (ppBuffer == nullptr) return E_POINTER;
  *ppBuffer = nullptr;
  for (;;) {
    DWORD dwWait = 0;
    {
      CAutoLock lock(this);
      if (!m_bCommitted) return VFW_E_NOT_COMMITTED;
      CMediaSample* pSample = m_lFree.RemoveHead();
      if (pSample == nullptr && m_lAllocated < m_nMaxBuffers && (dwFlags & AM_GBF_NOWAIT)) {
        HRESULT hr = CreateSample(&pSample);
        if (FAILED(hr)) return hr;
      }
      if (pSample != nullptr) {
        pSample->m_cRef = 1;
        *ppBuffer = pSample;
        return S_OK;
      }
      if (dwFlags & AM_GBF_NOWAIT) return VFW_E_TIMEOUT;
      SetWaiting();
      dwWait = GrowthWait(m_lAllocated, m_nMaxBuffers);
    }

    if (WaitForReturn(dwWait) != WAIT_TIMEOUT) continue;

    // Timed out: this caller stops counting as a waiter, and the pool grows unless it
    // filled up (or a sample came back) meanwhile.
    CAutoLock lock(this);
    if (m_lWaiting > 0) m_lWaiting--;
    if (!m_bCommitted) return VFW_E_NOT_COMMITTED;
    if (m_lFree.GetCount() == 0 && m_lAllocated < m_nMaxBuffers) {
      CMediaSample* pSample = nullptr;
      HRESULT hr = CreateSample(&pSample);
      if (FAILED(hr)) return hr;
      pSample->m_cRef = 1;
      *ppBuffer = pSample;
      return S_OK;
    }
  }
}

DWORD CDynamicAllocator::WaitForReturn(DWORD dwMilliseconds) {
  return WaitForSingleObject(m_hSem, dwMilliseconds);
}

HRESULT CDynamicAllocator::CreateSample(CMediaSample** ppSample) {
  HRESULT hr = S_OK;
  CMediaSample* pSample =
      new (std::nothrow) CMediaSample(nullptr, this, &hr, m_pNextBuffer + m_lPrefix, m_lSize);
  if (pSample == nullptr) return E_OUTOFMEMORY;
  if (FAILED(hr)) {
    delete pSample;
    return E_OUTOFMEMORY;
  }
  m_pNextBuffer += m_nBufferStride;
  m_lAllocated++;
  *ppSample = pSample;
  return S_OK;
}
