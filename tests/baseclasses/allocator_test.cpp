// CBaseAllocator and CMemAllocator: properties, commit and decommit, the free list, and
// waiters woken by returning samples and by Decommit.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "baseclasses/streams.h"

namespace {

// CMemAllocator with its waiting count and its Free calls in view.
class CTestAllocator : public CMemAllocator {
 public:
  explicit CTestAllocator(HRESULT* phr) : CMemAllocator(nullptr, nullptr, phr) {}
  // Reads the count under the allocator's own lock, as waiters on other threads change it. The
  // lock is dropped on return, so WaitForWaiters can poll without holding up GetBuffer.
  LONG Waiting() {
    CAutoLock lock(this);
    return m_lWaiting;
  }
  int FreeCalls() {
    CAutoLock lock(this);
    return m_nFreeCalls;
  }

 protected:
  // Counts completed decommits, which lets a test tell a pending decommit from a finished one,
  // then does the real work in the base class.
  void Free() override {
    m_nFreeCalls++;
    CMemAllocator::Free();
  }

 private:
  int m_nFreeCalls = 0;
};

ALLOCATOR_PROPERTIES Props(LONG cBuffers, LONG cbBuffer, LONG cbAlign = 1, LONG cbPrefix = 0) {
  ALLOCATOR_PROPERTIES props;
  props.cBuffers = cBuffers;
  props.cbBuffer = cbBuffer;
  props.cbAlign = cbAlign;
  props.cbPrefix = cbPrefix;
  return props;
}

// Waits (bounded) until pAllocator counts nWaiting waiters.
bool WaitForWaiters(CTestAllocator* pAllocator, LONG nWaiting) {
  // At least ten seconds of polling in all, after which the caller's assertion fails instead of
  // the test hanging.
  for (int i = 0; i < 10000; i++) {
    if (pAllocator->Waiting() >= nWaiting) return true;
    Sleep(1);
  }
  return false;
}

class AllocatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HRESULT hr = S_OK;
    m_pAllocator = new CTestAllocator(&hr);
    ASSERT_EQ(S_OK, hr);
    // The object starts with a reference count of zero, so this is the test's own reference, given
    // up in TearDown.
    m_pAllocator->AddRef();
  }
  void TearDown() override {
    // Also runs after tests that have already decommitted or never committed. Samples are not
    // tracked here, so each test has to release its own.
    m_pAllocator->Decommit();
    m_pAllocator->Release();
  }
  // Sets the properties and commits.
  void Commit(LONG cBuffers, LONG cbBuffer = 64) {
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ALLOCATOR_PROPERTIES request = Props(cBuffers, cbBuffer);
    ALLOCATOR_PROPERTIES actual;
    ASSERT_EQ(S_OK, m_pAllocator->SetProperties(&request, &actual));
    ASSERT_EQ(S_OK, m_pAllocator->Commit());
  }
  LONG FreeCount() {
    // Starts at a value that is no valid count, so a call that writes nothing cannot pass for a
    // real result.
    LONG lFree = -1;
    EXPECT_EQ(S_OK, m_pAllocator->GetFreeCount(&lFree));
    return lFree;
  }

  CTestAllocator* m_pAllocator = nullptr;
};

TEST_F(AllocatorTest, SetPropertiesRoundsTheSizeToTheAlignment) {
  struct Case {
    ALLOCATOR_PROPERTIES request;
    LONG cbGranted;
  };
  // Size plus prefix is rounded up to the alignment and the prefix is taken off again. 1000 + 8 =
  // 1008 is already a multiple of 16, so 1000 stays; 1001 + 8 = 1009 rises to 1024, which leaves
  // 1016.
  const Case cases[] = {
      {Props(1, 829440), 829440},
      {Props(2, 1000, 16, 8), 1000},
      {Props(2, 1001, 16, 8), 1016},
      {Props(3, 1, 4), 4},
  };
  for (const Case& c : cases) {
    ALLOCATOR_PROPERTIES request = c.request;
    ALLOCATOR_PROPERTIES actual;
    ASSERT_EQ(S_OK, m_pAllocator->SetProperties(&request, &actual));
    EXPECT_EQ(c.cbGranted, actual.cbBuffer);
    EXPECT_EQ(c.request.cBuffers, actual.cBuffers);
    EXPECT_EQ(c.request.cbAlign, actual.cbAlign);
    EXPECT_EQ(c.request.cbPrefix, actual.cbPrefix);
    ALLOCATOR_PROPERTIES current;
    // Reads the grant back, to show that it was stored and not just returned.
    ASSERT_EQ(S_OK, m_pAllocator->GetProperties(&current));
    EXPECT_EQ(c.cbGranted, current.cbBuffer);
  }
}

TEST_F(AllocatorTest, SetPropertiesRefusals) {
  ALLOCATOR_PROPERTIES actual;
  // Alignment 0 is itself refused, so the two E_POINTER results below also show that null pointers
  // are checked first.
  ALLOCATOR_PROPERTIES request = Props(1, 64, 0);
  EXPECT_EQ(E_POINTER, m_pAllocator->SetProperties(nullptr, &actual));
  EXPECT_EQ(E_POINTER, m_pAllocator->SetProperties(&request, nullptr));
  EXPECT_EQ(VFW_E_BADALIGN, m_pAllocator->SetProperties(&request, &actual));
  // Size plus prefix is 0x800000F0, more than a LONG can hold.
  request = Props(1, 0x7FFFFFF0, 1, 0x100);
  EXPECT_EQ(E_OUTOFMEMORY, m_pAllocator->SetProperties(&request, &actual));

  Commit(1);
  request = Props(1, 64);
  EXPECT_EQ(VFW_E_ALREADY_COMMITTED, m_pAllocator->SetProperties(&request, &actual));
  IMediaSample* pSample = nullptr;
  ASSERT_EQ(S_OK, m_pAllocator->GetBuffer(&pSample, nullptr, nullptr, 0));
  ASSERT_EQ(S_OK, m_pAllocator->Decommit());
  // Decommit alone is not enough: pSample is still out, so the properties stay fixed until it is
  // released.
  EXPECT_EQ(VFW_E_BUFFERS_OUTSTANDING, m_pAllocator->SetProperties(&request, &actual));
  pSample->Release();
  EXPECT_EQ(S_OK, m_pAllocator->SetProperties(&request, &actual));
}

TEST_F(AllocatorTest, CommitNeedsProperties) {
  EXPECT_EQ(VFW_E_SIZENOTSET, m_pAllocator->Commit());
  // A non-null value that is never dereferenced; it shows that a failing GetBuffer sets the output
  // to null.
  IMediaSample* pSample = reinterpret_cast<IMediaSample*>(1);
  EXPECT_EQ(VFW_E_NOT_COMMITTED, m_pAllocator->GetBuffer(&pSample, nullptr, nullptr, 0));
  EXPECT_EQ(nullptr, pSample);
}

TEST_F(AllocatorTest, BuffersAreDistinctAlignedAndSized) {
  ALLOCATOR_PROPERTIES request = Props(3, 1001, 16, 8);
  ALLOCATOR_PROPERTIES actual;
  ASSERT_EQ(S_OK, m_pAllocator->SetProperties(&request, &actual));
  ASSERT_EQ(S_OK, m_pAllocator->Commit());
  IMediaSample* pSamples[3] = {};
  std::vector<BYTE*> buffers;
  for (IMediaSample*& pSample : pSamples) {
    ASSERT_EQ(S_OK, m_pAllocator->GetBuffer(&pSample, nullptr, nullptr, 0));
    BYTE* pb = nullptr;
    ASSERT_EQ(S_OK, pSample->GetPointer(&pb));
    EXPECT_EQ(1016, pSample->GetSize());
    // The prefix lies in front of the pointer handed out, so the aligned address is pb - 8.
    EXPECT_EQ(0u, (reinterpret_cast<uintptr_t>(pb) - 8) % 16);
    // Each slot takes 1016 + 8 = 1024 bytes. The distance is measured in either direction, so the
    // test does not depend on the order in which slots are served.
    for (BYTE* pOther : buffers) EXPECT_GE(pb > pOther ? pb - pOther : pOther - pb, 1024);
    buffers.push_back(pb);
  }
  for (IMediaSample* pSample : pSamples) pSample->Release();
}

TEST_F(AllocatorTest, FreeCountFollowsSamplesInUse) {
  Commit(3);
  EXPECT_EQ(3, FreeCount());
  IMediaSample* pFirst = nullptr;
  IMediaSample* pSecond = nullptr;
  ASSERT_EQ(S_OK, m_pAllocator->GetBuffer(&pFirst, nullptr, nullptr, 0));
  ASSERT_EQ(S_OK, m_pAllocator->GetBuffer(&pSecond, nullptr, nullptr, 0));
  EXPECT_EQ(1, FreeCount());
  // The count goes to 2 and back to 1; only the release that reaches zero returns the sample to
  // the pool.
  pFirst->AddRef();
  pFirst->Release();
  EXPECT_EQ(1, FreeCount());  // still referenced
  pFirst->Release();
  pSecond->Release();
  EXPECT_EQ(3, FreeCount());
}

TEST_F(AllocatorTest, NoWaitGivesTimeoutWhenAllSamplesAreOut) {
  Commit(1);
  IMediaSample* pSample = nullptr;
  ASSERT_EQ(S_OK, m_pAllocator->GetBuffer(&pSample, nullptr, nullptr, AM_GBF_NOWAIT));
  IMediaSample* pNone = nullptr;
  EXPECT_EQ(VFW_E_TIMEOUT, m_pAllocator->GetBuffer(&pNone, nullptr, nullptr, AM_GBF_NOWAIT));
  EXPECT_EQ(nullptr, pNone);
  // A caller that refuses to wait must not leave itself counted as a waiter.
  EXPECT_EQ(0, m_pAllocator->Waiting());
  pSample->Release();
}

TEST_F(AllocatorTest, ReturnedSampleWakesAWaiter) {
  Commit(1);
  IMediaSample* pHeld = nullptr;
  ASSERT_EQ(S_OK, m_pAllocator->GetBuffer(&pHeld, nullptr, nullptr, 0));
  HRESULT hrWaiter = E_FAIL;
  IMediaSample* pGot = nullptr;
  std::thread waiter([&] { hrWaiter = m_pAllocator->GetBuffer(&pGot, nullptr, nullptr, 0); });
  // Without this the release could come before the thread asks, and the test would pass without
  // any wait.
  ASSERT_TRUE(WaitForWaiters(m_pAllocator, 1));
  pHeld->Release();
  // The thread writes hrWaiter and pGot without a lock, so they may be read only after the join.
  waiter.join();
  EXPECT_EQ(S_OK, hrWaiter);
  EXPECT_EQ(pHeld, pGot);
  pGot->Release();
}

TEST_F(AllocatorTest, DecommitWakesEveryWaiterWithNotCommitted) {
  Commit(1);
  IMediaSample* pHeld = nullptr;
  ASSERT_EQ(S_OK, m_pAllocator->GetBuffer(&pHeld, nullptr, nullptr, 0));
  // S_OK differs from the expected result, so a thread that stores nothing fails the test.
  HRESULT hr[2] = {S_OK, S_OK};
  std::thread waiters[2];
  for (int i = 0; i < 2; i++) {
    waiters[i] = std::thread([this, &hr, i] {
      IMediaSample* pSample = nullptr;
      hr[i] = m_pAllocator->GetBuffer(&pSample, nullptr, nullptr, 0);
    });
  }
  // Both threads must be waiting before Decommit, otherwise one could be refused on entry and
  // never need waking.
  ASSERT_TRUE(WaitForWaiters(m_pAllocator, 2));
  EXPECT_EQ(S_OK, m_pAllocator->Decommit());
  for (std::thread& waiter : waiters) waiter.join();
  EXPECT_EQ(VFW_E_NOT_COMMITTED, hr[0]);
  EXPECT_EQ(VFW_E_NOT_COMMITTED, hr[1]);
  pHeld->Release();
}

TEST_F(AllocatorTest, DecommitCompletesWhenTheLastSampleReturns) {
  Commit(2);
  IMediaSample* pHeld = nullptr;
  ASSERT_EQ(S_OK, m_pAllocator->GetBuffer(&pHeld, nullptr, nullptr, 0));
  ASSERT_EQ(S_OK, m_pAllocator->Decommit());
  // With pHeld out the decommit is only pending; the release below completes it and calls Free.
  EXPECT_EQ(0, m_pAllocator->FreeCalls());
  pHeld->Release();
  EXPECT_EQ(1, m_pAllocator->FreeCalls());

  // A Commit while samples are out cancels the pending decommit.
  ASSERT_EQ(S_OK, m_pAllocator->Commit());
  ASSERT_EQ(S_OK, m_pAllocator->GetBuffer(&pHeld, nullptr, nullptr, 0));
  ASSERT_EQ(S_OK, m_pAllocator->Decommit());
  ASSERT_EQ(S_OK, m_pAllocator->Commit());
  pHeld->Release();
  // Still the 1 from the first half: the release did not free anything, and the pool goes on
  // serving samples.
  EXPECT_EQ(1, m_pAllocator->FreeCalls());
  ASSERT_EQ(S_OK, m_pAllocator->GetBuffer(&pHeld, nullptr, nullptr, 0));
  pHeld->Release();
}

TEST(AllocatorLifetimeTest, OutstandingSamplesKeepTheAllocatorAlive) {
  // The count covers the whole process, so later values are compared with this one.
  const LONG lBefore = CBaseObject::ObjectsActive();
  HRESULT hr = S_OK;
  CMemAllocator* pAllocator = new CMemAllocator(nullptr, nullptr, &hr);
  pAllocator->AddRef();
  ALLOCATOR_PROPERTIES request = Props(1, 16);
  ALLOCATOR_PROPERTIES actual;
  ASSERT_EQ(S_OK, pAllocator->SetProperties(&request, &actual));
  ASSERT_EQ(S_OK, pAllocator->Commit());
  IMediaSample* pSample = nullptr;
  ASSERT_EQ(S_OK, pAllocator->GetBuffer(&pSample, nullptr, nullptr, 0));
  ASSERT_EQ(S_OK, pAllocator->Decommit());
  // Gives up the test's only reference. From here the outstanding sample keeps the allocator
  // alive, and its release destroys it, so pAllocator must not be used again.
  pAllocator->Release();
  EXPECT_EQ(lBefore + 1, CBaseObject::ObjectsActive());
  pSample->Release();
  EXPECT_EQ(lBefore, CBaseObject::ObjectsActive());
}

// Lives on the test's stack, so Release only counts down and never deletes. The count starts at 1
// for the test itself: SetNotify raises it to 2, and clearing the callback brings it back to 1.
class CCountingNotify : public IMemAllocatorNotifyCallbackTemp {
 public:
  STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_cRef); }
  STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--m_cRef); }
  STDMETHODIMP NotifyRelease() override {
    m_nNotified++;
    return S_OK;
  }
  std::atomic<int> m_cRef{1};
  std::atomic<int> m_nNotified{0};
};

TEST_F(AllocatorTest, ReleaseCallbackIsToldOfEveryReturn) {
  IMemAllocatorCallbackTemp* pCallback = nullptr;
  ASSERT_EQ(S_OK, m_pAllocator->QueryInterface(IID_IMemAllocatorCallbackTemp,
                                               reinterpret_cast<void**>(&pCallback)));
  CCountingNotify notify;
  ASSERT_EQ(S_OK, pCallback->SetNotify(&notify));
  EXPECT_EQ(2, notify.m_cRef);
  Commit(1);
  IMediaSample* pSample = nullptr;
  ASSERT_EQ(S_OK, m_pAllocator->GetBuffer(&pSample, nullptr, nullptr, 0));
  pSample->Release();
  EXPECT_EQ(1, notify.m_nNotified);
  // Must come before notify goes out of scope, as the allocator lives on until TearDown and would
  // keep a pointer to a dead object.
  ASSERT_EQ(S_OK, pCallback->SetNotify(nullptr));
  EXPECT_EQ(1, notify.m_cRef);
  pCallback->Release();
}

// Threads take and return samples of a small pool while another decommits it: every
// GetBuffer either gets a sample or VFW_E_NOT_COMMITTED, and every sample comes back.
TEST_F(AllocatorTest, ConcurrentTakersAndADecommit) {
  Commit(2);
  std::atomic<int> nTaken{0};
  std::vector<std::thread> takers;
  // Four threads compete for two samples, so some of them have to wait.
  for (int t = 0; t < 4; t++) {
    takers.emplace_back([this, &nTaken] {
      for (;;) {
        IMediaSample* pSample = nullptr;
        const HRESULT hr = m_pAllocator->GetBuffer(&pSample, nullptr, nullptr, 0);
        if (hr == VFW_E_NOT_COMMITTED) return;
        ASSERT_EQ(S_OK, hr);
        BYTE* pb = nullptr;
        pSample->GetPointer(&pb);
        // Writes while the sample is held, so the buffer must still be mapped even if the decommit
        // has begun.
        pb[0] = static_cast<BYTE>(nTaken++);
        pSample->Release();
      }
    });
  }
  // Lets about 1000 samples pass first, so that Decommit arrives in the middle of the traffic; the
  // loop limit keeps a stalled pool from hanging here.
  for (int i = 0; i < 10000 && nTaken < 1000; i++) Sleep(1);
  EXPECT_EQ(S_OK, m_pAllocator->Decommit());
  for (std::thread& taker : takers) taker.join();
  EXPECT_EQ(2, FreeCount());
  // Free runs once, whether Decommit found all samples back or the last one returned later.
  EXPECT_EQ(1, m_pAllocator->FreeCalls());
}

}  // namespace
