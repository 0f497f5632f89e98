// The filter between the harness's scripted source and recording sink, for the stress and
// fault cases. Every case ends stopped with no sample of either connection held, and with
// the base classes' count of live objects (filter, pins, allocators, queues, samples'
// owners) back where it was before the filter was made.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/filter_graph_fixture.h"

// 8 × 4 RGB32 pictures, bottom-up, at this frame duration.
inline TestMediaType SmallPictureType(REFERENCE_TIME rtFrame, int32_t width = 8) {
  TestMediaType mt = VideoType(MEDIASUBTYPE_RGB32, width, 4, 32);
  mt.FrameTime(rtFrame);
  return mt;
}

class StressTest : public FilterGraphTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Connected with a small picture type at 25 frames per second, and running.
  void Start();
  // Frames nFirst .. nFirst + nCount - 1 of a 25 frames-per-second stream.
  void PushFrames(int64_t nFirst, int nCount);

  LONG nObjectsAtStart_ = 0;
};
