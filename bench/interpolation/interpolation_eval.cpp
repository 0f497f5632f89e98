// The evaluation's command (driven by evaluate.py):
//   render DIR WIDTH HEIGHT FRAMES CLIP|all PHOTO:WxH...
//                                                 the clip (or every clip) as DIR/NAME.60.yuv
//                                                 (the truth, 60 frames a second) and
//                                                 DIR/NAME.30.yuv (every other frame), raw I420
//   convert blend|motion IN OUT WIDTH HEIGHT [THREADS]
//                                                 30 to 60 frames a second: each kept frame, then
//                                                 the one made half way to the next (the last
//                                                 frame is repeated); prints the engine's seconds
//   speed CLIP WIDTH HEIGHT PAIRS THREADS PHOTO:WxH...
//                                                 output frames a second of motion 30 to 60 on
//                                                 the clip at that size, in memory
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/interpolation/clip_scenes.h"
#include "engine/interpolation/frame_interpolator.h"

namespace {

using Clock = std::chrono::steady_clock;

// Splits at the last colon and the last x, so the path may hold either itself: a/box:1.yuv:640x480
// gives the path a/box:1.yuv, width 640 and height 480. An x found only in the path lies before
// the colon and is refused.
Photo ParsePhoto(const std::string& arg) {
  const size_t colon = arg.rfind(':');
  const size_t times = arg.rfind('x');
  if (colon == std::string::npos || times == std::string::npos || times < colon) {
    throw std::invalid_argument("photo argument is PATH:WIDTHxHEIGHT: " + arg);
  }
  return ReadPhoto(arg.substr(0, colon), std::stoi(arg.substr(colon + 1, times - colon - 1)),
                   std::stoi(arg.substr(times + 1)));
}

// Argument order matters, because the clips pick their photographs by place in this vector. Render
// and Speed check argc first, so at least three are read.
std::vector<Photo> PhotosFrom(int argc, char** argv, int first) {
  std::vector<Photo> photos;
  for (int i = first; i < argc; ++i) photos.push_back(ParsePhoto(argv[i]));
  return photos;
}

// Picture420 stores its planes without padding, so each pitch is the plane's own width. Chroma
// rounds up: a width of 511 gives pitches 511, 256 and 256.
PictureLayout LayoutOf(const Picture420& p) {
  PictureLayout layout;
  layout.format = PixelFormat::kI420;
  layout.width = p.width;
  layout.height = p.height;
  for (int i = 0; i < 3; ++i) layout.pitch[i] = p.Width(i);
  return layout;
}

// Borrows pointers into p.bytes, so p must outlive the view and its vector must not be resized
// while the view is in use. TargetOf borrows in the same way.
PictureView ViewOf(const Picture420& p) {
  PictureView view;
  for (int i = 0; i < 3; ++i) view.plane[i] = p.Plane(i);
  return view;
}

PictureTarget TargetOf(Picture420& p) {
  PictureTarget target;
  for (int i = 0; i < 3; ++i) target.plane[i] = p.Plane(i);
  return target;
}

void Write(std::ofstream& out, const Picture420& p) {
  out.write(reinterpret_cast<const char*>(p.bytes.data()),
            static_cast<std::streamsize>(p.bytes.size()));
}

int Render(int argc, char** argv) {
  // The program name, the command, five settings and three photographs make ten.
  if (argc < 10)
    throw std::invalid_argument(
        "render DIR WIDTH HEIGHT FRAMES CLIP|all PHOTO:WxH PHOTO:WxH PHOTO:WxH");
  const std::string dir = argv[2];
  const int width = std::stoi(argv[3]);
  const int height = std::stoi(argv[4]);
  const int frames = std::stoi(argv[5]);
  const std::string clip = argv[6];
  const std::vector<Photo> photos = PhotosFrom(argc, argv, 7);
  for (const std::string& name : ClipNames()) {
    if (clip != "all" && clip != name) continue;
    std::ofstream truth(dir + "/" + name + ".60.yuv", std::ios::binary);
    std::ofstream kept(dir + "/" + name + ".30.yuv", std::ios::binary);
    Picture420 picture = MakePicture420(width, height);
    for (int n = 0; n < frames; ++n) {
      RenderClipFrame(name, n, photos, picture);
      Write(truth, picture);
      // Frames 0, 2, 4 and so on are kept, so kept frame k equals truth frame 2k and the odd ones
      // are what Convert has to make. Five frames give five in the .60 file and three in the .30
      // file.
      if (n % 2 == 0) Write(kept, picture);
    }
    // A stream that failed to open or write stays failed, so it is enough to check once after the
    // loop.
    if (!truth || !kept) throw std::runtime_error("cannot write the clips into " + dir);
  }
  return 0;
}

// Holds two input frames and moves along by swapping them. Input A, B comes out as A, the picture
// made between, B, B: twice as many frames as were read, so frame n of the output stands for frame
// n of the truth.
int Convert(int argc, char** argv) {
  if (argc < 7) throw std::invalid_argument("convert blend|motion IN OUT WIDTH HEIGHT [THREADS]");
  const std::string mode = argv[2];
  // Any word but motion maps to blend here; the check that follows turns away words that are
  // neither.
  const InterpolationMode interpolation =
      mode == "motion" ? InterpolationMode::kMotion : InterpolationMode::kBlend;
  if (mode != "motion" && mode != "blend") throw std::invalid_argument("mode is blend or motion");
  std::ifstream in(argv[3], std::ios::binary);
  std::ofstream out(argv[4], std::ios::binary);
  const int width = std::stoi(argv[5]);
  const int height = std::stoi(argv[6]);
  const int threads = argc > 7 ? std::stoi(argv[7]) : 0;
  FrameInterpolator interpolator(InterpolatorOptions{threads, SimdLevel::kAvx2});
  Picture420 earlier = MakePicture420(width, height);
  Picture420 later = MakePicture420(width, height);
  Picture420 made = MakePicture420(width, height);
  auto read = [&in](Picture420& p) {
    return static_cast<bool>(in.read(reinterpret_cast<char*>(p.bytes.data()),
                                     static_cast<std::streamsize>(p.bytes.size())));
  };
  if (!read(earlier)) throw std::runtime_error("no frame in the input");
  Clock::duration engine{};
  for (;;) {
    Write(out, earlier);
    // A short read may leave part of a frame in later, so the loop ends before it is used, and the
    // last whole frame, still in earlier, is repeated below.
    if (!read(later)) break;
    // Only SetPair and Render are timed; reading and writing files stay outside the sum.
    const Clock::time_point start = Clock::now();
    interpolator.SetPair(LayoutOf(earlier), ViewOf(earlier), ViewOf(later), interpolation);
    interpolator.Render(kPhaseOne / 2, TargetOf(made));
    engine += Clock::now() - start;
    Write(out, made);
    // Exchanges the vectors' buffers without copying pixels; the older frame's buffer takes the
    // next read.
    std::swap(earlier, later);
  }
  Write(out, earlier);
  if (!out) throw std::runtime_error("cannot write the output");
  std::printf("%.6f\n", std::chrono::duration<double>(engine).count());
  return 0;
}

int Speed(int argc, char** argv) {
  if (argc < 10)
    throw std::invalid_argument(
        "speed CLIP WIDTH HEIGHT PAIRS THREADS PHOTO:WxH PHOTO:WxH PHOTO:WxH");
  const std::string clip = argv[2];
  const int width = std::stoi(argv[3]);
  const int height = std::stoi(argv[4]);
  const int pairs = std::stoi(argv[5]);
  const int threads = std::stoi(argv[6]);
  const std::vector<Photo> photos = PhotosFrom(argc, argv, 7);
  std::vector<Picture420> frames;
  // Steps of 2 pick the 30 a second frames, and the end is included because pairs share their
  // frames: 3 pairs need n = 0, 2, 4 and 6. Rendering them all here keeps scene drawing out of the
  // measured time.
  for (int n = 0; n <= 2 * pairs; n += 2) {
    frames.push_back(MakePicture420(width, height));
    RenderClipFrame(clip, n, photos, frames.back());
  }
  FrameInterpolator interpolator(InterpolatorOptions{threads, SimdLevel::kAvx2});
  Picture420 out = MakePicture420(width, height);
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < pairs; ++i) {
    // A kept frame is copied out as the filter copies it, then the made one follows.
    out.bytes = frames[static_cast<size_t>(i)].bytes;
    interpolator.SetPair(LayoutOf(frames[0]), ViewOf(frames[static_cast<size_t>(i)]),
                         ViewOf(frames[static_cast<size_t>(i) + 1]), InterpolationMode::kMotion);
    interpolator.Render(kPhaseOne / 2, TargetOf(out));
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // Each pair yields two pictures, one copied and one made, so 100 pairs in 4 seconds print
  // 50.000.
  std::printf("%.3f\n", 2 * pairs / seconds);
  return 0;
}

}  // namespace

// Returns 2 for a missing or unknown command and 1 for an exception. Both messages go to stderr,
// which leaves stdout to the figures from Convert and Speed.
int main(int argc, char** argv) {
  try {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "render") return Render(argc, argv);
    if (command == "convert") return Convert(argc, argv);
    if (command == "speed") return Speed(argc, argv);
    std::fprintf(stderr, "usage: interpolation_eval render|convert|speed ...\n");
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "interpolation_eval: %s\n", e.what());
    return 1;
  }
}
