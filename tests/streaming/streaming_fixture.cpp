/*
 * Helpers that drive the filter through the harness and reduce what the sink recorded to
 * comparable values. A test connects and runs, pushes input, then waits in one of the drain
 * helpers before reading slots or counts, because delivery happens on another thread. The rest
 * hands out bare samples and bounds calls that might hang.
 */
#include "tests/streaming/streaming_fixture.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

ZMFrameCounts StreamingTest::FrameCounts() {
  IZMFramerateStatistics* pStatistics = nullptr;
  ZMFrameCounts counts{};
  EXPECT_EQ(filter_->NonDelegatingQueryInterface(IID_IZMFramerateStatistics,
                                                 reinterpret_cast<void**>(&pStatistics)),
            S_OK);
  // EXPECT_EQ does not end the function, so a failed query gets here and returns zero counts.
  if (pStatistics == nullptr) return counts;
  EXPECT_EQ(pStatistics->GetFrameCounts(&counts), S_OK);
  pStatistics->Release();
  return counts;
}

void ExpectInputIdentity(const ZMFrameCounts& c) {
  // Repeats are taken off the output so each shown input counts once: 3 in, 6 out, 3 repeated, 0
  // dropped gives 3 = 6 - 3 + 0.
  EXPECT_EQ(c.llFramesIn, c.llFramesOut - c.llFramesRepeated + c.llFramesDropped)
      << c.llFramesIn << " in, " << c.llFramesOut << " out, " << c.llFramesRepeated << " repeated, "
      << c.llFramesDropped << " dropped";
}

void StreamingTest::Connect(TestMediaType type) { ASSERT_EQ(harness_->Connect(*type.get()), S_OK); }

void StreamingTest::Start(REFERENCE_TIME rtInputFrame) {
  Connect(rtInputFrame);
  ASSERT_EQ(harness_->Run(), S_OK);
}

void StreamingTest::Drain(size_t nSamples) {
  // With nSamples 0 this wait is the whole drain.
  ASSERT_TRUE(harness_->WaitStreamingIdle());
  if (nSamples > 0) {
    ASSERT_TRUE(harness_->WaitForEvent(HarnessEvent::kSample, nSamples));
  }
}

void StreamingTest::DrainToEndOfStream() {
  harness_->PushEndOfStream();
  ASSERT_TRUE(harness_->WaitForEvent(HarnessEvent::kEndOfStream));
}

std::vector<OutputSlot> StreamingTest::Slots() {
  std::vector<OutputSlot> slots;
  for (const HarnessEvent& e : harness_->Samples()) {
    slots.push_back(OutputSlot{e.tStart, e.tStop, e.nInputIndex, e.nSecondLineIndex});
  }
  return slots;
}

void StreamingTest::PushFrames(int nCount, REFERENCE_TIME d) {
  for (int n = 0; n < nCount; ++n) harness_->PushSample(Frame(n, d));
}

TestSamples::TestSamples(LONG nCount) {
  HRESULT hr = S_OK;
  allocator_ = new CMemAllocator(nullptr, nullptr, &hr);
  allocator_->AddRef();
  ALLOCATOR_PROPERTIES request{nCount, 64, 1, 0}, granted{};
  allocator_->SetProperties(&request, &granted);
  allocator_->Commit();
  for (LONG i = 0; i < nCount; ++i) {
    IMediaSample* pSample = nullptr;
    // A failed GetBuffer adds no entry, so samples_ can be shorter than nCount and at() then
    // throws.
    if (SUCCEEDED(allocator_->GetBuffer(&pSample, nullptr, nullptr, AM_GBF_NOWAIT))) {
      samples_.push_back(pSample);
    }
  }
}

TestSamples::~TestSamples() {
  for (IMediaSample* pSample : samples_) pSample->Release();
  allocator_->Decommit();
  allocator_->Release();
}

ULONG TestSamples::References(size_t i) const {
  // Release returns the remaining count, so the pair reads it without changing it: 1 goes to 2 and
  // back to 1.
  samples_.at(i)->AddRef();
  return samples_.at(i)->Release();
}

void RunBounded(const char* what, std::function<void()> fn, DWORD dwMs) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  // Captured by value: the detached thread shares ownership of the promise and needs nothing from
  // this stack frame.
  std::thread([fn, done] {
    fn();
    done->set_value();
  }).detach();
  if (finished.wait_for(std::chrono::milliseconds(dwMs)) == std::future_status::ready) return;
  std::fprintf(stderr, "%s did not return within %lu ms\n", what, static_cast<unsigned long>(dwMs));
  std::fflush(stderr);
  // Ends the process without running destructors or exit handlers while fn is still running.
  std::_Exit(1);
}
