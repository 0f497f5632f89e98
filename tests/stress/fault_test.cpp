// Faults around the filter: a downstream pin that refuses or fails samples, an upstream
// filter that sends a type the pin does not accept, samples after the end of the stream or
// with times going backwards, and an output allocator that fails Commit or GetBuffer. Each
// gives its documented result, and the filter works again after the next flush or segment.
#include "tests/stress/direct_graph.h"
#include "tests/stress/stress_graph.h"

namespace {

using FaultTest = StressTest;

// After a flush and a new segment the stream starts again from stream time 0.
void ExpectWorksAgain(GraphHarness& harness, int64_t nFirstFrame) {
  ASSERT_EQ(harness.BeginFlush(), S_OK);
  ASSERT_EQ(harness.EndFlush(), S_OK);
  harness.ClearEvents();
  harness.PushNewSegment(0, MAX_TIME);
  for (int64_t n = nFirstFrame; n < nFirstFrame + 3; ++n) {
    harness.PushSample(
        HarnessInput::Timed((n - nFirstFrame) * kFrame25, (n - nFirstFrame + 1) * kFrame25));
  }
  ASSERT_TRUE(harness.WaitForEvent(HarnessEvent::kSample, 2)) << "no output after the flush";
  EXPECT_EQ(harness.Samples().front().tStart, 0);
}

TEST_F(FaultTest, DownstreamThatRefusesOrFailsSamples) {
  struct Case {
    const char* name;
    HRESULT hrSink;
    float fOutputFps;        // 25: pass-through, else conversion
    HRESULT hrSinkCanBlock;  // S_OK: queued delivery
  } cases[] = {
      {"refused, pass-through, queued", S_FALSE, 25.0f, S_OK},
      {"failed, pass-through, direct", E_FAIL, 25.0f, S_FALSE},
      {"refused, conversion, direct", S_FALSE, 50.0f, S_FALSE},
      {"failed, conversion, queued", E_FAIL, 50.0f, S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    harness_->SetSinkCanBlock(c.hrSinkCanBlock);
    ASSERT_EQ(settings_->SetOutputFramerate(c.fOutputFps), S_OK);
    Start();
    harness_->RefuseSink(c.hrSink);
    PushFrames(0, 6);
    ASSERT_TRUE(harness_->WaitStreamingIdle());
    EXPECT_TRUE(harness_->Samples().empty());
    for (HRESULT hr : harness_->PushResults()) {
      // The queue keeps the sink's answer and gives it for every later sample; the
      // conversion road absorbs it while it keeps the current sample.
      EXPECT_TRUE(hr == S_OK || hr == c.hrSink) << std::hex << hr;
    }
    harness_->RefuseSink(S_OK);
    ExpectWorksAgain(*harness_, 6);
  }
}

TEST_F(FaultTest, SampleWithATypeThePinDoesNotAccept) {
  ASSERT_EQ(settings_->SetOutputFramerate(50.0f), S_OK);
  Start();
  PushFrames(0, 2);
  HarnessInput bad = HarnessInput::Timed(2 * kFrame25, 3 * kFrame25);
  bad.bTypeAttached = true;
  TestMediaType rgb24 = VideoType(MEDIASUBTYPE_RGB24, 8, 4, 24);
  bad.mtAttached = CMediaType(*rgb24.get());
  harness_->PushSample(bad);
  PushFrames(3, 2);
  ASSERT_TRUE(harness_->WaitStreamingIdle());
  const std::vector<HRESULT> results = harness_->PushResults();
  ASSERT_EQ(results.size(), 5u);
  EXPECT_EQ(results[2], VFW_E_INVALIDMEDIATYPE);
  EXPECT_EQ(results[3], VFW_E_RUNTIME_ERROR);
  EXPECT_EQ(results[4], VFW_E_RUNTIME_ERROR);
  // The stream ends with an error: the graph is told, the sink gets the end of stream.
  ASSERT_TRUE(harness_->WaitForEvent(HarnessEvent::kEndOfStream));
  bool bAborted = false;
  for (const HarnessEvent& e : harness_->Events()) {
    bAborted |= e.eKind == HarnessEvent::kGraphEvent && e.lEventCode == EC_ERRORABORT &&
                e.lParam1 == VFW_E_TYPE_NOT_ACCEPTED;
  }
  EXPECT_TRUE(bAborted);
  ExpectWorksAgain(*harness_, 5);
}

// End of stream resets the stream state: later samples make a stream of their own whose
// grid starts again at 0, behind the end of stream.
TEST_F(FaultTest, SamplesAfterTheEndOfStream) {
  ASSERT_EQ(settings_->SetOutputFramerate(50.0f), S_OK);
  Start();
  PushFrames(0, 3);
  harness_->PushEndOfStream();
  PushFrames(3, 3);
  ASSERT_TRUE(harness_->WaitStreamingIdle());
  for (HRESULT hr : harness_->PushResults()) EXPECT_EQ(hr, S_OK);
  ASSERT_TRUE(harness_->WaitForEvent(HarnessEvent::kSample, 8));
  std::vector<REFERENCE_TIME> startsAfterEnd;
  bool bAfterEnd = false;
  for (const HarnessEvent& e : harness_->Events()) {
    if (e.eKind == HarnessEvent::kEndOfStream) bAfterEnd = true;
    if (bAfterEnd && e.eKind == HarnessEvent::kSample) startsAfterEnd.push_back(e.tStart);
  }
  ASSERT_FALSE(startsAfterEnd.empty());
  EXPECT_EQ(startsAfterEnd.front(), 0);
}

// Times that go backwards never make the output go backwards within a segment: the
// conversion drops what lies before its grid, gap filling drops what lies in a slot taken.
TEST_F(FaultTest, TimesGoingBackwards) {
  struct Case {
    const char* name;
    float fOutputFps;
    int nFillFlags;
  } cases[] = {{"conversion", 29.97f, 0}, {"pass-through with gap filling", 25.0f, 1}};
  const int64_t frames[] = {0, 1, 2, 3, 4, 5, 2, 1, 3, 6, 7, 0, 8, 9};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ASSERT_EQ(settings_->SetOutputFramerate(c.fOutputFps), S_OK);
    ASSERT_EQ(fill_->SetFillFrame(c.nFillFlags, -1), S_OK);
    Start();
    harness_->PushNewSegment(0, MAX_TIME);
    for (int64_t n : frames) PushFrames(n, 1);
    ASSERT_TRUE(harness_->WaitStreamingIdle());
    for (HRESULT hr : harness_->PushResults()) {
      EXPECT_TRUE(hr == S_OK || hr == E_FAIL) << std::hex << hr;  // E_FAIL: a dropped frame
    }
    harness_->PushEndOfStream();
    ASSERT_TRUE(harness_->WaitForEvent(HarnessEvent::kEndOfStream));
    const std::vector<HarnessEvent> samples = harness_->Samples();
    ASSERT_FALSE(samples.empty());
    for (size_t i = 1; i < samples.size(); ++i) {
      EXPECT_GT(samples[i].tStart, samples[i - 1].tStart) << "output " << i;
    }
    ExpectWorksAgain(*harness_, 10);
  }
}

using AllocatorFaultTest = DirectGraphTest;

TEST_F(AllocatorFaultTest, CommitFailureLeavesTheFilterStoppedUntilItSucceeds) {
  allocator_->m_hrCommit = E_OUTOFMEMORY;
  EXPECT_EQ(filter_->Pause(), E_OUTOFMEMORY);
  FILTER_STATE state = State_Running;
  EXPECT_EQ(filter_->GetState(0, &state), S_OK);
  EXPECT_EQ(state, State_Stopped);
  EXPECT_EQ(ReceiveFrame(0), VFW_E_WRONG_STATE);

  allocator_->m_hrCommit = S_OK;
  ASSERT_EQ(filter_->Pause(), S_OK);
  for (int64_t n = 0; n < 3; ++n) EXPECT_EQ(ReceiveFrame(n), S_OK);
  EXPECT_GT(sink_->samplesReceived, 0);
}

TEST_F(AllocatorFaultTest, GetBufferFailureEndsTheCallAndTheStreamGoesOn) {
  struct Case {
    const char* name;
    float fOutputFps;
    int nFillFlags;
  } cases[] = {{"conversion, two frames a pair", 50.0f, 0},
               {"pass-through repeats into a gap", 25.0f, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(filter_->SetOutputFramerate(c.fOutputFps), S_OK);
    ASSERT_EQ(filter_->SetFillFrame(c.nFillFlags, -1), S_OK);
    ASSERT_EQ(filter_->Pause(), S_OK);
    ASSERT_EQ(input_->Commit(), S_OK);  // as the upstream filter does when it becomes active
    ASSERT_EQ(InputPin()->NewSegment(0, MAX_TIME, 1.0), S_OK);
    sink_->samplesReceived = 0;
    allocator_->m_nBuffersBeforeFailure = 1;
    // Conversion: the second frame of the pair gets no buffer; the current sample is kept.
    // Pass-through: the repeats before frame 4 get none and are passed over.
    EXPECT_EQ(ReceiveFrame(0), S_OK);
    EXPECT_EQ(ReceiveFrame(4), S_OK);
    const LONG nWhileFailing = sink_->samplesReceived;
    EXPECT_GE(nWhileFailing, 1);

    allocator_->m_nBuffersBeforeFailure = -1;
    EXPECT_EQ(ReceiveFrame(5), S_OK);
    EXPECT_EQ(ReceiveFrame(6), S_OK);
    EXPECT_GT(sink_->samplesReceived, nWhileFailing) << "no output once buffers came back";
    EXPECT_EQ(filter_->Stop(), S_OK);
  }
}

// A buffer that cannot be had after some frames of a call went out: those frames stay
// delivered, the grid stays at the failing slot, and the next call starts there.
TEST_F(AllocatorFaultTest, GetBufferFailureInACallKeepsTheGridAtTheFailingSlot) {
  ASSERT_EQ(filter_->SetOutputFramerate(50.0f), S_OK);
  ASSERT_EQ(filter_->Pause(), S_OK);
  ASSERT_EQ(input_->Commit(), S_OK);
  ASSERT_EQ(InputPin()->NewSegment(0, MAX_TIME, 1.0), S_OK);
  allocator_->m_nBuffersBeforeFailure = 1;
  EXPECT_EQ(ReceiveFrame(0), S_OK);
  EXPECT_EQ(ReceiveFrame(1), S_OK);  // slot 0 goes out, slot 200000 gets no buffer
  EXPECT_EQ(sink_->samplesReceived, 1);
  EXPECT_EQ(Inspect().Stream().m_rtNextOutput, 200000);
  allocator_->m_nBuffersBeforeFailure = -1;
  EXPECT_EQ(ReceiveFrame(2), S_OK);  // slots 200000, 400000 and 600000
  EXPECT_EQ(sink_->samplesReceived, 4);
  EXPECT_EQ(Inspect().Stream().m_rtNextOutput, 800000);
  EXPECT_EQ(filter_->Stop(), S_OK);
}

// A failed activation (the output allocator cannot commit) leaves no output queue behind:
// after a reconnection to another downstream pin the frames reach that pin only.
TEST_F(AllocatorFaultTest, FailedPauseLeavesNoQueueForTheNextConnection) {
  allocator_->m_hrCommit = E_OUTOFMEMORY;
  ASSERT_EQ(filter_->Pause(), E_OUTOFMEMORY);
  HRESULT hr = S_OK;
  CHeapAllocator* pOther = new CHeapAllocator(&hr);
  ASSERT_EQ(hr, S_OK);
  pOther->AddRef();
  {
    FakeDownstreamPin next(pOther);
    ASSERT_EQ(OutputPin()->Disconnect(), S_OK);
    ASSERT_EQ(OutputPin()->Connect(&next, type_->get()), S_OK);
    ASSERT_EQ(filter_->SetOutputFramerate(25.0f), S_OK);
    ASSERT_EQ(filter_->Pause(), S_OK);
    ASSERT_EQ(input_->Commit(), S_OK);
    for (int64_t n = 0; n < 3; ++n) EXPECT_EQ(ReceiveFrame(n), S_OK);
    EXPECT_EQ(next.samplesReceived, 3);
    EXPECT_EQ(sink_->samplesReceived, 0) << "frames went to the pin of the failed activation";
    EXPECT_EQ(filter_->Stop(), S_OK);
    EXPECT_EQ(OutputPin()->Disconnect(), S_OK);
  }
  pOther->Release();
}

}  // namespace
