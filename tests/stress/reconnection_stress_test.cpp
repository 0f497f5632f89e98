// Reconnections of the input pin and QueryAccept calls on the output pin while a stream
// runs. The harness's sink, like every base-class input pin, refuses a second connection,
// so a reconnection ends at the downstream pin after the input buffers were re-sized; the
// sink's QueryAccept proposals change the output stride and row order under the copies.
// (Accepted reconnections while streaming are the reconnection fuzz target's.)
#include <cstdio>

#include "tests/stress/stress_graph.h"

namespace {

using ReconnectionStressTest = StressTest;

TEST_F(ReconnectionStressTest, TypeChangesDuringStreamingLeaveNothingHeld) {
  constexpr int kChanges = 400;
  constexpr int kSamplesBetween = 5;
  ASSERT_EQ(settings_->SetOutputFramerate(29.97f), S_OK);
  Start();
  IPin* pUpstream = nullptr;
  ASSERT_EQ(harness_->FilterInputPin()->ConnectedTo(&pUpstream), S_OK);

  // Narrower and wider pictures (the wider ones grow the input buffers), and downstream
  // proposals of a wider stride or the other row order.
  TestMediaType narrow = SmallPictureType(kFrame25, 4);
  TestMediaType usual = SmallPictureType(kFrame25, 8);
  TestMediaType wide = SmallPictureType(kFrame25, 16);
  TestMediaType topDown = VideoType(MEDIASUBTYPE_RGB32, 8, -4, 32);
  AM_MEDIA_TYPE* reconnections[] = {narrow.get(), wide.get(), usual.get()};
  AM_MEDIA_TYPE* proposals[] = {wide.get(), topDown.get(), usual.get()};
  int nRefusedResize = 0;
  for (int i = 0; i < kChanges; ++i) {
    PushFrames(i * kSamplesBetween, kSamplesBetween);
    const HRESULT hr = harness_->FilterInputPin()->ReceiveConnection(pUpstream, reconnections[i % 3]);
    // A re-size while the filter or the source holds an input sample is refused.
    EXPECT_TRUE(hr == VFW_E_ALREADY_CONNECTED || hr == VFW_E_BUFFERS_OUTSTANDING) << std::hex << hr;
    nRefusedResize += hr == VFW_E_BUFFERS_OUTSTANDING;
    EXPECT_EQ(harness_->FilterOutputPin()->QueryAccept(proposals[i % 3]), S_OK);
  }
  std::printf("%d of %d growing reconnections refused: a sample in use\n", nRefusedResize,
              kChanges / 3);
  ASSERT_TRUE(harness_->WaitStreamingIdle());
  pUpstream->Release();
}

}  // namespace
