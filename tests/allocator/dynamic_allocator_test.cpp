// CDynamicAllocator: what it grants, how it lays out its region, how the pool grows,
// and how waiting callers are woken.
#include "allocator/dynamic_allocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// Reads the platform allocator's counters that the growth rule works on.
class ProbeAllocator : public CDynamicAllocator {
 public:
  explicit ProbeAllocator(HRESULT* phr) : CDynamicAllocator(phr) {}
  LONG Created() {
    CAutoLock lock(this);
    return m_lAllocated;
  }
  LONG Waiting() {
    CAutoLock lock(this);
    return m_lWaiting;
  }
  // Frees a waiter that a faulty allocator would leave blocked, so a failing test ends.
  void WakeOne() { ReleaseSemaphore(m_hSem, 1, nullptr); }

  // The waits GetBuffer asked for, in order; duringWait (when set) runs at the start of each.
  // Callers on several threads wait at once, so the record has a lock of its own.
  std::vector<DWORD> waits;
  std::function<void()> duringWait;

 protected:
  DWORD WaitForReturn(DWORD dwMilliseconds) override {
    {
      std::lock_guard<std::mutex> lock(waitsLock_);
      waits.push_back(dwMilliseconds);
    }
    if (duringWait) duringWait();
    return CDynamicAllocator::WaitForReturn(dwMilliseconds);
  }

 private:
  std::mutex waitsLock_;
};

// Samples held by a test, released at its end.
struct HeldSamples {
  std::vector<IMediaSample*> samples;
  ~HeldSamples() { ReleaseAll(); }
  void ReleaseAll() {
    for (IMediaSample* s : samples) s->Release();
    samples.clear();
  }
  BYTE* Pointer(size_t i) const {
    BYTE* p = nullptr;
    samples[i]->GetPointer(&p);
    return p;
  }
};

class DynamicAllocatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HRESULT hr = S_OK;
    alloc_ = new ProbeAllocator(&hr);
    alloc_->AddRef();
    ASSERT_EQ(hr, S_OK);
  }
  void TearDown() override {
    held_.ReleaseAll();
    alloc_->Decommit();
    alloc_->Release();
  }

  HRESULT Size(LONG cBuffers, LONG cbBuffer, LONG cbAlign = 1, LONG cbPrefix = 0) {
    ALLOCATOR_PROPERTIES request{cBuffers, cbBuffer, cbAlign, cbPrefix};
    return alloc_->SetProperties(&request, &granted_);
  }
  HRESULT Get(DWORD flags = 0) {
    IMediaSample* sample = nullptr;
    const HRESULT hr = alloc_->GetBuffer(&sample, nullptr, nullptr, flags);
    if (sample != nullptr) held_.samples.push_back(sample);
    return hr;
  }
  LONG FreeCount() {
    LONG n = -1;
    EXPECT_EQ(alloc_->GetFreeCount(&n), S_OK);
    return n;
  }

  ProbeAllocator* alloc_ = nullptr;
  ALLOCATOR_PROPERTIES granted_{};
  HeldSamples held_;
};

struct GrantCase {
  const char* name;
  ALLOCATOR_PROPERTIES request;
  LONG grantedSize;
  LONG stride;  // from one sample's buffer to the next
  LONG createdAtCommit;
};

void PrintTo(const GrantCase& c, std::ostream* os) { *os << c.name; }

class DynamicAllocatorGrantTest : public DynamicAllocatorTest,
                                  public ::testing::WithParamInterface<GrantCase> {};

// Three buffers whatever the count; size raised so that size + prefix meets the alignment;
// the requested count (at least one) created at Commit; the others grown into the slots after.
TEST_P(DynamicAllocatorGrantTest, GrantsThreeSlotsAndCreatesTheRequestedCount) {
  const GrantCase& c = GetParam();
  ALLOCATOR_PROPERTIES request = c.request;
  ASSERT_EQ(alloc_->SetProperties(&request, &granted_), S_OK);
  EXPECT_EQ(granted_.cBuffers, 3);
  EXPECT_EQ(granted_.cbBuffer, c.grantedSize);
  EXPECT_EQ(granted_.cbAlign, c.request.cbAlign);
  EXPECT_EQ(granted_.cbPrefix, c.request.cbPrefix);
  ALLOCATOR_PROPERTIES agreed{};
  ASSERT_EQ(alloc_->GetProperties(&agreed), S_OK);
  EXPECT_EQ(agreed.cBuffers, 3);
  EXPECT_EQ(agreed.cbBuffer, c.grantedSize);

  ASSERT_EQ(alloc_->Commit(), S_OK);
  EXPECT_EQ(alloc_->Created(), c.createdAtCommit);
  EXPECT_EQ(FreeCount(), 3);

  for (int i = 0; i < 3; i++) ASSERT_EQ(Get(AM_GBF_NOWAIT), S_OK) << i;
  EXPECT_EQ(alloc_->Created(), 3);
  std::vector<BYTE*> buffers;
  for (size_t i = 0; i < 3; i++) {
    buffers.push_back(held_.Pointer(i));
    EXPECT_EQ(held_.samples[i]->GetSize(), c.grantedSize);
  }
  std::sort(buffers.begin(), buffers.end());
  EXPECT_EQ(buffers[1] - buffers[0], c.stride);
  EXPECT_EQ(buffers[2] - buffers[1], c.stride);
  // The whole of the last slot is committed memory.
  buffers[2][c.grantedSize - 1] = 0xAB;
  EXPECT_EQ(FreeCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, DynamicAllocatorGrantTest,
    ::testing::Values(GrantCase{"OneFrameOf829440", {1, 829440, 1, 0}, 829440, 829440, 1},
                      GrantCase{"FiveAskedThreeCreated", {5, 829440, 1, 0}, 829440, 829440, 3},
                      GrantCase{"TwoAsked", {2, 4096, 1, 0}, 4096, 4096, 2},
                      GrantCase{"PrefixFitsAlignment", {1, 1000, 16, 8}, 1000, 1008, 1},
                      GrantCase{"PrefixRaisedToAlignment", {1, 1001, 16, 8}, 1016, 1024, 1},
                      GrantCase{"ZeroAskedOneCreated", {0, 1000, 1, 0}, 1000, 1000, 1},
                      GrantCase{"NegativeAskedOneCreated", {-4, 1000, 1, 0}, 1000, 1000, 1}),
    [](const ::testing::TestParamInfo<GrantCase>& info) { return info.param.name; });

TEST_F(DynamicAllocatorTest, SecondBufferBeginsOneStrideAndThePrefixIntoTheRegion) {
  ASSERT_EQ(Size(1, 1001, 16, 8), S_OK);
  ASSERT_EQ(alloc_->Commit(), S_OK);
  ASSERT_EQ(Get(), S_OK);
  ASSERT_EQ(Get(), S_OK);
  // The first sample sits in slot 0, the grown one in slot 1.
  EXPECT_EQ(held_.Pointer(1) - (held_.Pointer(0) - 8), 1024 + 8);
}

TEST_F(DynamicAllocatorTest, RefusesBadRequestsWithoutChangingTheAgreedProperties) {
  ASSERT_EQ(Size(1, 4096), S_OK);
  struct Case {
    ALLOCATOR_PROPERTIES request;
    HRESULT expected;
  } cases[] = {
      {{1, 1000, 0, 0}, VFW_E_BADALIGN},
      {{1, 1000, -65536, 0}, VFW_E_BADALIGN},
      {{1, 0x7FFFFFFF, 16, 8}, E_OUTOFMEMORY},
  };
  for (const Case& c : cases) {
    ALLOCATOR_PROPERTIES request = c.request;
    granted_ = {7, 7, 7, 7};
    EXPECT_EQ(alloc_->SetProperties(&request, &granted_), c.expected);
    EXPECT_EQ(granted_.cBuffers, 0);
    EXPECT_EQ(granted_.cbBuffer, 0);
  }
  ALLOCATOR_PROPERTIES request{1, 1, 1, 0};
  EXPECT_EQ(alloc_->SetProperties(nullptr, &granted_), E_POINTER);
  EXPECT_EQ(alloc_->SetProperties(&request, nullptr), E_POINTER);
  ALLOCATOR_PROPERTIES agreed{};
  alloc_->GetProperties(&agreed);
  EXPECT_EQ(agreed.cbBuffer, 4096);
}

TEST_F(DynamicAllocatorTest, CommitNeedsASize) {
  EXPECT_EQ(alloc_->Commit(), VFW_E_SIZENOTSET);
  EXPECT_EQ(Get(), VFW_E_NOT_COMMITTED);
  ASSERT_EQ(Size(1, 100, 1, -8), S_OK);
  EXPECT_EQ(alloc_->Commit(), E_OUTOFMEMORY);
  EXPECT_EQ(Get(), VFW_E_NOT_COMMITTED);
}

TEST_F(DynamicAllocatorTest, SetPropertiesOnlyWhileDecommittedWithEverySampleBack) {
  ASSERT_EQ(Size(1, 4096), S_OK);
  ASSERT_EQ(alloc_->Commit(), S_OK);
  EXPECT_EQ(Size(1, 8192), VFW_E_ALREADY_COMMITTED);
  ASSERT_EQ(Get(), S_OK);
  ASSERT_EQ(alloc_->Decommit(), S_OK);
  EXPECT_EQ(Size(1, 8192), VFW_E_BUFFERS_OUTSTANDING);
  held_.ReleaseAll();
  EXPECT_EQ(Size(1, 8192), S_OK);
}

TEST_F(DynamicAllocatorTest, FreeCountIsTheAgreedCountLessTheSamplesInUse) {
  ASSERT_EQ(Size(1, 829440), S_OK);
  ASSERT_EQ(alloc_->Commit(), S_OK);
  EXPECT_EQ(FreeCount(), 3);
  ASSERT_EQ(Get(), S_OK);
  EXPECT_EQ(FreeCount(), 2);
}

// One sample at Commit; the second at once, the third after a short wait, then no more.
TEST_F(DynamicAllocatorTest, GrowsOneSampleAtATimeUpToThree) {
  ASSERT_EQ(Size(1, 4096), S_OK);
  ASSERT_EQ(alloc_->Commit(), S_OK);
  for (LONG n = 1; n <= 3; n++) {
    ASSERT_EQ(Get(), S_OK) << n;
    EXPECT_EQ(alloc_->Created(), n);
  }
  EXPECT_EQ(Get(AM_GBF_NOWAIT), VFW_E_TIMEOUT);
  EXPECT_EQ(alloc_->Created(), 3);
  EXPECT_EQ(alloc_->Waiting(), 0);
  std::set<BYTE*> distinct{held_.Pointer(0), held_.Pointer(1), held_.Pointer(2)};
  EXPECT_EQ(distinct.size(), 3u);
}

// The wait before each growth, bounded while the pool has room: none before the second
// sample, 10 ms before the third; AM_GBF_NOWAIT never waits.
TEST_F(DynamicAllocatorTest, WaitsBeforeGrowingAreBoundedByThePoolSize) {
  ASSERT_EQ(Size(1, 4096), S_OK);
  ASSERT_EQ(alloc_->Commit(), S_OK);
  for (int i = 0; i < 3; i++) ASSERT_EQ(Get(), S_OK);
  EXPECT_EQ(alloc_->waits, (std::vector<DWORD>{0, 10}));
  EXPECT_EQ(Get(AM_GBF_NOWAIT), VFW_E_TIMEOUT);
  EXPECT_EQ(alloc_->waits.size(), 2u);
}

// A sample given back while a caller waits is served to it, and the pool does not grow;
// on a full pool the wait has no limit.
TEST_F(DynamicAllocatorTest, ASampleGivenBackDuringTheWaitIsServed) {
  struct Case {
    int held;
    DWORD wait;
  };
  for (const Case& c : {Case{1, 0}, Case{2, 10}, Case{3, INFINITE}}) {
    SCOPED_TRACE(c.held);
    ASSERT_EQ(Size(1, 4096), S_OK);
    ASSERT_EQ(alloc_->Commit(), S_OK);
    for (int i = 0; i < c.held; i++) ASSERT_EQ(Get(), S_OK);
    BYTE* returned = held_.Pointer(0);
    alloc_->waits.clear();
    alloc_->duringWait = [this] {
      held_.samples[0]->Release();
      held_.samples.erase(held_.samples.begin());
      alloc_->duringWait = nullptr;
    };
    ASSERT_EQ(Get(), S_OK);
    EXPECT_EQ(alloc_->waits, std::vector<DWORD>{c.wait});
    EXPECT_EQ(held_.Pointer(held_.samples.size() - 1), returned);
    EXPECT_EQ(alloc_->Created(), c.held);
    held_.ReleaseAll();
    ASSERT_EQ(alloc_->Decommit(), S_OK);
  }
}

TEST_F(DynamicAllocatorTest, NoWaitGrowsAtOnceWhileThePoolHasRoom) {
  ASSERT_EQ(Size(1, 4096), S_OK);
  ASSERT_EQ(alloc_->Commit(), S_OK);
  ASSERT_EQ(Get(AM_GBF_NOWAIT), S_OK);
  ASSERT_EQ(Get(AM_GBF_NOWAIT), S_OK);
  EXPECT_EQ(alloc_->Created(), 2);
}

TEST_F(DynamicAllocatorTest, AReturnedSampleIsServedBeforeTheRegionGrows) {
  ASSERT_EQ(Size(1, 4096), S_OK);
  ASSERT_EQ(alloc_->Commit(), S_OK);
  ASSERT_EQ(Get(), S_OK);
  BYTE* first = held_.Pointer(0);
  held_.ReleaseAll();
  ASSERT_EQ(Get(), S_OK);
  EXPECT_EQ(held_.Pointer(0), first);
  EXPECT_EQ(alloc_->Created(), 1);
}

// Decommit keeps every sample, grown ones included; a new size starts the pool again.
TEST_F(DynamicAllocatorTest, RecommitKeepsThePoolAndAResizeStartsItAgain) {
  ASSERT_EQ(Size(1, 4096), S_OK);
  ASSERT_EQ(alloc_->Commit(), S_OK);
  for (int i = 0; i < 3; i++) ASSERT_EQ(Get(), S_OK);
  held_.ReleaseAll();
  ASSERT_EQ(alloc_->Decommit(), S_OK);
  EXPECT_EQ(Get(), VFW_E_NOT_COMMITTED);
  ASSERT_EQ(alloc_->Commit(), S_OK);
  EXPECT_EQ(alloc_->Created(), 3);

  ASSERT_EQ(alloc_->Decommit(), S_OK);
  ASSERT_EQ(Size(1, 8192), S_OK);
  ASSERT_EQ(alloc_->Commit(), S_OK);
  EXPECT_EQ(alloc_->Created(), 1);
  ASSERT_EQ(Get(), S_OK);
  EXPECT_EQ(held_.samples[0]->GetSize(), 8192);
  ASSERT_EQ(Get(), S_OK);
  EXPECT_EQ(alloc_->Created(), 2);
}

// A caller blocked on a full pool, started on another thread.
class BlockedCaller {
 public:
  explicit BlockedCaller(ProbeAllocator* alloc) : alloc_(alloc) {
    result_ = std::async(std::launch::async, [alloc] {
      IMediaSample* sample = nullptr;
      const HRESULT hr = alloc->GetBuffer(&sample, nullptr, nullptr, 0);
      return std::make_pair(hr, sample);
    });
  }
  ~BlockedCaller() {
    // A caller that was never woken is freed here so that the test ends.
    while (result_.valid() &&
           result_.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
      alloc_->WakeOne();
    }
    if (result_.valid()) {
      auto r = result_.get();
      if (r.second != nullptr) r.second->Release();
    }
  }
  bool WaitUntilBlocked() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (alloc_->Waiting() == 0) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // The caller's result, or nothing when it is still blocked after a bounded wait.
  bool Finished(std::pair<HRESULT, IMediaSample*>* out) {
    if (result_.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return false;
    *out = result_.get();
    return true;
  }

 private:
  ProbeAllocator* alloc_;
  std::future<std::pair<HRESULT, IMediaSample*>> result_;
};

TEST_F(DynamicAllocatorTest, DecommitWakesACallerWaitingOnAFullPool) {
  ASSERT_EQ(Size(1, 4096), S_OK);
  ASSERT_EQ(alloc_->Commit(), S_OK);
  for (int i = 0; i < 3; i++) ASSERT_EQ(Get(), S_OK);
  BlockedCaller caller(alloc_);
  ASSERT_TRUE(caller.WaitUntilBlocked());
  ASSERT_EQ(alloc_->Decommit(), S_OK);
  std::pair<HRESULT, IMediaSample*> result{};
  ASSERT_TRUE(caller.Finished(&result));
  EXPECT_EQ(result.first, VFW_E_NOT_COMMITTED);
  EXPECT_EQ(result.second, nullptr);
}

TEST_F(DynamicAllocatorTest, AReleaseWakesACallerWaitingOnAFullPool) {
  ASSERT_EQ(Size(1, 4096), S_OK);
  ASSERT_EQ(alloc_->Commit(), S_OK);
  for (int i = 0; i < 3; i++) ASSERT_EQ(Get(), S_OK);
  BYTE* returned = held_.Pointer(1);
  BlockedCaller caller(alloc_);
  ASSERT_TRUE(caller.WaitUntilBlocked());
  held_.samples[1]->Release();
  held_.samples.erase(held_.samples.begin() + 1);
  std::pair<HRESULT, IMediaSample*> result{};
  ASSERT_TRUE(caller.Finished(&result));
  ASSERT_EQ(result.first, S_OK);
  BYTE* served = nullptr;
  result.second->GetPointer(&served);
  EXPECT_EQ(served, returned);
  result.second->Release();
  EXPECT_EQ(alloc_->Created(), 3);
}

// Several threads taking and returning samples never make more than three, nor two
// samples over one slot.
TEST_F(DynamicAllocatorTest, ConcurrentCallersShareAtMostThreeSlots) {
  ASSERT_EQ(Size(1, 4096), S_OK);
  ASSERT_EQ(alloc_->Commit(), S_OK);
  auto worker = [this](DWORD flags) {
    std::set<BYTE*> seen;
    for (int i = 0; i < 200; i++) {
      IMediaSample* sample = nullptr;
      if (alloc_->GetBuffer(&sample, nullptr, nullptr, flags) != S_OK) continue;
      BYTE* p = nullptr;
      sample->GetPointer(&p);
      p[0] = static_cast<BYTE>(i);  // a racing second owner of the slot shows under TSan
      seen.insert(p);
      sample->Release();
    }
    return seen;
  };
  auto a = std::async(std::launch::async, worker, DWORD{0});
  auto b = std::async(std::launch::async, worker, DWORD{0});
  auto c = std::async(std::launch::async, worker, DWORD{AM_GBF_NOWAIT});
  std::set<BYTE*> all;
  for (auto* f : {&a, &b, &c}) {
    ASSERT_EQ(f->wait_for(std::chrono::seconds(60)), std::future_status::ready);
    for (BYTE* p : f->get()) all.insert(p);
  }
  EXPECT_LE(all.size(), 3u);
  EXPECT_LE(alloc_->Created(), 3);
  EXPECT_EQ(FreeCount(), 3);
}

}  // namespace
