/*
 * Wraps the graph fixture in a count of live base-class objects and feeds it back-to-back frames.
 */
#include "tests/stress/stress_graph.h"

void StressTest::SetUp() {
  // Counted before the base SetUp makes the filter, so the filter's own objects stay out.
  nObjectsAtStart_ = CBaseObject::ObjectsActive();
  FilterGraphTest::SetUp();
}

void StressTest::TearDown() {
  FilterGraphTest::TearDown();
  EXPECT_EQ(CBaseObject::ObjectsActive(), nObjectsAtStart_) << "objects outlived the filter";
}

void StressTest::Start() {
  TestMediaType type = SmallPictureType(kFrame25);
  ASSERT_EQ(harness_->Connect(*type.get()), S_OK);
  ASSERT_EQ(harness_->Run(), S_OK);
}

void StressTest::PushFrames(int64_t nFirst, int nCount) {
  for (int64_t n = nFirst; n < nFirst + nCount; ++n) {
    harness_->PushSample(HarnessInput::Timed(n * kFrame25, (n + 1) * kFrame25));
  }
}
