/*
 * Lends out samples from a free list and lets callers block on a semaphore until one comes back.
 * Control runs from SetProperties to Commit, which builds the pool through the virtual Alloc;
 * GetBuffer and ReleaseBuffer then move samples off and onto the list until Decommit. Comparing
 * the free count with m_lAllocated shows whether samples are still out, and so whether
 * decommitting ends at once or in the last ReleaseBuffer. One lock, the object itself, guards this
 * state and is given up before a wait, a notification or the Release that may delete the object.
 */
#include "baseclasses/allocator.h"

#include <cstring>
#include <new>

// Last in, first out: the sample returned most recently is the next one handed out.
void CSampleList::Add(CMediaSample* pSample) {
  pSample->m_pNext = m_List;
  m_List = pSample;
  m_nOnList++;
}

CMediaSample* CSampleList::RemoveHead() {
  CMediaSample* pSample = m_List;
  if (pSample) {
    m_List = pSample->m_pNext;
    pSample->m_pNext = NULL;
    m_nOnList--;
  }
  return pSample;
}

CBaseAllocator::CBaseAllocator(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr, BOOL bEvent,
                               BOOL fEnableReleaseCallback)
    : CUnknown(pName, pUnk),
      m_hSem(NULL),
      m_lWaiting(0),
      m_lCount(0),
      m_lAllocated(0),
      m_lSize(0),
      m_lAlignment(0),
      m_lPrefix(0),
      m_bChanged(FALSE),
      m_bCommitted(FALSE),
      m_bDecommitInProgress(FALSE),
      m_pNotify(NULL),
      m_fEnableReleaseCallback(fEnableReleaseCallback) {
  if (bEvent) {
    // The count starts at 0 because permits stand for wake-ups, not for free samples; the free
    // list alone says what is available.
    m_hSem = CreateSemaphore(NULL, 0, 0x7FFFFFFF, NULL);
    if (!m_hSem && phr) *phr = E_OUTOFMEMORY;
  }
}

CBaseAllocator::~CBaseAllocator() {
  if (m_pNotify) m_pNotify->Release();
  if (m_hSem) CloseHandle(m_hSem);
}

STDMETHODIMP CBaseAllocator::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (IsEqualIID(riid, IID_IMemAllocator) ||
      (m_fEnableReleaseCallback && IsEqualIID(riid, IID_IMemAllocatorCallbackTemp)))
    return GetInterface(static_cast<IMemAllocatorCallbackTemp*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                                           ALLOCATOR_PROPERTIES* pActual) {
  if (!pRequest || !pActual) return E_POINTER;
  CAutoLock lock(this);
  std::memset(pActual, 0, sizeof(*pActual));
  if (m_bCommitted) return VFW_E_ALREADY_COMMITTED;
  // Created and free counts differ while samples are out: with 3 created and 2 free, one is still
  // in use under the old sizes, so they may not change.
  if (m_lAllocated != m_lFree.GetCount()) return VFW_E_BUFFERS_OUTSTANDING;
  pActual->cbBuffer = m_lSize = pRequest->cbBuffer;
  pActual->cBuffers = m_lCount = pRequest->cBuffers;
  pActual->cbAlign = m_lAlignment = pRequest->cbAlign;
  pActual->cbPrefix = m_lPrefix = pRequest->cbPrefix;
  m_bChanged = TRUE;
  return S_OK;
}

STDMETHODIMP CBaseAllocator::GetProperties(ALLOCATOR_PROPERTIES* pProps) {
  if (!pProps) return E_POINTER;
  CAutoLock lock(this);
  pProps->cbBuffer = m_lSize;
  pProps->cBuffers = m_lCount;
  pProps->cbAlign = m_lAlignment;
  pProps->cbPrefix = m_lPrefix;
  return S_OK;
}

STDMETHODIMP CBaseAllocator::Commit() {
  CAutoLock lock(this);
  if (m_bCommitted) return S_OK;
  m_bCommitted = TRUE;
  // Samples were still out, so the pool was not given up and serves again as it is, without Alloc.
  if (m_bDecommitInProgress) {
    // The reference of the earlier Commit is still held.
    m_bDecommitInProgress = FALSE;
    return S_OK;
  }
  const HRESULT hr = Alloc();
  if (FAILED(hr)) {
    m_bCommitted = FALSE;
    return hr;
  }
  // Released when decommitting completes: the allocator outlives its samples.
  AddRef();
  return S_OK;
}

STDMETHODIMP CBaseAllocator::Decommit() {
  BOOL bRelease = FALSE;
  {
    CAutoLock lock(this);
    if (!m_bCommitted) return S_OK;
    m_bCommitted = FALSE;
    // With 3 samples created and 2 free, one is out: freeing is left to the ReleaseBuffer call
    // that brings it back.
    if (m_lFree.GetCount() < m_lAllocated) {
      m_bDecommitInProgress = TRUE;
    } else {
      Free();
      bRelease = TRUE;
    }
    // Woken after m_bCommitted is cleared, so the waiters in GetBuffer look again and leave with
    // VFW_E_NOT_COMMITTED.
    NotifySample();
  }
  // Outside the lock's scope, because this may delete the object and the lock with it.
  if (bRelease) Release();
  return S_OK;
}

STDMETHODIMP CBaseAllocator::GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* /*pStartTime*/,
                                       REFERENCE_TIME* /*pEndTime*/, DWORD dwFlags) {
  if (!ppBuffer) return E_POINTER;
  *ppBuffer = NULL;
  CMediaSample* pSample = NULL;
  // A wake-up is no promise of a sample: another caller may take it first, so each round tests the
  // commit state and the list again.
  for (;;) {
    {
      CAutoLock lock(this);
      if (!m_bCommitted) return VFW_E_NOT_COMMITTED;
      pSample = m_lFree.RemoveHead();
      if (pSample) break;
      if ((dwFlags & AM_GBF_NOWAIT) || !m_hSem) return VFW_E_TIMEOUT;
      // Counted under the same lock that found the list empty. A sample returned before the wait
      // begins therefore still leaves a permit, and the wake-up is not lost.
      SetWaiting();
    }
    WaitForSingleObject(m_hSem, INFINITE);
  }
  pSample->m_cRef = 1;
  *ppBuffer = pSample;
  return S_OK;
}

STDMETHODIMP CBaseAllocator::ReleaseBuffer(IMediaSample* pBuffer) {
  if (!pBuffer) return E_POINTER;
  BOOL bRelease = FALSE;
  IMemAllocatorNotifyCallbackTemp* pNotify = NULL;
  {
    CAutoLock lock(this);
    // Goes on the list before the count is compared, so the last sample counts itself: with 3
    // created and 2 already back, this one makes the counts equal and completes the decommit.
    m_lFree.Add(static_cast<CMediaSample*>(pBuffer));
    NotifySample();
    if (m_bDecommitInProgress && m_lFree.GetCount() == m_lAllocated) {
      Free();
      m_bDecommitInProgress = FALSE;
      bRelease = TRUE;
    }
    pNotify = m_pNotify;
    // This extra reference keeps the callback alive if SetNotify replaces it between the unlock
    // and the call.
    if (pNotify) pNotify->AddRef();
  }
  if (pNotify) {
    pNotify->NotifyRelease();
    pNotify->Release();
  }
  // The last reference may go here, deleting the allocator and its samples.
  if (bRelease) Release();
  return S_OK;
}

STDMETHODIMP CBaseAllocator::SetNotify(IMemAllocatorNotifyCallbackTemp* pNotify) {
  CAutoLock lock(this);
  // AddRef comes before Release so that setting the same pointer again cannot drop its last
  // reference.
  if (pNotify) pNotify->AddRef();
  if (m_pNotify) m_pNotify->Release();
  m_pNotify = pNotify;
  return S_OK;
}

STDMETHODIMP CBaseAllocator::GetFreeCount(LONG* plBuffersFree) {
  if (!plBuffersFree) return E_POINTER;
  // Samples not yet created count as free: 5 agreed, 3 created and 1 on the list give 5 - 3 + 1 =
  // 3.
  CAutoLock lock(this);
  *plBuffersFree = m_lCount - m_lAllocated + m_lFree.GetCount();
  return S_OK;
}

void CBaseAllocator::NotifySample() {
  // One permit for each waiter, not for each sample: all wake and compete. Zeroing the count keeps
  // the next call from releasing permits for them again.
  if (m_lWaiting != 0) {
    ReleaseSemaphore(m_hSem, m_lWaiting, NULL);
    m_lWaiting = 0;
  }
}

HRESULT CBaseAllocator::Alloc() {
  if (m_lCount <= 0 || m_lSize <= 0 || m_lAlignment <= 0) return VFW_E_SIZENOTSET;
  return m_bChanged ? S_OK : S_FALSE;
}

CMemAllocator::CMemAllocator(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr)
    : CBaseAllocator(pName, pUnk, phr, TRUE, TRUE), m_pBuffer(NULL) {}

CMemAllocator::~CMemAllocator() {
  // Must run here and not in the base destructor: Decommit calls the virtual Free, which is pure
  // in CBaseAllocator.
  Decommit();
  ReallyFree();
}

CUnknown* WINAPI CMemAllocator::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
  CUnknown* pObject = new (std::nothrow) CMemAllocator(NULL, pUnk, phr);
  if (!pObject && phr) *phr = E_OUTOFMEMORY;
  return pObject;
}

STDMETHODIMP CMemAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                                          ALLOCATOR_PROPERTIES* pActual) {
  if (!pRequest || !pActual) return E_POINTER;
  std::memset(pActual, 0, sizeof(*pActual));
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  if (pRequest->cbAlign <= 0 ||
      (static_cast<DWORD>(pRequest->cbAlign - 1) & info.dwAllocationGranularity) != 0)
    return VFW_E_BADALIGN;

  CAutoLock lock(this);
  if (m_bCommitted) return VFW_E_ALREADY_COMMITTED;
  if (m_lAllocated != m_lFree.GetCount()) return VFW_E_BUFFERS_OUTSTANDING;

  // Worked out in 64 bits so the sum cannot overflow. Buffer 1000, prefix 4 and alignment 16 give
  // 1004, remainder 12, so 4 is added: the slot is 1008 and the granted buffer 1004.
  long long nSize = static_cast<long long>(pRequest->cbBuffer) + pRequest->cbPrefix;
  const long long nRemainder = nSize % pRequest->cbAlign;
  if (nRemainder > 0) nSize += pRequest->cbAlign - nRemainder;
  const long long nBuffer = nSize - pRequest->cbPrefix;
  if (nSize > 0x7FFFFFFF || nBuffer > 0x7FFFFFFF || nBuffer < -0x7FFFFFFFLL - 1)
    return E_OUTOFMEMORY;

  pActual->cbBuffer = m_lSize = static_cast<LONG>(nBuffer);
  pActual->cBuffers = m_lCount = pRequest->cBuffers;
  pActual->cbAlign = m_lAlignment = pRequest->cbAlign;
  pActual->cbPrefix = m_lPrefix = pRequest->cbPrefix;
  m_bChanged = TRUE;
  return S_OK;
}

void CMemAllocator::Free() {}

void CMemAllocator::ReallyFree() {
  while (CMediaSample* pSample = m_lFree.RemoveHead()) delete pSample;
  // Alloc's loop starts from this count, so it must be back at 0 before a new pool is built.
  m_lAllocated = 0;
  if (m_pBuffer) {
    VirtualFree(m_pBuffer, 0, MEM_RELEASE);
    m_pBuffer = NULL;
  }
}

HRESULT CMemAllocator::Alloc() {
  CAutoLock lock(this);
  HRESULT hr = CBaseAllocator::Alloc();
  if (FAILED(hr)) return hr;
  if (hr == S_FALSE && m_pBuffer) return S_OK;
  if (m_lPrefix < 0) return E_OUTOFMEMORY;

  ReallyFree();
  long long nAligned = static_cast<long long>(m_lSize) + m_lPrefix;
  // Sizes that came through this class's SetProperties already leave remainder 0 here.
  if (m_lAlignment > 1) {
    const long long nRemainder = nAligned % m_lAlignment;
    if (nRemainder != 0) nAligned += m_lAlignment - nRemainder;
  }
  // Two slots of 0x40000000 bytes make 0x80000000, one more than the limit, and are refused.
  const long long nTotal = nAligned * m_lCount;
  if (nTotal > 0x7FFFFFFF) return E_OUTOFMEMORY;

  m_pBuffer = static_cast<LPBYTE>(
      VirtualAlloc(NULL, static_cast<SIZE_T>(nTotal), MEM_COMMIT, PAGE_READWRITE));
  if (!m_pBuffer) return E_OUTOFMEMORY;

  LPBYTE pNext = m_pBuffer;
  // m_lAllocated is itself the loop counter, so a failure midway leaves it equal to the samples on
  // the list, and the next ReallyFree deletes them.
  for (; m_lAllocated < m_lCount; m_lAllocated++, pNext += nAligned) {
    // The sample's data starts after the prefix: with slots of 1008 and prefix 4, the third sample
    // points at offset 2016 + 4 = 2020.
    CMediaSample* pSample =
        new (std::nothrow) CMediaSample(NULL, this, &hr, pNext + m_lPrefix, m_lSize);
    if (!pSample) return E_OUTOFMEMORY;
    m_lFree.Add(pSample);
  }
  // Cleared once the whole pool stands, so after a failure the next Commit builds it anew.
  m_bChanged = FALSE;
  return S_OK;
}
