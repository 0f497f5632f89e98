// Made pictures: blend and motion against pictures whose truth is known.
#include "engine/interpolation/frame_interpolator.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "tests/engine/interpolation/test_pictures.h"
#include "tests/engine/interpolation/interpolator_inspector.h"

namespace {

const PixelFormat kAllFormats[] = {PixelFormat::kRgb32, PixelFormat::kYuy2, PixelFormat::kUyvy,
                                   PixelFormat::kY210,  PixelFormat::kP010, PixelFormat::kNv12,
                                   PixelFormat::kI420,  PixelFormat::kYv12};

// Renders the picture at `phase` between the two into `out`.
void Make(FrameInterpolator& interpolator, const TestPicture& earlier, const TestPicture& later,
          InterpolationMode mode, int phase, TestPicture& out) {
  ASSERT_TRUE(interpolator.SetPair(earlier.layout, earlier.View(), later.View(), mode));
  interpolator.Render(phase, out.Target());
}

// Worst PSNR over the components.
double WorstPsnr(const TestPicture& a, const TestPicture& b, int margin = 0) {
  double worst = 99;
  for (int c = 0; c < a.components.count; ++c) worst = std::min(worst, Psnr(a, b, c, margin));
  return worst;
}

// The scene as seen at a time between 0 and 1.
using Movie = std::function<SceneFunction(double time)>;

struct MiddleScores {
  double motion, blend;
};

// PSNR (luma, `margin` samples in from the edges) of the motion and the blend pictures made half
// way between the movie's pictures at 0 and 1, against its picture at 0.5.
MiddleScores ScoreMiddle(PixelFormat format, int width, int height, const Movie& movie,
                         int margin) {
  TestPicture earlier(format, width, height);
  TestPicture later(format, width, height);
  TestPicture truth(format, width, height);
  TestPicture motion(format, width, height);
  TestPicture blend(format, width, height);
  earlier.Paint(movie(0));
  later.Paint(movie(1));
  truth.Paint(movie(0.5));
  FrameInterpolator interpolator;
  Make(interpolator, earlier, later, InterpolationMode::kMotion, 128, motion);
  Make(interpolator, earlier, later, InterpolationMode::kBlend, 128, blend);
  return MiddleScores{Psnr(motion, truth, 0, margin), Psnr(blend, truth, 0, margin)};
}

int MaxValueOf(PixelFormat format) {
  return ComponentsOf(PictureLayout{format, 2, 2, {}}).wide ? 1023 : 255;
}

TEST(Interpolation, AStillPictureComesOutUnchangedInEveryFormatAndMode) {
  for (PixelFormat format : kAllFormats) {
    TestPicture still(format, 70, 45);  // sizes off the block grid and odd for 4:2:0
    still.Paint(GrainScene(3, MaxValueOf(format)));
    FrameInterpolator interpolator;
    for (InterpolationMode mode : {InterpolationMode::kBlend, InterpolationMode::kMotion}) {
      for (int phase : {1, 64, 128, 201, 255}) {
        TestPicture out(format, 70, 45);
        Make(interpolator, still, still, mode, phase, out);
        EXPECT_EQ(out.planes[0], still.planes[0]) << static_cast<int>(format) << " " << phase;
        EXPECT_EQ(out.planes[1], still.planes[1]);
        EXPECT_EQ(out.planes[2], still.planes[2]);
      }
    }
  }
}

TEST(Interpolation, EndPhasesAreTheInputs) {
  TestPicture earlier(PixelFormat::kYuy2, 64, 48);
  TestPicture later(PixelFormat::kYuy2, 64, 48);
  earlier.Paint(GrainScene(1));
  later.Paint(GrainScene(1), 6, 2);
  FrameInterpolator interpolator;
  TestPicture out(PixelFormat::kYuy2, 64, 48);
  for (InterpolationMode mode : {InterpolationMode::kBlend, InterpolationMode::kMotion}) {
    Make(interpolator, earlier, later, mode, 0, out);
    EXPECT_EQ(out.planes[0], earlier.planes[0]);
    Make(interpolator, earlier, later, mode, 256, out);
    EXPECT_EQ(out.planes[0], later.planes[0]);
  }
}

TEST(Interpolation, WholeSampleTranslationIsRebuiltExactlyInEveryFormat) {
  // Displacements whose halves land on whole chroma samples of every subsampling.
  struct Shift {
    int dx, dy;
  };
  const Shift shifts[] = {{8, 4}, {-16, 8}, {0, -12}, {36, 20}};
  for (PixelFormat format : kAllFormats) {
    for (const Shift& s : shifts) {
      TestPicture earlier(format, 192, 128);
      TestPicture later(format, 192, 128);
      TestPicture truth(format, 192, 128);
      TestPicture out(format, 192, 128);
      const SceneFunction scene = GrainScene(11, MaxValueOf(format));
      earlier.Paint(scene);
      later.Paint(scene, s.dx, s.dy);
      truth.Paint(scene, s.dx / 2.0, s.dy / 2.0);
      FrameInterpolator interpolator(InterpolatorOptions{3, SimdLevel::kAvx2});
      Make(interpolator, earlier, later, InterpolationMode::kMotion, 128, out);
      // Inside the picture every sample is exact; at the edges, content that enters or leaves
      // comes from the side that shows it.
      EXPECT_EQ(WorstPsnr(out, truth, std::max(std::abs(s.dx), std::abs(s.dy)) + 8), 99)
          << static_cast<int>(format) << " " << s.dx << "," << s.dy;
    }
  }
}

TEST(Interpolation, FractionalTranslationIsRebuiltClosely) {
  // Near the truth at every shift; far ahead of the blend once the shift is more than the
  // blend's own smoothing hides.
  struct Shift {
    double dx, dy, aheadOfBlend;
  };
  const Shift shifts[] = {{0.5, 0, 0},   {0, 1.5, 0},  {1.25, -0.75, 0},
                          {3.5, 2.5, 6}, {-5, 0.5, 6}, {7.75, -6.25, 6}};
  const SceneFunction scene = SmoothScene(6, 1023);
  for (const Shift& s : shifts) {
    const Movie pan = [&](double t) {
      return [&, t](int c, double x, double y) { return scene(c, x - s.dx * t, y - s.dy * t); };
    };
    const MiddleScores scores = ScoreMiddle(PixelFormat::kP010, 160, 96, pan, 8);
    EXPECT_GE(scores.motion, 44) << s.dx << "," << s.dy;
    if (s.aheadOfBlend > 0) {
      EXPECT_GE(scores.motion, scores.blend + s.aheadOfBlend) << s.dx << "," << s.dy;
    }
  }
}

TEST(Interpolation, ASceneCutGivesTheNearerPictureInBothModes) {
  // Three pictures: one shot moving, then the pair under test. The rule: a phase up to one half
  // shows the earlier picture, past it the later one, whole.
  const SceneFunction shot = SmoothScene(8);
  const SceneFunction other = SmoothScene(9);
  struct Sequence {
    const char* name;
    SceneFunction before, earlier, later;
  };
  const Sequence cuts[] = {
      {"unrelated shots", Moved(GrainScene(1), -4, 0), GrainScene(1), other},
      {"one place seen closer and aside", Moved(shot, -1.5, 0), shot, Moved(shot, 37, 23, 1.4)},
      {"inside a fade", Faded(Moved(shot, -2, 1), 0.55), Faded(shot, 0.45), Faded(other, 0.45)},
  };
  for (const Sequence& cut : cuts) {
    for (InterpolationMode mode : {InterpolationMode::kBlend, InterpolationMode::kMotion}) {
      TestPicture before(PixelFormat::kI420, 160, 96);
      TestPicture earlier(PixelFormat::kI420, 160, 96);
      TestPicture later(PixelFormat::kI420, 160, 96);
      before.Paint(cut.before);
      earlier.Paint(cut.earlier);
      later.Paint(cut.later);
      FrameInterpolator interpolator;
      TestPicture out(PixelFormat::kI420, 160, 96);
      Make(interpolator, before, earlier, mode, 128, out);
      EXPECT_FALSE(InterpolatorInspector(interpolator).IsSceneCut()) << cut.name;
      const std::pair<int, bool> phases[] = {{1, true}, {128, true}, {129, false}, {230, false}};
      for (const auto& [phase, earlierNearer] : phases) {
        Make(interpolator, earlier, later, mode, phase, out);
        EXPECT_TRUE(InterpolatorInspector(interpolator).IsSceneCut()) << cut.name;
        const TestPicture& nearer = earlierNearer ? earlier : later;
        EXPECT_EQ(out.planes[0], nearer.planes[0]) << cut.name << " " << phase;
        EXPECT_EQ(out.planes[1], nearer.planes[1]) << cut.name << " " << phase;
      }
    }
  }
}

TEST(Interpolation, FadesAndBrightnessChangesAreNoCutsAndMotionSeesThroughThem) {
  // A pan whose brightness changes between the two pictures: no cut, and the motion picture
  // half way is near the truth (the pan at the mean brightness), far above the blend.
  const SceneFunction scene = GrainScene(12);
  struct Change {
    const char* name;
    double from, to;
  };
  const Change changes[] = {
      {"fading out", 1.0, 0.8}, {"fading in from dark", 0.3, 0.45}, {"brighter", 0.85, 1.0}};
  for (const Change& change : changes) {
    const Movie movie = [&](double t) {
      return Faded(Moved(scene, 8 * t, -4 * t), change.from + (change.to - change.from) * t);
    };
    for (InterpolationMode mode : {InterpolationMode::kBlend, InterpolationMode::kMotion}) {
      TestPicture earlier(PixelFormat::kNv12, 160, 96);
      TestPicture later(PixelFormat::kNv12, 160, 96);
      earlier.Paint(movie(0));
      later.Paint(movie(1));
      FrameInterpolator interpolator;
      TestPicture out(PixelFormat::kNv12, 160, 96);
      Make(interpolator, earlier, later, mode, 128, out);
      EXPECT_FALSE(InterpolatorInspector(interpolator).IsSceneCut()) << change.name;
    }
    const MiddleScores scores = ScoreMiddle(PixelFormat::kNv12, 160, 96, movie, 16);
    EXPECT_GE(scores.motion, 40) << change.name;
    EXPECT_GE(scores.motion, scores.blend + 10) << change.name;
  }
}

TEST(Interpolation, PanAtTheFrameEdgeTakesEnteringContentFromTheSideThatShowsIt) {
  // The whole picture is compared, edges included: what enters at one edge is only in the later
  // picture, what leaves at the other only in the earlier one. (A diagonal pan leaves corners
  // that neither shows.)
  struct Pan {
    int dx, dy;
  };
  const Pan pans[] = {{16, 0}, {-16, 0}, {0, 24}, {0, -12}, {40, 0}};
  for (const Pan& pan : pans) {
    TestPicture earlier(PixelFormat::kYuy2, 200, 120);
    TestPicture later(PixelFormat::kYuy2, 200, 120);
    TestPicture truth(PixelFormat::kYuy2, 200, 120);
    TestPicture motion(PixelFormat::kYuy2, 200, 120);
    const SceneFunction scene = GrainScene(5);
    earlier.Paint(scene);
    later.Paint(scene, pan.dx, pan.dy);
    truth.Paint(scene, pan.dx / 2.0, pan.dy / 2.0);
    FrameInterpolator interpolator;
    Make(interpolator, earlier, later, InterpolationMode::kMotion, 128, motion);
    EXPECT_EQ(Psnr(motion, truth, 0), 99) << pan.dx << "," << pan.dy;
  }
}

TEST(Interpolation, MovingObjectOverMovingBackgroundTakesEachSideWhereItIsVisible) {
  struct Motion {
    int object, background;
  };
  const Motion motions[] = {{24, -4}, {-20, 4}, {16, -8}, {-12, 20}};
  for (const Motion& m : motions) {
    const Movie movie = [&](double t) { return Occlusion(t, m.object, m.background); };
    const MiddleScores scores = ScoreMiddle(PixelFormat::kI420, 192, 112, movie, 16);
    EXPECT_GE(scores.motion, 28) << m.object << " " << m.background;
    EXPECT_GE(scores.motion, scores.blend + 10) << m.object << " " << m.background;
  }
}

TEST(Interpolation, DetailNoVectorExplainsFadesToTheBlendNotToAPatchworkOfSides) {
  // A pan with a patch of fresh grain in each picture (nothing there matches anything): inside
  // the patch the motion picture stays near the blend instead of taking one picture or the
  // other block by block.
  const SceneFunction smooth = SmoothScene(3);
  auto movie = [&](double t) -> SceneFunction {
    const SceneFunction grain = GrainScene(100 + static_cast<uint32_t>(t * 10));
    return [=](int c, double x, double y) {
      if (x >= 48 && x < 112 && y >= 32 && y < 80) return grain(c, x, y);
      return smooth(c, x - 6 * t, y - 2 * t);
    };
  };
  TestPicture earlier(PixelFormat::kI420, 160, 112);
  TestPicture later(PixelFormat::kI420, 160, 112);
  earlier.Paint(movie(0));
  later.Paint(movie(1));
  FrameInterpolator interpolator;
  TestPicture motion(PixelFormat::kI420, 160, 112);
  TestPicture blend(PixelFormat::kI420, 160, 112);
  Make(interpolator, earlier, later, InterpolationMode::kMotion, 128, motion);
  Make(interpolator, earlier, later, InterpolationMode::kBlend, 128, blend);
  double difference = 0;
  int samples = 0;
  for (int y = 40; y < 72; ++y) {
    for (int x = 56; x < 104; ++x, ++samples)
      difference += std::abs(motion.Get(0, x, y) - blend.Get(0, x, y));
  }
  // A patchwork of the two pictures differs from the blend by about 11 levels on average here.
  EXPECT_LE(difference / samples, 6.0);
}

TEST(Interpolation, RefusesWhatItCannotInterpolate) {
  TestPicture picture(PixelFormat::kNv12, 32, 32);
  FrameInterpolator interpolator;
  EXPECT_FALSE(interpolator.SetPair(picture.layout, picture.View(), picture.View(),
                                    InterpolationMode::kNone));
  PictureLayout narrow = picture.layout;
  narrow.pitch[1] = 31;  // shorter than a chroma line
  PictureLayout empty = picture.layout;
  empty.height = 0;
  PictureLayout huge = picture.layout;
  huge.width = kMaxInterpolationSide + 2;
  huge.pitch[0] = huge.pitch[1] = huge.width + 2;
  for (const PictureLayout& layout : {narrow, empty, huge}) {
    EXPECT_FALSE(
        interpolator.SetPair(layout, picture.View(), picture.View(), InterpolationMode::kMotion));
    EXPECT_FALSE(IsInterpolable(layout));
  }
}

TEST(Interpolation, TinyPicturesOfEveryFormat) {
  std::mt19937 rng(9);
  for (PixelFormat format : kAllFormats) {
    for (auto [w, h] : {std::pair{1, 1}, {2, 3}, {5, 2}, {9, 17}}) {
      TestPicture earlier(format, w, h, 0);
      TestPicture later(format, w, h, 0);
      for (auto* p : {&earlier, &later}) {
        for (auto& plane : p->planes) {
          for (uint8_t& b : plane) b = static_cast<uint8_t>(rng());
        }
      }
      TestPicture out(format, w, h, 0);
      FrameInterpolator interpolator(InterpolatorOptions{2, SimdLevel::kAvx2});
      Make(interpolator, earlier, later, InterpolationMode::kMotion, 100, out);
      Make(interpolator, earlier, later, InterpolationMode::kBlend, 100, out);
    }
  }
}

}  // namespace
