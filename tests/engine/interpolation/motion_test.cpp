// Motion search: the vectors it finds for displacements it can be sure of.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/interpolation/frame_interpolator.h"
#include "tests/engine/interpolation/interpolator_inspector.h"
#include "tests/engine/interpolation/test_pictures.h"

namespace {

// Share of the blocks at least `margin` samples inside the picture whose vector is `expected`.
double ShareWithVector(const MotionField& field, MotionVector expected, int width, int height,
                       int margin) {
  int hits = 0;
  int blocks = 0;
  for (int by = 0; by < field.rows; ++by) {
    for (int bx = 0; bx < field.cols; ++bx) {
      const int x = bx * kBlockSize;
      const int y = by * kBlockSize;
      // A block counts only when all of it lies inside the margin; nearer the edges, the content
      // it should match may have left the picture.
      if (x < margin || y < margin || x + kBlockSize > width - margin ||
          y + kBlockSize > height - margin)
        continue;
      ++blocks;
      if (field.At(bx, by) == expected) ++hits;
    }
  }
  // With no block to count the share is 0, so a margin too wide for the picture fails the callers'
  // checks instead of passing them on nothing.
  return blocks == 0 ? 0 : static_cast<double>(hits) / blocks;
}

// In full-size samples: positive dx moves the content right and positive dy moves it down, as
// TestPicture::Paint displaces it.
struct Shift {
  double dx, dy;
};

struct Measured {
  MotionField forward;
  MotionField backward;
  bool sceneCut = false;
};

// The fields between a scene and the same scene displaced by the shift.
Measured MeasureShift(PixelFormat format, int width, int height, const SceneFunction& scene,
                      Shift s) {
  TestPicture earlier(format, width, height);
  TestPicture later(format, width, height);
  earlier.Paint(scene);
  later.Paint(scene, s.dx, s.dy);
  FrameInterpolator interpolator(InterpolatorOptions{2, SimdLevel::kAvx2});
  EXPECT_TRUE(interpolator.SetPair(earlier.layout, earlier.View(), later.View(),
                                   InterpolationMode::kMotion));
  const InterpolatorInspector inspector(interpolator);
  return Measured{inspector.Forward(), inspector.Backward(), inspector.IsSceneCut()};
}

TEST(MotionSearch, WholeSampleTranslationsAreFoundExactlyInBothDirections) {
  // Small, large (beyond the finest levels' reach) and diagonal displacements.
  const Shift shifts[] = {{8, 4}, {-12, 0}, {0, 16}, {24, -8}, {-3, 5}, {64, 0}, {-40, -28}};
  for (const Shift& s : shifts) {
    const Measured m = MeasureShift(PixelFormat::kI420, 320, 192, GrainScene(7), s);
    // The larger axis plus one block is kept off all four sides; the shift of 64 leaves 320 - 128
    // - 2 × kBlockSize samples of width.
    const int margin = static_cast<int>(std::max(std::abs(s.dx), std::abs(s.dy))) + kBlockSize;
    // Vectors count quarter samples: the shift (-3, 5) is expected as (-12, 20) forward and (12,
    // -20) backward.
    const MotionVector forward{static_cast<int>(s.dx * 4), static_cast<int>(s.dy * 4)};
    EXPECT_EQ(ShareWithVector(m.forward, forward, 320, 192, margin), 1.0) << s.dx << "," << s.dy;
    EXPECT_EQ(ShareWithVector(m.backward, MotionVector{-forward.x, -forward.y}, 320, 192, margin),
              1.0)
        << s.dx << "," << s.dy;
    // Motion alone, even by 64 samples, must not be taken for a scene cut.
    EXPECT_FALSE(m.sceneCut);
  }
}

TEST(MotionSearch, FractionalTranslationsAreFoundToTheQuarterSample) {
  const Shift shifts[] = {{0.25, 0},   {0, 0.5},     {0.75, -0.25},
                          {1.5, 0.75}, {-2.25, 3.5}, {6.75, -1.25}};
  for (const Shift& s : shifts) {
    const Measured m = MeasureShift(PixelFormat::kNv12, 256, 160, SmoothScene(4), s);
    // The shifts are multiples of 0.25, so the cast drops nothing: (-2.25, 3.5) becomes (-9, 14).
    const MotionVector expected{static_cast<int>(s.dx * 4), static_cast<int>(s.dy * 4)};
    // Up to a tenth of the blocks may differ here; the margin of 16 clears the largest shift,
    // 6.75.
    EXPECT_GE(ShareWithVector(m.forward, expected, 256, 160, 16), 0.9) << s.dx << "," << s.dy;
  }
}

}  // namespace
