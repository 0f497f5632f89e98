// The renderer's roads (runs sharing one plan, runs of four plans, sample by sample) give the
// same values, on scenes that send runs down each of them: content entering and leaving at the
// edges, occlusions, and a picture of one block column.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/interpolation/frame_interpolator.h"
#include "tests/engine/interpolation/interpolator_inspector.h"
#include "tests/engine/interpolation/test_pictures.h"

namespace {

struct RoadCase {
  const char* name;
  int width, height;
  SceneFunction earlier, later;
};

// A grain card of 40 × 32 moving by (dx, dy) from (x, y) over a still grain background.
SceneFunction Card(double x, double y) {
  const SceneFunction background = GrainScene(31);
  const SceneFunction card = GrainScene(32);
  return [=](int c, double sx, double sy) {
    if (sx >= x && sx < x + 40 && sy >= y && sy < y + 32) return card(c, sx - x, sy - y);
    return background(c, sx, sy);
  };
}

// Where two pictures differ: the number of bytes and the first one.
std::string Differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  size_t count = 0;
  size_t first = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i] && count++ == 0) first = i;
  }
  if (count == 0) return "";
  return std::to_string(count) + " bytes differ, the first at " + std::to_string(first) + " (" +
         std::to_string(a[first]) + " against " + std::to_string(b[first]) + ")";
}

SceneFunction Shifted(const SceneFunction& scene, double dx, double dy) {
  return [=](int c, double x, double y) { return scene(c, x - dx, y - dy); };
}

TEST(CompensationRoads, EveryRoadGivesTheSameValues) {
  const SceneFunction grain = GrainScene(9);
  const SceneFunction smooth = SmoothScene(5);
  const RoadCase cases[] = {
      {"occlusion", 150, 90, Occlusion(0, 14, -3), Occlusion(1, 14, -3)},
      {"pan entering at every edge", 136, 88, smooth, Shifted(smooth, -9.25, 6.5)},
      {"card leaving at the right edge", 144, 80, Card(110, 20), Card(134, 26)},
      {"card entering at the top left", 128, 96, Card(-30, -20), Card(-6, -4)},
      {"one block column", 8, 40, grain, Shifted(grain, 0.5, 3.25)},
  };
  const PixelFormat formats[] = {PixelFormat::kI420, PixelFormat::kYuy2, PixelFormat::kUyvy,
                                 PixelFormat::kY210, PixelFormat::kP010, PixelFormat::kNv12,
                                 PixelFormat::kYv12, PixelFormat::kRgb32};
  BandPool pool(2);
  for (const RoadCase& rc : cases) {
    for (PixelFormat format : formats) {
      TestPicture earlier(format, rc.width, rc.height);
      TestPicture later(format, rc.width, rc.height);
      earlier.Paint(rc.earlier);
      later.Paint(rc.later);
      FrameInterpolator interpolator(InterpolatorOptions{2, SimdLevel::kAvx2});
      ASSERT_TRUE(interpolator.SetPair(earlier.layout, earlier.View(), later.View(),
                                       InterpolationMode::kMotion));
      for (int phase : {40, 128, 219}) {
        TestPicture fastest(format, rc.width, rc.height);
        interpolator.Render(phase, fastest.Target());
        for (CompensationRoad road : {CompensationRoad::kBlockRun, CompensationRoad::kPerSample}) {
          TestPicture out(format, rc.width, rc.height);
          CompensatePicture(earlier.layout, earlier.View(), later.View(),
                            InterpolatorInspector(interpolator).Plans(), phase, out.Target(), pool,
                            KernelsFor(SimdLevel::kAvx2), road);
          for (int p = 0; p < kMaxPlanes; ++p) {
            EXPECT_EQ(Differences(out.planes[p], fastest.planes[p]), "")
                << rc.name << ", format " << static_cast<int>(format) << ", phase " << phase
                << ", road " << static_cast<int>(road) << ", plane " << p;
          }
        }
      }
    }
  }
}

}  // namespace
