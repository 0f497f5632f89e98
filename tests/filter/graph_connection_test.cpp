// The filter connected in a graph between the harness's source and sink: the types
// and allocators that both connections agree on, and a source that asks the filter's
// growing allocator for one buffer while the filter keeps the previous frame.
#include <memory>

#include "allocator/dynamic_allocator.h"
#include "tests/filter/filter_fixture.h"
#include "tests/support/graph_harness.h"

namespace {

class GraphConnectionTest : public FilterFixture {
 protected:
  void SetUp() override {
    FilterFixture::SetUp();
    harness_ = std::make_unique<GraphHarness>(static_cast<IBaseFilter*>(filter_));
  }
  void TearDown() override {
    harness_.reset();
    FilterFixture::TearDown();
  }

  std::unique_ptr<GraphHarness> harness_;
};

TEST_F(GraphConnectionTest, TheSourceTakesTheGrowingAllocatorAndTheSinkGetsTheOutputRate) {
  const CMediaType input = HarnessVideoType(MEDIASUBTYPE_YUY2, 64, 48, 16, 400000);
  ASSERT_EQ(harness_->Connect(input), S_OK);

  IMemAllocator* inputAlloc = harness_->InputAllocator();
  ASSERT_NE(inputAlloc, nullptr);
  EXPECT_NE(dynamic_cast<CDynamicAllocator*>(inputAlloc), nullptr);
  ALLOCATOR_PROPERTIES props{};
  ASSERT_EQ(inputAlloc->GetProperties(&props), S_OK);
  EXPECT_EQ(props.cBuffers, 3);
  EXPECT_EQ(props.cbBuffer, 64 * 2 * 48);

  AM_MEDIA_TYPE output{};
  ASSERT_EQ(harness_->FilterOutputPin()->ConnectionMediaType(&output), S_OK);
  ASSERT_EQ(output.formattype, FORMAT_VideoInfo);
  EXPECT_EQ(reinterpret_cast<VIDEOINFOHEADER*>(output.pbFormat)->AvgTimePerFrame, 666666);
  EXPECT_EQ(output.subtype, MEDIASUBTYPE_YUY2);
  FreeMediaType(output);
  ASSERT_EQ(harness_->OutputAllocator()->GetProperties(&props), S_OK);
  EXPECT_GE(props.cBuffers, 1);
  EXPECT_EQ(props.cbBuffer, 64 * 2 * 48);
}

// The filter keeps each frame until the next one arrives: a pool of one buffer would stall
// the source at its second frame; the growing pool serves it.
TEST_F(GraphConnectionTest, ASourceAskingForOneBufferStreamsWhileTheFilterHoldsAFrame) {
  harness_->SetSourceBuffers(1);
  const REFERENCE_TIME d = 400000;
  const CMediaType input = HarnessVideoType(MEDIASUBTYPE_RGB32, 16, 8, 32, d);
  ASSERT_EQ(harness_->Connect(input), S_OK);
  ASSERT_EQ(harness_->Run(), S_OK);
  std::vector<HarnessInput> frames;
  for (int n = 0; n < 10; n++) frames.push_back(HarnessInput::Timed(n * d, (n + 1) * d));
  harness_->PushSamples(frames);
  harness_->PushEndOfStream();
  ASSERT_TRUE(harness_->WaitForEvent(HarnessEvent::kEndOfStream));
  for (HRESULT hr : harness_->PushResults()) EXPECT_EQ(hr, S_OK);
  // 10 frames of 25 per second last as long as 6 slots of 15 per second.
  EXPECT_GE(harness_->Samples().size(), 5u);
  // The end of the stream lets go of the previous frame.
  EXPECT_EQ(harness_->InputBuffersInUse(), 0);
  EXPECT_EQ(harness_->Stop(), S_OK);
}

// Upstream asks, in mid-stream, for larger frames while the filter keeps the previous frame
// of its own allocator: the filter lets go of it (a frame of the old size cannot be combined
// with the new ones), so the buffers are re-sized and the stream goes on in the new type.
TEST_F(GraphConnectionTest, AGrowthInMidStreamLetsGoOfTheHeldFrameAndResizes) {
  const REFERENCE_TIME d = 400000;
  const CMediaType input = HarnessVideoType(MEDIASUBTYPE_RGB32, 16, 8, 32, d);
  ASSERT_EQ(harness_->ConnectInput(input), S_OK);
  ASSERT_EQ(harness_->Run(), S_OK);
  for (int n = 0; n < 3; n++) harness_->PushSample(HarnessInput::Timed(n * d, (n + 1) * d));
  ASSERT_TRUE(harness_->WaitStreamingIdle());
  ASSERT_NE(Inspect().Stream().m_pPrevSample, nullptr);

  IPin* upstream = nullptr;
  ASSERT_EQ(harness_->FilterInputPin()->ConnectedTo(&upstream), S_OK);
  const CMediaType grown = HarnessVideoType(MEDIASUBTYPE_RGB32, 32, 16, 32, d);
  EXPECT_EQ(harness_->FilterInputPin()->ReceiveConnection(upstream, &grown), S_OK);
  upstream->Release();
  EXPECT_EQ(Inspect().Stream().m_pPrevSample, nullptr);
  EXPECT_EQ(Input().Geometry().width, 32);
  ALLOCATOR_PROPERTIES props{};
  ASSERT_EQ(harness_->InputAllocator()->GetProperties(&props), S_OK);
  EXPECT_EQ(props.cbBuffer, 32 * 4 * 16);

  for (int n = 3; n < 6; n++) harness_->PushSample(HarnessInput::Timed(n * d, (n + 1) * d));
  ASSERT_TRUE(harness_->WaitStreamingIdle());
  for (HRESULT hr : harness_->PushResults()) EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(harness_->Stop(), S_OK);
}

}  // namespace
