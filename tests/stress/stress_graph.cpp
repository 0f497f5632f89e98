/*
 * Gives each test a new filter inside a graph harness, feeds it 25 frames-per-second samples, and
 * checks at the end that no buffer or object is left. Some tests call TearDown and SetUp again
 * between cases, so the pair must work repeatedly.
 */
#include "tests/stress/stress_graph.h"

void StressTest::SetUp() {
  // Taken before the filter exists, so TearDown can expect exactly this count again.
  nObjectsAtStart_ = CBaseObject::ObjectsActive();
  FilterFixture::SetUp();
  ASSERT_NE(filter_, nullptr);
  ASSERT_EQ(filter_->NonDelegatingQueryInterface(IID_IZMFramerateConverter5,
                                                 reinterpret_cast<void**>(&settings_)),
            S_OK);
  ASSERT_EQ(
      filter_->NonDelegatingQueryInterface(IID_IZMFillFrame, reinterpret_cast<void**>(&fill_)),
      S_OK);
  harness_ = std::make_unique<GraphHarness>(static_cast<IBaseFilter*>(filter_));
  harness_->SetSourceBuffers(4);
  harness_->SetSinkBufferCount(4);
}

void StressTest::TearDown() {
  // Null if SetUp failed before making the harness.
  if (harness_ != nullptr) ExpectNothingHeld();
  harness_.reset();
  if (fill_ != nullptr) fill_->Release();
  if (settings_ != nullptr) settings_->Release();
  FilterFixture::TearDown();
  filter_ = nullptr;
  EXPECT_EQ(CBaseObject::ObjectsActive(), nObjectsAtStart_) << "objects outlived the filter";
}

void StressTest::Start() {
  TestMediaType type = SmallPictureType(kFrame25);
  ASSERT_EQ(harness_->Connect(*type.get()), S_OK);
  ASSERT_EQ(harness_->Run(), S_OK);
}

void StressTest::PushFrames(int64_t nFirst, int nCount) {
  for (int64_t n = nFirst; n < nFirst + nCount; ++n) {
    // In 100 ns units: frame 3 runs from 1200000 to 1600000.
    harness_->PushSample(HarnessInput::Timed(n * kFrame25, (n + 1) * kFrame25));
  }
}

void StressTest::ExpectNothingHeld() {
  EXPECT_EQ(harness_->Stop(), S_OK);
  // After Stop the filter may still keep its previous input sample; a new segment releases it.
  harness_->PushNewSegment(0, MAX_TIME);
  ASSERT_TRUE(harness_->WaitStreamingIdle()) << "the streaming thread did not finish";
  EXPECT_LE(harness_->InputBuffersInUse(), 0) << "input samples still held";
  EXPECT_LE(harness_->OutputBuffersInUse(), 0) << "output samples still held";
}
