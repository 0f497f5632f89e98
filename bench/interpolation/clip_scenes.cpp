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

// A rectangle of the photo (from (sx, sy), w × h) standing at (px, py) in the picture, showing
// only where shape(u, v) holds (u, v from the rectangle's corner).
Layer Shaped(const Photo& photo, double sx, double sy, double w, double h, double px, double py,
             std::function<bool(double u, double v)> shape) {
  return [&photo, sx, sy, w, h, px, py, shape](double x, double y) {
    const double u = x - px;
    const double v = y - py;
    if (u < 0 || v < 0 || u >= w || v >= h || !shape(u, v)) return Look{};
    return Look{&photo, sx + u, sy + v};
  };
}

// A photograph made here: 256 × 256 of a smooth vertical gradient from `top` to `bottom` luma
// with a gentle ripple, chroma (u, v) throughout.
Photo MadePhoto(int top, int bottom, int u, int v) {
  Photo photo;
  photo.width = 256;
  photo.height = 256;
  for (auto& plane : photo.planes) plane.resize(256 * 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const double ripple = 3 * std::sin(x / 23.0) * std::sin(y / 31.0);
      photo.planes[0][y * 256 + x] =
          static_cast<uint8_t>(std::lround(top + (bottom - top) * y / 255.0 + ripple));
      photo.planes[1][y * 256 + x] = static_cast<uint8_t>(u);
      photo.planes[2][y * 256 + x] = static_cast<uint8_t>(v);
    }
  }
  return photo;
}

const Photo& Sky() {
  static const Photo sky = MadePhoto(200, 150, 150, 112);
  return sky;
}

const Photo& Night() {
  static const Photo night = MadePhoto(24, 34, 130, 126);
  return night;
}

const Photo& Ink() {
  static const Photo ink = MadePhoto(228, 228, 124, 132);
  return ink;
}

uint32_t Hash(uint32_t a, uint32_t b) {
  uint32_t h = a * 0x9E3779B1u ^ b * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

// Credits: lines of names 30 samples apart, each glyph 5 × 7 cells of 2 samples whose lit
// cells draw thin strokes (one sample wide on every other line); words of 3 to 8 glyphs.
bool CreditsInk(double x, double y) {
  const int line = static_cast<int>(std::floor(y / 30));
  const double inLine = y - line * 30;
  if (inLine < 8 || inLine >= 22) return false;
  const bool thin = (line & 1) != 0;
  const int column = static_cast<int>(std::floor(x / 12));
  const uint32_t word = Hash(static_cast<uint32_t>(line), static_cast<uint32_t>(column / 9));
  const int start = static_cast<int>(word % 3);
  const int length = 3 + static_cast<int>((word >> 4) % 6);
  const int at = column % 9;
  if (at < start || at >= start + length || (word >> 12) % 4 == 0) return false;
  const double gx = x - column * 12 - 1;
  const double gy = inLine - 8;
  if (gx < 0 || gx >= 10) return false;
  const int cx = static_cast<int>(gx / 2);
  const int cy = static_cast<int>(gy / 2);
  const uint32_t glyph = Hash(static_cast<uint32_t>(line * 131 + column), 7);
  // Strokes: the glyph's horizontal bars on rows 0, 3 and 6 and vertical bars on columns 0, 2, 4.
  const bool bar = (cy % 3 == 0 && ((glyph >> (cy / 3)) & 1)) ||
                   (cx % 2 == 0 && ((glyph >> (3 + cx / 2 + 3 * (cy / 4))) & 1));
  if (!bar) return false;
  return !thin || (cy % 3 == 0 ? std::fmod(gy, 2) < 1 : std::fmod(gx, 2) < 1);
}

// A position bouncing between 0 and `span` at `speed` a frame from `start`.
double Bounce(double start, double speed, int n, double span) {
  const double t = std::fmod(std::fabs(start + speed * n), 2 * span);
  return t < span ? t : 2 * span - t;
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
  if (name == "cut-similar") {
    // Two framings of one photograph, cut between frames 39 and 40 and back between 80 and 81:
    // the second a little closer and to the side, so much of the picture looks alike.
    if (n < 40) return {View(first, 40 + 0.8 * n, 60)};
    if (n < 81) return {View(first, 70 + 0.8 * n, 78, 1.15)};
    return {View(first, 24 + 0.8 * n, 52)};
  }
  if (name == "fade") {
    // A pan fading to black and back (the brightness is in FadeOf).
    return {View(second, 30 + 0.7 * n, 40 + 0.3 * n)};
  }
  if (name == "fade-cut") {
    // A pan fading out, cut at half brightness to another fading in, between frames 39 and 40.
    if (n < 40) return {View(first, 40 + 0.8 * n, 60)};
    return {View(third, 10 + 0.5 * n, 40)};
  }
  if (name == "fence") {
    // A picket fence of a 38-sample period passing at 10.5 samples a frame (21 an input frame)
    // before a background panning slowly.
    const double offset = 10.5 * n;
    auto picket = [offset](double u, double) {
      const double x = std::fmod(u - offset + 38 * 1000, 38);
      return x < 13;
    };
    return {Shaped(third, 0, 0, width, height - 40, 0, 30, picket), View(first, 100 + 1.5 * n, 80)};
  }
  if (name == "balls") {
    // Five balls of 7 to 13 samples' radius at up to 31 samples a frame (62 an input frame)
    // over a still photograph, bouncing off the edges.
    std::vector<Layer> layers;
    const double speeds[5][2] = {{31, 4}, {-22, 9}, {17, -13}, {-9, 26}, {27, 19}};
    const double radii[5] = {7, 9, 10, 12, 13};
    for (int i = 0; i < 5; ++i) {
      const double r = radii[i];
      const double x = Bounce(60 + 80 * i, speeds[i][0], n, width - 2 * r);
      const double y = Bounce(40 + 30 * i, speeds[i][1], n, height - 2 * r);
      auto disc = [r](double u, double v) { return (u - r) * (u - r) + (v - r) * (v - r) < r * r; };
      layers.push_back(Shaped(third, 100 + 40 * i, 100, 2 * r, 2 * r, x, y, disc));
    }
    layers.push_back(View(second, 60, 40));
    return layers;
  }
  if (name == "credits") {
    // Thin light names rolling up at 1.5 samples a frame over a dark ground.
    const double roll = 1.5 * n;
    return {Shaped(Ink(), 0, 0, width, height, 0, 0,
                   [roll](double u, double v) { return CreditsInk(u, v + roll); }),
            View(Night(), 0, 0)};
  }
  if (name == "leaving") {
    // Two cards leaving the picture, one at the right edge at 4.5 samples a frame, one at the
    // top at 3, over a sky.
    return {Patch(first, 150, 100, 120, 80, 250 + 4.5 * n, 150),
            Patch(second, 100, 60, 100, 70, 60, 100 - 3 * n), View(Sky(), 20 + 0.2 * n, 30)};
  }
  throw std::invalid_argument("unknown clip " + name);
}

// The brightness of frame n of a clip, from 0 (black) to 1.
double FadeOf(const std::string& name, int n) {
  auto ramp = [n](int from, int to, double a, double b) {
    return a + (b - a) * std::clamp((n - from) / static_cast<double>(to - from), 0.0, 1.0);
  };
  if (name == "fade") return n < 50 ? ramp(16, 46, 1, 0) : ramp(52, 82, 0, 1);
  if (name == "fade-cut") return n < 40 ? ramp(10, 39, 1, 0.45) : ramp(40, 70, 0.45, 1);
  return 1;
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
  static const std::vector<std::string> names = {"pan",       "zoom",        "objects", "fast-pan",
                                                 "scene-cut", "cut-similar", "fade",    "fade-cut",
                                                 "fence",     "balls",       "credits", "leaving"};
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
  // A fade scales luma towards black and chroma towards grey.
  const double fade = FadeOf(name, n);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const Look l = look(x, y);
      out.Plane(0)[y * out.width + x] = clamp8(16 + (Sample(*l.photo, 0, l.x, l.y) - 16) * fade);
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
        out.Plane(p)[y * out.Width(p) + x] = clamp8(128 + (sum / 4 - 128) * fade);
      }
    }
  }
}
