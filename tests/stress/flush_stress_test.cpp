// Flushes racing Receive calls: calls that wait for a free output buffer while the sink holds
// every buffer, and a stream that runs freely while the application's thread flushes.
#include <thread>

#include "tests/stress/stress_graph.h"

namespace {

using FlushStressTest = StressTest;

TEST_F(FlushStressTest, FlushesFreeReceiveCallsWaitingForOutputBuffers) {
  constexpr int kRounds = 200;
  // 25 to 50 makes two frames per pair; with one output buffer held in the sink, the second
  // frame's GetBuffer waits until the flush makes the sink give it back.
  harness_->SetSinkBufferCount(1);
  ASSERT_EQ(settings_->SetOutputFramerate(50.0f), S_OK);
  Start();
  for (int round = 0; round < kRounds; ++round) {
    harness_->BlockSink();
    harness_->PushNewSegment(0, MAX_TIME);
    PushFrames(0, 2);
    ASSERT_TRUE(harness_->WaitSinkBlocked()) << "round " << round;
    ASSERT_EQ(harness_->BeginFlush(), S_OK);
    ASSERT_TRUE(harness_->WaitStreamingIdle())
        << "Receive still waits after BeginFlush, round " << round;
    ASSERT_EQ(harness_->EndFlush(), S_OK);
    harness_->UnblockSink();
  }
  // After the last flush the stream goes on as a new one.
  harness_->ClearEvents();
  harness_->PushNewSegment(0, MAX_TIME);
  PushFrames(0, 2);
  ASSERT_TRUE(harness_->WaitForEvent(HarnessEvent::kSample, 2));
}

TEST_F(FlushStressTest, FlushesRacingAFreeRunningStream) {
  constexpr int kFlushes = 300;
  constexpr int kSamplesBetween = 10;
  ASSERT_EQ(settings_->SetOutputFramerate(29.97f), S_OK);
  Start();
  for (int i = 0; i < kFlushes; ++i) {
    PushFrames(i * kSamplesBetween, kSamplesBetween);
    ASSERT_EQ(harness_->BeginFlush(), S_OK);
    if (i % 2 == 0) std::this_thread::yield();
    ASSERT_EQ(harness_->EndFlush(), S_OK);
  }
  ASSERT_TRUE(harness_->WaitStreamingIdle());
  for (HRESULT hr : harness_->PushResults()) {
    // S_FALSE while flushing; the conversion's own E_FAIL of a dropped frame.
    EXPECT_TRUE(hr == S_OK || hr == S_FALSE || hr == E_FAIL) << std::hex << hr;
  }
}

}  // namespace
