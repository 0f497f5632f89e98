// CCritSec, a recursive critical section, and CAutoLock, which holds one for a scope.
// Debug builds track the owning thread, so that code which runs under a lock taken by its
// caller can assert it (AssertLockHeld); release builds keep the plain critical section.
#pragma once

#include <atomic>
#include <cassert>

#include "platform/win32.h"

class CCritSec {
 public:
  CCritSec() { InitializeCriticalSection(&m_CritSec); }
  ~CCritSec() { DeleteCriticalSection(&m_CritSec); }
  CCritSec(const CCritSec&) = delete;
  CCritSec& operator=(const CCritSec&) = delete;

  void Lock() {
    EnterCriticalSection(&m_CritSec);
#ifndef NDEBUG
    if (m_lDepth++ == 0) m_dwOwner.store(GetCurrentThreadId(), std::memory_order_relaxed);
#endif
  }
  void Unlock() {
#ifndef NDEBUG
    if (--m_lDepth == 0) m_dwOwner.store(0, std::memory_order_relaxed);
#endif
    LeaveCriticalSection(&m_CritSec);
  }

#ifndef NDEBUG
  // The calling thread holds the section (debug builds only).
  bool OwnedByCallingThread() const {
    return m_dwOwner.load(std::memory_order_relaxed) == GetCurrentThreadId();
  }
#endif

 private:
  CRITICAL_SECTION m_CritSec;
#ifndef NDEBUG
  std::atomic<DWORD> m_dwOwner{0};  // thread id of the holder; 0 when free
  LONG m_lDepth = 0;                // nesting of the holder's Lock calls
#endif
};

// Debug builds: asserts that the calling thread holds pLock. Release builds: nothing.
#ifndef NDEBUG
#define AssertLockHeld(pLock) assert((pLock)->OwnedByCallingThread())
#else
#define AssertLockHeld(pLock) ((void)0)
#endif

class CAutoLock {
 public:
  explicit CAutoLock(CCritSec* pLock) : m_pLock(pLock) { m_pLock->Lock(); }
  ~CAutoLock() { m_pLock->Unlock(); }
  CAutoLock(const CAutoLock&) = delete;
  CAutoLock& operator=(const CAutoLock&) = delete;

 private:
  CCritSec* const m_pLock;
};
