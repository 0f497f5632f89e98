// What the filter asks of the output allocator and leaves in the frames it makes: the
// not-a-sync-point flag of GetBuffer, and the actual data length of conversion frames (left as
// the allocator handed the buffer out) and of repeats (set on the block path only).
#include "tests/stress/direct_graph.h"

namespace {

class OutputBufferTest : public DirectGraphTest {
 protected:
  // Output buffers of cbBuffer bytes (before the output pin is activated).
  void OutputBuffersOf(LONG cbBuffer) {
    ALLOCATOR_PROPERTIES props{}, granted{};
    ASSERT_EQ(allocator_->GetProperties(&props), S_OK);
    props.cbBuffer = cbBuffer;
    ASSERT_EQ(allocator_->SetProperties(&props, &granted), S_OK);
  }
  void Start() {
    ASSERT_EQ(filter_->Pause(), S_OK);
    ASSERT_EQ(InputPin()->NewSegment(0, MAX_TIME, 1.0), S_OK);
  }
  // Frame n of a 25 frames-per-second stream, a sync point or not.
  HRESULT ReceiveFrame(int64_t n, BOOL bSyncPoint) {
    IMediaSample* pSample = nullptr;
    HRESULT hr = input_->GetBuffer(&pSample, nullptr, nullptr, AM_GBF_NOWAIT);
    if (FAILED(hr)) return hr;
    REFERENCE_TIME rtStart = n * kFrame25, rtStop = rtStart + kFrame25;
    pSample->SetTime(&rtStart, &rtStop);
    pSample->SetSyncPoint(bSyncPoint);
    hr = InputMemPin()->Receive(pSample);
    pSample->Release();
    return hr;
  }
};

// 25 to 50: each call makes two frames from its previous sample, whose sync point decides the
// flag of both buffers.
TEST_F(OutputBufferTest, AFrameOfANonSyncPointIsAskedForWithNotASyncPoint) {
  ASSERT_EQ(filter_->SetOutputFramerate(50.0f), S_OK);
  Start();
  const BOOL sync[] = {TRUE, FALSE, TRUE, TRUE};
  for (int64_t n = 0; n < 4; ++n) EXPECT_EQ(ReceiveFrame(n, sync[n]), S_OK);
  EXPECT_EQ(allocator_->GetBufferFlags(),
            (std::vector<DWORD>{0, 0, AM_GBF_NOTASYNCPOINT, AM_GBF_NOTASYNCPOINT, 0, 0}));
}

TEST_F(OutputBufferTest, ConversionFramesKeepTheLengthTheBufferCameWith) {
  OutputBuffersOf(256);  // larger than a picture of 128 bytes
  ASSERT_EQ(filter_->SetOutputFramerate(50.0f), S_OK);
  Start();
  for (int64_t n = 0; n < 3; ++n) EXPECT_EQ(ReceiveFrame(n, TRUE), S_OK);
  EXPECT_EQ(sink_->ActualLengths(), (std::vector<LONG>{256, 256, 256, 256}));
}

// 25 passed through at 25 with gap filling: frames 2 and 3 are missing, so their slots are
// repeats of frame 1. Equal geometries copy a block and set the length to the picture's 128
// bytes; a downstream stride of 16 pixels (attached to the first buffer, as a renderer does)
// makes a line copy, which leaves the buffer's length.
TEST_F(OutputBufferTest, RepeatsSetTheLengthOnTheBlockPathOnly) {
  struct Case {
    const char* name;
    int32_t downstreamWidth;  // 0: no change of stride
    LONG repeatLength;
  };
  for (const Case& c : {Case{"block", 0, 128}, Case{"line", 16, 256}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    OutputBuffersOf(256);
    ASSERT_EQ(filter_->SetOutputFramerate(25.0f), S_OK);
    ASSERT_EQ(filter_->SetFillFrame(ZMFILL_Gaps, -1), S_OK);
    if (c.downstreamWidth != 0) {
      TestMediaType wider = SmallPictureType(kFrame25, c.downstreamWidth);
      ASSERT_EQ(OutputPin()->QueryAccept(wider.get()), S_OK);
      allocator_->AttachToNextBuffer(*wider.get());
    }
    Start();
    for (int64_t n : {0, 1, 4}) EXPECT_EQ(ReceiveFrame(n, TRUE), S_OK);
    // The passed-through samples are the input's own, of 128 bytes.
    EXPECT_EQ(sink_->ActualLengths(),
              (std::vector<LONG>{128, 128, c.repeatLength, c.repeatLength, 128}));
  }
}

}  // namespace
