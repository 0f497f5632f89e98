// Reconnections of the input pin and QueryAccept calls on the output pin while a stream
// runs. The harness's sink, like every base-class input pin, refuses a second connection,
// so a reconnection ends at the downstream pin after the input buffers were re-sized; the
// sink's proposals (QueryAccept, then the type attached to its allocator's next buffer)
// change the output stride and row order under the copies.
// (Accepted reconnections while streaming are the reconnection fuzz target's.)
#include <atomic>
#include <cstdio>
#include <thread>

#include "tests/stress/direct_graph.h"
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
    const HRESULT hr =
        harness_->FilterInputPin()->ReceiveConnection(pUpstream, reconnections[i % 3]);
    // A re-size while the filter or the source holds an input sample is refused.
    EXPECT_TRUE(hr == VFW_E_ALREADY_CONNECTED || hr == VFW_E_BUFFERS_OUTSTANDING) << std::hex << hr;
    nRefusedResize += hr == VFW_E_BUFFERS_OUTSTANDING;
    EXPECT_EQ(harness_->FilterOutputPin()->QueryAccept(proposals[i % 3]), S_OK);
    harness_->AttachToNextSinkBuffer(*proposals[i % 3]);
  }
  std::printf("%d of %d growing reconnections refused: a sample in use\n", nRefusedResize,
              kChanges / 3);
  ASSERT_TRUE(harness_->WaitStreamingIdle());
  pUpstream->Release();
}

// A downstream pin that takes every reconnection: the types and the geometry of both pins
// change while the streaming thread converts into output buffers sized for the first type
// (heap blocks, so a copy that leaves one is seen).
using AcceptedReconnectionStressTest = DirectGraphTest;

TEST_F(AcceptedReconnectionStressTest, AcceptedReconnectionsWhileStreaming) {
  constexpr int64_t kSamples = 3000;
  constexpr int kChanges = 300;
  ASSERT_EQ(filter_->SetOutputFramerate(29.97f), S_OK);
  ASSERT_EQ(filter_->Pause(), S_OK);
  ASSERT_EQ(InputPin()->NewSegment(0, MAX_TIME, 1.0), S_OK);
  std::atomic<int> nTaken{0};
  std::thread streamer([&] {
    // A frame that finds the buffers being re-sized (decommitted) tries again a bounded
    // number of times, then is skipped.
    for (int64_t n = 0; n < kSamples; ++n) {
      HRESULT hr = VFW_E_NOT_COMMITTED;
      for (int attempt = 0; attempt < 1000 && hr == VFW_E_NOT_COMMITTED; ++attempt) {
        hr = ReceiveFrame(n);
        if (hr == VFW_E_NOT_COMMITTED) std::this_thread::yield();
      }
      nTaken += hr == S_OK;
    }
  });
  TestMediaType types[] = {SmallPictureType(kFrame25, 4), SmallPictureType(kFrame25, 16),
                           SmallPictureType(kFrame25, 8)};
  int nAccepted = 0;
  for (int i = 0; i < kChanges; ++i) {
    const HRESULT hr = InputPin()->ReceiveConnection(&upstream_, types[i % 3].get());
    EXPECT_TRUE(hr == S_OK || hr == VFW_E_BUFFERS_OUTSTANDING) << std::hex << hr;
    nAccepted += hr == S_OK;
  }
  streamer.join();
  std::printf("%d of %d reconnections accepted; %d of %lld samples taken, %ld delivered\n",
              nAccepted, kChanges, nTaken.load(), static_cast<long long>(kSamples),
              static_cast<long>(sink_->samplesReceived));
  EXPECT_GT(nAccepted, 0);
  EXPECT_GT(sink_->samplesReceived, 0);
}

}  // namespace
