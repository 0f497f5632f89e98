// CDynamicAllocator: the input pin's sample allocator. Whatever count is asked for it
// grants m_nMaxBuffers buffers and commits their memory in one block, but creates only
// the requested number of samples at Commit; GetBuffer creates the others on demand,
// after a short wait that grows with the pool, until m_nMaxBuffers samples exist.
#pragma once

#include "baseclasses/streams.h"

class CDynamicAllocator : public CMemAllocator {
 public:
  explicit CDynamicAllocator(HRESULT* phr);

  STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                             ALLOCATOR_PROPERTIES* pActual) override;
  STDMETHODIMP GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime,
                         REFERENCE_TIME* pEndTime, DWORD dwFlags) override;

 protected:
  HRESULT Alloc() override;

  // The wait of a GetBuffer caller that found no free sample: at most dwMilliseconds on the
  // semaphore that a returned sample or Decommit releases (WaitForSingleObject's result).
  // Called without the lock.
  virtual DWORD WaitForReturn(DWORD dwMilliseconds);

 private:
  // Precondition: the lock is held and fewer than m_nMaxBuffers samples exist.
  // Creates the sample of the next free slot of the region.
  HRESULT CreateSample(CMediaSample** ppSample);

  int m_nMaxBuffers;      // the most samples that ever exist; the count granted
  int m_nInitialBuffers;  // samples created at Commit (the request, 1 to m_nMaxBuffers)
  BYTE* m_pNextBuffer;    // start of the next slot of the region to be given a sample
  int m_nBufferStride;    // bytes from one slot (prefix included) to the next
};
