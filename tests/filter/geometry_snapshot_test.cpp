// The geometry record that frame copies read, while another thread changes it.
#include <atomic>
#include <chrono>
#include <future>

#include "tests/filter/filter_fixture.h"

namespace {

using GeometrySnapshotTest = FilterFixture;

// A copy takes one snapshot of the output geometry while QueryAccept changes it on
// another thread: it sees the old record or the new one, never a mix.
TEST_F(GeometrySnapshotTest, GeometrySnapshotsAreNeverTorn) {
  TestMediaType narrowBottomUp = VideoType(MEDIASUBTYPE_RGB32, 640, 480, 32);
  TestMediaType wideTopDown = VideoType(MEDIASUBTYPE_RGB32, 1024, -480, 32);
  ASSERT_EQ(ConnectInput(narrowBottomUp), S_OK);
  ASSERT_EQ(ConnectOutput(narrowBottomUp), S_OK);
  std::atomic<bool> stop{false};
  auto writer = std::async(std::launch::async, [&] {
    for (int i = 0; i < 20000 && !stop; i++) {
      OutputPin()->QueryAccept((i % 2 ? wideTopDown : narrowBottomUp).get());
    }
  });
  int torn = 0;
  for (int i = 0; i < 20000; i++) {
    const FrameGeometry g = Output().Geometry();
    const bool oldRecord = g.stride == 2560 && g.bottomUp == 1;
    const bool newRecord = g.stride == 4096 && g.bottomUp == 0;
    if (!oldRecord && !newRecord) torn++;
  }
  stop = true;
  ASSERT_EQ(writer.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_EQ(torn, 0);
}

}  // namespace
