// Flushing and stopping while the streaming thread is blocked inside the filter: waiting for
// an output buffer, inside a downstream pin that blocks, or in a long end-of-stream fill.
// Every wait is bounded; a call that does not return fails the test.
#include "tests/streaming/streaming_fixture.h"

namespace {

struct BlockedCase {
  const char* name;
  HRESULT hrSinkCanBlock;  // S_OK: the output queue's worker delivers; S_FALSE: the caller does
  LONG cOutputBuffers;
};

// 25 to 50 makes two frames per pair: with the sink holding the only output buffer the
// second waits in GetBuffer; with direct delivery the streaming thread waits in the sink.
const BlockedCase kBlockedCases[] = {
    {"waiting for a buffer", S_OK, 1},
    {"inside a blocking downstream pin", S_FALSE, 4},
};

class FlushAndStopTest : public StreamingTest {
 protected:
  // A fresh filter whose Receive is blocked as the case says, the push still running.
  void BlockReceive(const BlockedCase& c) {
    Renew();
    ASSERT_EQ(settings_->SetOutputFramerate(50.0f), S_OK);
    harness_->SetSinkCanBlock(c.hrSinkCanBlock);
    harness_->SetSinkBufferCount(c.cOutputBuffers);
    Start(kFrame25);
    harness_->BlockSink();
    PushFrames(2, kFrame25);
    ASSERT_TRUE(harness_->WaitSinkBlocked());
    ASSERT_FALSE(harness_->WaitStreamingIdle(100)) << "the push should still be blocked";
  }
};

TEST_F(FlushAndStopTest, FlushFreesABlockedReceive) {
  for (const BlockedCase& c : kBlockedCases) {
    SCOPED_TRACE(c.name);
    BlockReceive(c);
    if (HasFatalFailure()) return;

    RunBounded("BeginFlush", [&] { EXPECT_EQ(harness_->BeginFlush(), S_OK); });
    EXPECT_TRUE(harness_->WaitStreamingIdle()) << "Receive did not return after BeginFlush";
    RunBounded("EndFlush", [&] { EXPECT_EQ(harness_->EndFlush(), S_OK); });

    // After the flush the stream goes on; a new segment starts the grid again.
    harness_->UnblockSink();
    harness_->ClearEvents();
    harness_->PushNewSegment(0, MAX_TIME);
    PushFrames(2, kFrame25);
    Drain(2);
    EXPECT_EQ(Slots(),
              (std::vector<OutputSlot>{FrameSlot(0, kFrame50, 2), FrameSlot(200000, kFrame50, 2)}));
  }
}

TEST_F(FlushAndStopTest, StopFreesABlockedReceive) {
  for (const BlockedCase& c : kBlockedCases) {
    SCOPED_TRACE(c.name);
    BlockReceive(c);
    if (HasFatalFailure()) return;
    // The graph stops downstream first: the sink lets go, then the filter stops.
    RunBounded("Stop", [&] { EXPECT_EQ(harness_->Stop(), S_OK); });
    EXPECT_TRUE(harness_->WaitStreamingIdle());
    EXPECT_EQ(harness_->OutputBuffersInUse(), 0);
  }
}

// Samples waiting in the output queue are released unsent when the filter stops.
TEST_F(FlushAndStopTest, StopReleasesQueuedSamples) {
  ASSERT_EQ(settings_->SetOutputFramerate(25.0f), S_OK);
  Start(kFrame25);
  harness_->BlockSink();
  PushFrames(3, kFrame25);
  ASSERT_TRUE(harness_->WaitSinkBlocked());
  ASSERT_TRUE(harness_->WaitStreamingIdle());
  // One sample in the sink, two queued, the last one also held by the filter.
  EXPECT_EQ(harness_->InputBuffersInUse(), 3);
  RunBounded("Stop", [&] { EXPECT_EQ(harness_->Stop(), S_OK); });
  EXPECT_EQ(harness_->InputBuffersInUse(), 0);
  // A new run gets a fresh queue that delivers again.
  harness_->UnblockSink();
  harness_->ClearEvents();
  ASSERT_EQ(harness_->Run(), S_OK);
  harness_->PushSample(Frame(3, kFrame25));
  Drain(1);
  EXPECT_EQ(Slots(), (std::vector<OutputSlot>{FrameSlot(3 * kFrame25, kFrame25, 3)}));
}

// An end-of-stream fill up to a far fill time (50 minutes of repeats, within the fill's bound)
// ends when the graph stops (the output allocator is decommitted) and when the input is flushed.
TEST_F(FlushAndStopTest, LongEndOfStreamFillEndsOnStopAndFlush) {
  for (bool bFlush : {false, true}) {
    SCOPED_TRACE(bFlush ? "flush" : "stop");
    Renew();
    ASSERT_EQ(settings_->SetOutputFramerate(25.0f), S_OK);
    ASSERT_EQ(fill_->SetFillFrame(ZMFILL_EndOfStream, REFERENCE_TIME{3000} * 10000000), S_OK);
    harness_->SetSinkBufferCount(2);
    Start(kFrame25);
    harness_->BlockSink();
    harness_->PushSample(Frame(0, kFrame25));
    harness_->PushEndOfStream();
    ASSERT_TRUE(harness_->WaitSinkBlocked());
    if (bFlush) {
      RunBounded("BeginFlush", [&] { EXPECT_EQ(harness_->BeginFlush(), S_OK); });
      EXPECT_TRUE(harness_->WaitStreamingIdle()) << "the fill went on while flushing";
      RunBounded("EndFlush", [&] { EXPECT_EQ(harness_->EndFlush(), S_OK); });
    } else {
      RunBounded("Stop", [&] { EXPECT_EQ(harness_->Stop(), S_OK); });
      EXPECT_TRUE(harness_->WaitStreamingIdle());
    }
    EXPECT_LT(harness_->Samples().size(), 100u);
  }
}

// A flush reaches the downstream pin once, BeginFlush before EndFlush, after the samples
// delivered before it and before what follows it; with queued and with direct delivery.
TEST_F(FlushAndStopTest, FlushReachesTheDownstreamPinInOrder) {
  for (HRESULT hrCanBlock : {S_OK, S_FALSE}) {
    SCOPED_TRACE(hrCanBlock == S_OK ? "queued" : "direct");
    Renew();
    harness_->SetSinkCanBlock(hrCanBlock);
    ASSERT_EQ(settings_->SetOutputFramerate(25.0f), S_OK);
    Start(kFrame25);
    PushFrames(2, kFrame25);
    Drain(2);
    ASSERT_EQ(harness_->BeginFlush(), S_OK);
    ASSERT_EQ(harness_->EndFlush(), S_OK);
    harness_->PushNewSegment(0, MAX_TIME);
    harness_->PushSample(Frame(0, kFrame25));
    Drain(3);
    std::vector<HarnessEvent::Kind> kinds;
    for (const HarnessEvent& e : harness_->Events()) {
      if (e.eKind != HarnessEvent::kGraphEvent) kinds.push_back(e.eKind);
    }
    EXPECT_EQ(kinds,
              (std::vector<HarnessEvent::Kind>{HarnessEvent::kSample, HarnessEvent::kSample,
                                               HarnessEvent::kBeginFlush, HarnessEvent::kEndFlush,
                                               HarnessEvent::kNewSegment, HarnessEvent::kSample}));
  }
}

}  // namespace
