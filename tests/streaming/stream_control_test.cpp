// Stream control through the real filter: ReceiveMultiple, stopping and running again
// without a new segment, the order of end of stream behind queued samples, segments passed
// downstream, and a filter whose output pin is not connected.
#include <cstdint>
#include <string>

#include "tests/streaming/streaming_fixture.h"

namespace {

using StreamControlTest = StreamingTest;

constexpr REFERENCE_TIME kUntimed = INT64_MIN;

// Samples from the input connection's allocator, released when the batch goes; each starts
// at the given time and lasts d, or has no times (kUntimed).
class SampleBatch {
 public:
  SampleBatch(IMemAllocator* pAllocator, const std::vector<REFERENCE_TIME>& starts,
              REFERENCE_TIME d) {
    for (REFERENCE_TIME tStart : starts) {
      IMediaSample* pSample = nullptr;
      if (FAILED(pAllocator->GetBuffer(&pSample, nullptr, nullptr, AM_GBF_NOWAIT))) break;
      REFERENCE_TIME tStop = tStart + d;
      if (tStart != kUntimed) pSample->SetTime(&tStart, &tStop);
      samples_.push_back(pSample);
    }
  }
  ~SampleBatch() {
    for (IMediaSample* pSample : samples_) pSample->Release();
  }
  IMediaSample** data() { return samples_.data(); }
  LONG size() const { return static_cast<LONG>(samples_.size()); }

 private:
  std::vector<IMediaSample*> samples_;
};

// 25 to 50 with a sink that answers S_FALSE on the caller's thread: the first sample is kept
// (S_OK), the second makes a frame that the sink refuses (S_FALSE), the third is not taken.
TEST_F(StreamControlTest, ReceiveMultipleStopsAtTheFirstFalse) {
  ASSERT_EQ(settings_->SetOutputFramerate(50.0f), S_OK);
  harness_->SetSinkCanBlock(S_FALSE);
  Start(kFrame25);
  harness_->RefuseSink(S_FALSE);
  IMemInputPin* pInput = nullptr;
  ASSERT_EQ(harness_->FilterInputPin()->QueryInterface(IID_IMemInputPin,
                                                       reinterpret_cast<void**>(&pInput)),
            S_OK);
  {
    SampleBatch batch(harness_->InputAllocator(), {0, kUntimed, 2 * kFrame25}, kFrame25);
    ASSERT_EQ(batch.size(), 3);
    LONG nProcessed = -1;
    EXPECT_EQ(pInput->ReceiveMultiple(batch.data(), batch.size(), &nProcessed), S_FALSE);
    EXPECT_EQ(nProcessed, 1);
    // The third sample would have become the previous sample.
    EXPECT_EQ(Inspect().Stream().m_pPrevSample, nullptr);
  }
  pInput->Release();
  harness_->RefuseSink(S_OK);
  EXPECT_TRUE(harness_->Samples().empty());
}

// Stop keeps the stream state: after a new run the previous sample, the grid and the
// pass-through bookkeeping go on where they were.
TEST_F(StreamControlTest, NewRunWithoutANewSegmentGoesOn) {
  // Conversion, 29.97 to 23.97: frames 0-2 give slots 0 and 417188; after the restart the
  // kept frame 2 is dropped by the call of frame 3 and frame 3 fills slot 834376.
  ASSERT_EQ(settings_->SetOutputFramerate(23.97f), S_OK);
  Start(kFrame2997);
  PushFrames(3, kFrame2997);
  Drain(2);
  ASSERT_EQ(harness_->Stop(), S_OK);
  harness_->ClearEvents();
  ASSERT_EQ(harness_->Run(), S_OK);
  harness_->PushSamples({Frame(3, kFrame2997), Frame(4, kFrame2997)});
  Drain(1);
  EXPECT_EQ(Slots(), (std::vector<OutputSlot>{FrameSlot(834376, kFrame2397, 3)}));
}

TEST_F(StreamControlTest, NewRunKeepsThePassThroughBookkeeping) {
  // Gap filling at 29.97: Stop lets go of the held frame, so the gap after the restart gets
  // no repeats, but the last slot is remembered and a double is still dropped.
  ASSERT_EQ(settings_->SetOutputFramerate(29.97f), S_OK);
  ASSERT_EQ(fill_->SetFillFrame(ZMFILL_Gaps, -1), S_OK);
  Start(kFrame2997);
  harness_->PushSample(HarnessInput::Timed(1001001, 1334668));
  Drain(4);
  ASSERT_EQ(harness_->Stop(), S_OK);
  EXPECT_EQ(harness_->InputBuffersInUse(), 0);
  harness_->ClearEvents();
  ASSERT_EQ(harness_->Run(), S_OK);
  harness_->PushSamples({HarnessInput::Timed(2002002, 2335669),
                         HarnessInput::Timed(2102002, 2435669),
                         HarnessInput::Timed(2335669, 2669336)});
  Drain(2);
  EXPECT_EQ(Slots(), (std::vector<OutputSlot>{FrameSlot(2002002, kFrame2997, 1),
                                              FrameSlot(2335669, kFrame2997, 3)}));
}

// End of stream and new segments are queued behind the samples before them.
// The two roads' stream state after frames 0 and 1 of a 25 fps segment [0, 10 frames):
// pass-through at 25 (the last sample held) and conversion at 50 (the previous sample kept,
// the grid after frame 0's two slots).
struct RoadCase {
  const char* name;
  float fOutputFps;
  bool bPassThrough;
  REFERENCE_TIME rtNextOutput;
  REFERENCE_TIME rtLastOutput;
};
const RoadCase kRoadCases[] = {
    {"pass-through", 25.0f, true, 0, kFrame25},
    {"conversion", 50.0f, false, 2 * kFrame50, -1},
};

// Stop lets go of the held sample only: the stream goes on where it was at the next run.
TEST_F(StreamControlTest, StopReleasesTheHeldSampleAndKeepsTheStreamState) {
  for (const RoadCase& c : kRoadCases) {
    SCOPED_TRACE(c.name);
    Renew();
    ASSERT_EQ(settings_->SetOutputFramerate(c.fOutputFps), S_OK);
    Start(kFrame25);
    harness_->PushNewSegment(0, 10 * kFrame25);
    harness_->PushSamples({Frame(0, kFrame25), Frame(1, kFrame25)});
    ASSERT_TRUE(harness_->WaitStreamingIdle());
    const StreamState& stream = Inspect().Stream();
    EXPECT_EQ(stream.m_pHeldSample != nullptr, c.bPassThrough);
    EXPECT_EQ(stream.m_pPrevSample != nullptr, !c.bPassThrough);

    ASSERT_EQ(harness_->Stop(), S_OK);
    EXPECT_EQ(stream.m_pHeldSample, nullptr);
    EXPECT_EQ(stream.m_pPrevSample != nullptr, !c.bPassThrough);
    EXPECT_EQ(harness_->InputBuffersInUse(), c.bPassThrough ? 0 : 1);
    EXPECT_EQ(stream.m_rtNextOutput, c.rtNextOutput);
    EXPECT_EQ(stream.m_rtLastOutput, c.rtLastOutput);
    EXPECT_EQ(stream.m_bRateDecided, 1);
    EXPECT_EQ(stream.m_bPassThrough, c.bPassThrough ? 1 : 0);
    EXPECT_EQ(stream.m_rtSegmentStart, 0);
    EXPECT_EQ(stream.m_rtSegmentStop, 10 * kFrame25);
  }
}

// An end of stream and a new segment each bring the stream back to its start: nothing held,
// the grid at 0, the road to be decided again.
TEST_F(StreamControlTest, EndOfStreamAndNewSegmentReturnToTheStartOfAStream) {
  for (const RoadCase& c : kRoadCases) {
    for (bool bEndOfStream : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (bEndOfStream ? ", end of stream" : ", new segment"));
      Renew();
      ASSERT_EQ(settings_->SetOutputFramerate(c.fOutputFps), S_OK);
      Start(kFrame25);
      harness_->PushSamples({Frame(0, kFrame25), Frame(1, kFrame25)});
      if (bEndOfStream) {
        DrainToEndOfStream();
      } else {
        harness_->PushNewSegment(0, MAX_TIME);
        // Behind the frames that went out, which the sink has let go of by then.
        ASSERT_TRUE(harness_->WaitForEvent(HarnessEvent::kNewSegment));
      }
      ASSERT_TRUE(harness_->WaitStreamingIdle());
      const StreamState& stream = Inspect().Stream();
      EXPECT_EQ(stream.m_pHeldSample, nullptr);
      EXPECT_EQ(stream.m_pPrevSample, nullptr);
      EXPECT_EQ(harness_->InputBuffersInUse(), 0);
      EXPECT_EQ(stream.m_rtNextOutput, 0);
      EXPECT_EQ(stream.m_rtLastOutput, -1);
      EXPECT_EQ(stream.m_bOutputStarted, 0);
      EXPECT_EQ(stream.m_bRateDecided, 0);
      EXPECT_EQ(stream.m_bPassThrough, 0);
    }
  }
}

TEST_F(StreamControlTest, EndOfStreamFollowsQueuedSamples) {
  ASSERT_EQ(settings_->SetOutputFramerate(25.0f), S_OK);
  Start(kFrame25);
  harness_->BlockSink();
  harness_->PushNewSegment(100000, 9000000, 1.0);
  PushFrames(3, kFrame25);
  harness_->PushEndOfStream();
  ASSERT_TRUE(harness_->WaitSinkBlocked());
  ASSERT_TRUE(harness_->WaitStreamingIdle());
  harness_->UnblockSink();
  ASSERT_TRUE(harness_->WaitForEvent(HarnessEvent::kEndOfStream));

  std::vector<HarnessEvent::Kind> kinds;
  for (const HarnessEvent& e : harness_->Events()) {
    if (e.eKind != HarnessEvent::kGraphEvent) kinds.push_back(e.eKind);
  }
  EXPECT_EQ(kinds, (std::vector<HarnessEvent::Kind>{
                       HarnessEvent::kNewSegment, HarnessEvent::kSample, HarnessEvent::kSample,
                       HarnessEvent::kSample, HarnessEvent::kEndOfStream}));
  // The downstream filter sees the input segment unchanged.
  for (const HarnessEvent& e : harness_->Events()) {
    if (e.eKind != HarnessEvent::kNewSegment) continue;
    EXPECT_EQ(e.tSegmentStart, 100000);
    EXPECT_EQ(e.tSegmentStop, 9000000);
    EXPECT_EQ(e.dRate, 1.0);
  }
  // End of stream let go of the held sample.
  EXPECT_EQ(harness_->InputBuffersInUse(), 0);
}

// With no output connection nothing is delivered, nothing is held on the output side, and
// upstream sees success on both roads.
TEST_F(StreamControlTest, UnconnectedOutputTakesSamples) {
  for (float fOutput : {25.0f, 50.0f}) {
    SCOPED_TRACE(fOutput);
    Renew();
    ASSERT_EQ(settings_->SetOutputFramerate(fOutput), S_OK);
    ASSERT_EQ(fill_->SetFillFrame(ZMFILL_Gaps | ZMFILL_EndOfStream, 4000000), S_OK);
    TestMediaType type = Rgb32Type(kFrame25);
    ASSERT_EQ(harness_->ConnectInput(*type.get()), S_OK);
    ASSERT_EQ(harness_->Run(), S_OK);
    harness_->PushNewSegment(0, MAX_TIME);
    harness_->PushSamples({Frame(0, kFrame25), Frame(3, kFrame25), Frame(4, kFrame25)});
    harness_->PushEndOfStream();
    ASSERT_TRUE(harness_->WaitStreamingIdle());
    for (HRESULT hr : harness_->PushResults()) EXPECT_EQ(hr, S_OK);
    EXPECT_TRUE(harness_->Events().empty());
    EXPECT_EQ(harness_->InputBuffersInUse(), 0);
  }
}

}  // namespace
