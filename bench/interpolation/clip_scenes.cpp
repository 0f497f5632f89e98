#include "bench/interpolation/clip_scenes.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <stdexcept>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Catmull-Rom weights of the four samples around a position with fraction t.
void CubicWeights(double t, double w[4]) {
  const double t2 = t * t;
  const double t3 = t2 * t;
  w[0] = 0.5 * (-t3 + 2 * t2 - t);
  w[1] = 0.5 * (3 * t3 - 5 * t2 + 2);
  w[2] = 0.5 * (-3 * t3 + 4 * t2 + t);
  w[3] = 0.5 * (t3 - t2);
}

// Plane p of the photo at (x, y), bicubic, edges repeated.
double Sample(const Photo& photo, int p, double x, double y) {
  const int ix = static_cast<int>(std::floor(x));
  const int iy = static_cast<int>(std::floor(y));
  double wx[4];
  double wy[4];
  CubicWeights(x - ix, wx);
  CubicWeights(y - iy, wy);
  const std::vector<uint8_t>& plane = photo.planes[p];
  double sum = 0;
  for (int j = 0; j < 4; ++j) {
    const int row = std::clamp(iy - 1 + j, 0, photo.height - 1) * photo.width;
    double line = 0;
    for (int i = 0; i < 4; ++i)
      line += wx[i] * plane[row + std::clamp(ix - 1 + i, 0, photo.width - 1)];
    sum += wy[j] * line;
  }
  return sum;
}

// What a clip shows at one place of one frame: the photograph and the position in it, or
// nothing (the layer below shows).
struct Look {
  const Photo* photo = nullptr;
  double x = 0;
  double y = 0;
};

// Layers of a frame, topmost first; each maps a picture position to a look.
using Layer = std::function<Look(double x, double y)>;

// A view of the photo whose picture position (x, y) shows photo position
// (left + x / zoom, top + y / zoom).
Layer View(const Photo& photo, double left, double top, double zoom = 1) {
  return [&photo, left, top, zoom](double x, double y) {
    return Look{&photo, left + x / zoom, top + y / zoom};
  };
}

// A rectangle of the photo (from (sx, sy), w × h) standing at (px, py) in the picture.
Layer Patch(const Photo& photo, double sx, double sy, double w, double h, double px, double py) {
  return [&photo, sx, sy, w, h, px, py](double x, double y) {
    const double u = x - px;
    const double v = y - py;
    if (u < 0 || v < 0 || u >= w || v >= h) return Look{};
    return Look{&photo, sx + u, sy + v};
  };
}

std::vector<Layer> LayersOf(const std::string& name, int n, const std::vector<Photo>& photos,
                            int width, int height) {
  const Photo& first = photos[0];
  const Photo& second = photos[1];
  const Photo& third = photos[2];
  if (name == "pan") {
    // A slow pan a fraction of a sample a frame along both axes.
    return {View(first, 20 + 0.37 * n, 30 + 0.23 * n)};
  }
  if (name == "zoom") {
    // A zoom in by 30 % over two seconds about a point off the centre.
    const double zoom = 1 + 0.3 * n / 120.0;
    const double cx = second.width * 0.45;
    const double cy = second.height * 0.4;
    return {View(second, cx - width / 2.0 / zoom, cy - height / 2.0 / zoom, zoom)};
  }
  if (name == "objects") {
    // Three patches crossing one another and a background panning the other way.
    return {Patch(second, 150, 100, 96, 96, 40 + 4.5 * n, 60 + 0.8 * n),
            Patch(third, 200, 120, 128, 80, 380 - 3.5 * n, 150 - 0.5 * n),
            Patch(second, 300, 260, 80, 112, 250 + 2 * std::sin(n / 9.0) * 20, 20 + 1.5 * n),
            View(first, 120 - 0.6 * n, 90 + 0.25 * n)};
  }
  if (name == "fast-pan") {
    // A swinging pan, up to 12 samples a frame across and 4 down.
    return {View(first, 110 + 110 * std::sin(2 * kPi * n / 58.0),
                 100 + 60 * std::sin(2 * kPi * n / 90.0))};
  }
  if (name == "scene-cut") {
    // Three pans, cut between frames 39 and 40 and between 80 and 81: one cut falls on a kept
    // frame, the other on a made one.
    if (n < 40) return {View(first, 40 + 0.8 * n, 60)};
    if (n < 81) return {View(second, 30, 20 + 0.6 * n)};
    return {View(third, 10 + 0.5 * n, 40)};
  }
  throw std::invalid_argument("unknown clip " + name);
}

}  // namespace

Photo ReadPhoto(const std::string& path, int width, int height) {
  std::ifstream in(path, std::ios::binary);
  Photo photo;
  photo.width = width;
  photo.height = height;
  for (auto& plane : photo.planes) {
    plane.resize(static_cast<size_t>(width) * height);
    in.read(reinterpret_cast<char*>(plane.data()), static_cast<std::streamsize>(plane.size()));
  }
  if (!in) throw std::runtime_error("cannot read " + path);
  return photo;
}

uint8_t* Picture420::Plane(int p) {
  return const_cast<uint8_t*>(static_cast<const Picture420*>(this)->Plane(p));
}

const uint8_t* Picture420::Plane(int p) const {
  const size_t luma = static_cast<size_t>(width) * height;
  const size_t chroma = static_cast<size_t>(Width(1)) * Height(1);
  return bytes.data() + (p == 0 ? 0 : p == 1 ? luma : luma + chroma);
}

Picture420 MakePicture420(int width, int height) {
  Picture420 picture;
  picture.width = width;
  picture.height = height;
  picture.bytes.resize(static_cast<size_t>(width) * height +
                       2 * static_cast<size_t>(picture.Width(1)) * picture.Height(1));
  return picture;
}

const std::vector<std::string>& ClipNames() {
  static const std::vector<std::string> names = {"pan", "zoom", "objects", "fast-pan", "scene-cut"};
  return names;
}

void RenderClipFrame(const std::string& name, int n, const std::vector<Photo>& photos,
                     Picture420& out) {
  const std::vector<Layer> layers = LayersOf(name, n, photos, kClipWidth, kClipHeight);
  const double scale = static_cast<double>(kClipWidth) / out.width;
  auto look = [&layers, scale](double x, double y) {
    for (const Layer& layer : layers) {
      const Look l = layer(x * scale, y * scale);
      if (l.photo != nullptr) return l;
    }
    return Look{};
  };
  auto clamp8 = [](double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const Look l = look(x, y);
      out.Plane(0)[y * out.width + x] = clamp8(Sample(*l.photo, 0, l.x, l.y));
    }
  }
  // Chroma sited between its four luma samples: the mean of the four looks.
  for (int p = 1; p < 3; ++p) {
    for (int y = 0; y < out.Height(p); ++y) {
      for (int x = 0; x < out.Width(p); ++x) {
        double sum = 0;
        for (int k = 0; k < 4; ++k) {
          const Look l = look(2 * x + (k & 1), 2 * y + (k >> 1));
          sum += Sample(*l.photo, p, l.x, l.y);
        }
        out.Plane(p)[y * out.Width(p) + x] = clamp8(sum / 4);
      }
    }
  }
}
