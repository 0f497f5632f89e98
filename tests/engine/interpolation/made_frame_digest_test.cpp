// The made pictures pinned bit for bit: a digest of every picture of a set of short movies
// (formats, blend and motion, several phases) against tests/golden/made_frames.txt, at every
// SIMD level. A change of rounding anywhere in the engine changes a digest; when a change of
// values is intended, the test writes the digests it made to a file it names, to replace the
// golden one with.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/interpolation/frame_interpolator.h"
#include "tests/engine/interpolation/test_pictures.h"

#ifdef _WIN32
#include <process.h>
#define ZM_PROCESS_ID _getpid
#else
#include <unistd.h>
#define ZM_PROCESS_ID getpid
#endif

namespace {

// 64-bit FNV-1a over the picture's lines (the padding after each line left out).
uint64_t DigestOf(const TestPicture& picture) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (int p = 0; p < PlaneCount(picture.layout.format); ++p) {
    const PlaneShape shape = PlaneOf(picture.layout, p);
    for (int y = 0; y < shape.lines; ++y) {
      const uint8_t* line = picture.planes[p].data() + y * picture.layout.pitch[p];
      for (int i = 0; i < shape.lineBytes; ++i) h = (h ^ line[i]) * 0x100000001B3ull;
    }
  }
  return h;
}

// A movie of three pictures: the scene at times 0, 1 and 2.
struct Movie {
  const char* name;
  std::function<SceneFunction(double time)> scene;
};

// A grain card of 36 × 28 moving right by `speed` a picture from x = `from` over a still
// background of smooth blobs: at the right edge it leaves the picture.
SceneFunction Card(int from, int speed, double t, int maxValue) {
  const SceneFunction background = SmoothScene(41, maxValue);
  const SceneFunction card = GrainScene(42, maxValue);
  return [=](int c, double x, double y) {
    const double cx = x - from - speed * t;
    if (cx >= 0 && cx < 36 && y >= 18 && y < 46) return card(c, cx, y);
    return background(c, x, y);
  };
}

std::string HexOf(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

std::map<std::string, std::string> ReadGolden(const std::string& path) {
  std::map<std::string, std::string> golden;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t space = line.rfind(' ');
    golden[line.substr(0, space)] = line.substr(space + 1);
  }
  return golden;
}

TEST(MadeFrameDigests, EveryMadePictureMatchesItsGoldenDigest) {
  const int kWidth = 104;
  const int kHeight = 64;
  const PixelFormat formats[] = {PixelFormat::kI420, PixelFormat::kNv12, PixelFormat::kYuy2,
                                 PixelFormat::kUyvy, PixelFormat::kY210, PixelFormat::kP010,
                                 PixelFormat::kRgb32};
  const std::string goldenPath = std::string(ZM_GOLDEN_DIR) + "/made_frames.txt";
  const std::map<std::string, std::string> golden = ReadGolden(goldenPath);
  std::ostringstream made;
  made << "# name: format, movie, mode, pair, phase; then the FNV-1a 64 digest of the picture\n";
  bool allMatch = true;
  for (PixelFormat format : formats) {
    const int maxValue = ComponentsOf(PictureLayout{format, 2, 2, {}}).wide ? 1023 : 255;
    const Movie movies[] = {
        {"pan", [=](double t) { return Moved(SmoothScene(7, maxValue), 5.25 * t, -2.5 * t); }},
        {"grain-pan", [=](double t) { return Moved(GrainScene(8, maxValue), -11 * t, 3.75 * t); }},
        {"card-leaving", [=](double t) { return Card(52, 23, t, maxValue); }},
        {"fade",
         [=](double t) {
           return Faded(Moved(SmoothScene(9, maxValue), 3 * t, 2.25 * t), 1 - 0.2 * t);
         }},
        {"cut",
         [=](double t) {
           return t < 2 ? Moved(GrainScene(10, maxValue), 4 * t, 0) : SmoothScene(11, maxValue);
         }},
    };
    for (const Movie& movie : movies) {
      TestPicture pictures[3] = {TestPicture(format, kWidth, kHeight),
                                 TestPicture(format, kWidth, kHeight),
                                 TestPicture(format, kWidth, kHeight)};
      for (int i = 0; i < 3; ++i) pictures[i].Paint(movie.scene(i));
      for (InterpolationMode mode : {InterpolationMode::kBlend, InterpolationMode::kMotion}) {
        std::string reference[2][3];
        for (SimdLevel simd : {SimdLevel::kPlain, SimdLevel::kAvx2}) {
          FrameInterpolator interpolator(InterpolatorOptions{3, simd});
          for (int pair = 0; pair < 2; ++pair) {
            ASSERT_TRUE(interpolator.SetPair(pictures[pair].layout, pictures[pair].View(),
                                             pictures[pair + 1].View(), mode));
            const int phases[] = {64, 128, 211};
            for (int n = 0; n < 3; ++n) {
              TestPicture out(format, kWidth, kHeight);
              interpolator.Render(phases[n], out.Target());
              const std::string digest = HexOf(DigestOf(out));
              std::string& first = reference[pair][n];
              if (simd != SimdLevel::kPlain) {
                EXPECT_EQ(digest, first) << "SIMD level " << static_cast<int>(simd);
                continue;
              }
              first = digest;
              const std::string name = InfoOf(format).name + std::string(" ") + movie.name + " " +
                                       (mode == InterpolationMode::kBlend ? "blend" : "motion") +
                                       " " + std::to_string(pair) + " " + std::to_string(phases[n]);
              made << name << " " << digest << "\n";
              const auto it = golden.find(name);
              const bool match = it != golden.end() && it->second == digest;
              EXPECT_TRUE(match) << name << ": made " << digest << ", golden "
                                 << (it == golden.end() ? "none" : it->second);
              allMatch = allMatch && match;
            }
          }
        }
      }
    }
  }
  if (!allMatch) {
    const std::filesystem::path written =
        std::filesystem::temp_directory_path() /
        ("made_frames_" + std::to_string(ZM_PROCESS_ID()) + ".txt");
    std::ofstream(written) << made.str();
    ADD_FAILURE() << "the digests made are in " << written.string() << "; when the change of "
                  << "values is intended, copy it over " << goldenPath;
  }
}

}  // namespace
