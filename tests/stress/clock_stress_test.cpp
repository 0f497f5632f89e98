// The graph's clock swapped by the application while the streaming thread asks it for the
// time (the frame interpolation keeps a playing graph's time): each clock lives only as long
// as its references, so a use after the filter let go of it is a use after free.
#include "tests/stress/stress_graph.h"
#include "tests/support/test_clock.h"

namespace {

using ClockStressTest = StressTest;

TEST_F(ClockStressTest, ClockSwappedWhileStreaming) {
  constexpr int kSamples = 400;
  constexpr int kSwaps = 300;
  ASSERT_EQ(settings_->SetOutputFramerate(50.0f), S_OK);
  ASSERT_EQ(filter_->SetFrameInterpolation(ZMINTERPOLATE_Blend), S_OK);
  Start();
  PushFrames(0, kSamples);
  for (int i = 0; i < kSwaps; ++i) {
    TestClock* pClock = new TestClock(0, 1000);
    ASSERT_EQ(filter_->SetSyncSource(i % 3 == 2 ? nullptr : pClock), S_OK);
    pClock->Release();  // the filter's reference, if any, is the only one left
  }
  ASSERT_TRUE(harness_->WaitStreamingIdle());
  EXPECT_FALSE(harness_->Samples().empty());
  ASSERT_EQ(filter_->SetSyncSource(nullptr), S_OK);
}

}  // namespace
