// CBaseAllocator, the sample allocator logic (free list, commit and decommit, waits for
// a free sample), and CMemAllocator, which backs its samples with one block of memory.
//
// A committed allocator holds a reference on itself until it is decommitted and every
// sample has come back, so samples never outlive their allocator.
#pragma once

#include "platform/win32.h"
#include "baseclasses/critsec.h"
#include "baseclasses/media_sample.h"
#include "baseclasses/unknown.h"

// A singly linked list of samples through their m_pNext links; it does not own them.
class CSampleList {
 public:
  CSampleList() : m_List(NULL), m_nOnList(0) {}
  CMediaSample* Head() const { return m_List; }
  CMediaSample* Next(CMediaSample* pSample) const { return pSample->m_pNext; }
  int GetCount() const { return m_nOnList; }
  // Puts pSample at the head.
  void Add(CMediaSample* pSample);
  // Takes the head off the list; null when empty.
  CMediaSample* RemoveHead();

 private:
  CMediaSample* m_List;
  int m_nOnList;
};

class CBaseAllocator : public CUnknown, public IMemAllocatorCallbackTemp, public CCritSec {
 public:
  // bEvent: create the semaphore that GetBuffer waits on (E_OUTOFMEMORY in *phr when it
  // cannot be made). fEnableReleaseCallback: answer IMemAllocatorCallbackTemp.
  CBaseAllocator(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr, BOOL bEvent = TRUE,
                 BOOL fEnableReleaseCallback = FALSE);
  ~CBaseAllocator() override;

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  // IMemAllocator. SetProperties: E_POINTER, VFW_E_ALREADY_COMMITTED,
  // VFW_E_BUFFERS_OUTSTANDING; grants what is asked.
  STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                             ALLOCATOR_PROPERTIES* pActual) override;
  STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* pProps) override;
  // Cancels a decommit in progress, or calls Alloc (failure: stays decommitted).
  STDMETHODIMP Commit() override;
  // Frees at once when every sample is back, otherwise when the last one returns;
  // wakes every waiting GetBuffer.
  STDMETHODIMP Decommit() override;
  // Waits for a free sample unless dwFlags has AM_GBF_NOWAIT (then VFW_E_TIMEOUT);
  // VFW_E_NOT_COMMITTED while decommitted, also after a wake-up. Times are not used.
  STDMETHODIMP GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime,
                         REFERENCE_TIME* pEndTime, DWORD dwFlags) override;
  // Puts the sample on the free list and wakes the waiters.
  STDMETHODIMP ReleaseBuffer(IMediaSample* pBuffer) override;

  // IMemAllocatorCallbackTemp
  STDMETHODIMP SetNotify(IMemAllocatorNotifyCallbackTemp* pNotify) override;
  // The agreed count less the samples in use.
  STDMETHODIMP GetFreeCount(LONG* plBuffersFree) override;

  // Lock held: wakes every waiter.
  void NotifySample();
  // Lock held: counts one more waiter.
  void SetWaiting() { m_lWaiting++; }

 protected:
  // Frees the samples' memory (called when decommitting completes).
  virtual void Free() = 0;
  // Lock held, at Commit: VFW_E_SIZENOTSET when count, size or alignment is not
  // positive; S_FALSE when nothing changed since the last Alloc; else S_OK.
  virtual HRESULT Alloc();

  CSampleList m_lFree;  // samples not in use
  HANDLE m_hSem;        // released by m_lWaiting when a sample returns or on Decommit
  LONG m_lWaiting;      // GetBuffer callers waiting for a sample
  LONG m_lCount;        // agreed count
  LONG m_lAllocated;    // samples created (free or in use)
  LONG m_lSize;         // agreed size of one buffer, prefix excluded
  LONG m_lAlignment;    // agreed alignment
  LONG m_lPrefix;       // agreed prefix
  BOOL m_bChanged;      // set by SetProperties, cleared by Alloc
  BOOL m_bCommitted;
  BOOL m_bDecommitInProgress;                  // decommitted with samples still in use
  IMemAllocatorNotifyCallbackTemp* m_pNotify;  // one reference held
  BOOL m_fEnableReleaseCallback;
};

class CMemAllocator : public CBaseAllocator {
 public:
  CMemAllocator(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr);
  ~CMemAllocator() override;

  // A new allocator as its non-delegating unknown (no reference), for a factory template.
  static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);

  // Also VFW_E_BADALIGN (alignment 0 or finer than the allocation granularity allows);
  // the size is raised so that size + prefix is a multiple of the alignment
  // (E_OUTOFMEMORY when that does not fit in a LONG).
  STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                             ALLOCATOR_PROPERTIES* pActual) override;

 protected:
  // Keeps the memory and the samples for the next Commit.
  void Free() override;
  // Deletes the samples and releases the memory (every sample must be free).
  void ReallyFree();
  // One VirtualAlloc block of m_lCount buffers (prefix included, each aligned), and
  // m_lCount samples on the free list; the old block goes when properties changed.
  HRESULT Alloc() override;

  LPBYTE m_pBuffer;  // the block, or null
};
