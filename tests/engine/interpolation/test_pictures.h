// Pictures for the interpolation tests: buffers of any format, painted from a scene function of
// continuous full-size coordinates, and the measures the tests compare them by.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/interpolation/interpolation_picture.h"

// value(component, x, y): the sample at full-size position (x, y), in the component's range
// (0..255, or 0..1023 for 16-bit formats).
using SceneFunction = std::function<double(int component, double x, double y)>;

class TestPicture {
 public:
  // Each plane's pitch is its line bytes plus `slack`.
  TestPicture(PixelFormat format, int width, int height, int slack = 12) {
    layout.format = format;
    layout.width = width;
    layout.height = height;
    for (int p = 0; p < PlaneCount(format); ++p) {
      const PlaneShape shape = PlaneOf(layout, p);
      layout.pitch[p] = shape.lineBytes + slack;
      planes[p].assign(static_cast<size_t>(layout.pitch[p]) * shape.lines, 0);
    }
    components = ComponentsOf(layout);
  }

  PictureView View() const {
    PictureView v;
    for (int p = 0; p < kMaxPlanes; ++p)
      v.plane[p] = planes[p].empty() ? nullptr : planes[p].data();
    return v;
  }
  PictureTarget Target() {
    PictureTarget t;
    for (int p = 0; p < kMaxPlanes; ++p)
      t.plane[p] = planes[p].empty() ? nullptr : planes[p].data();
    return t;
  }

  const ComponentShape& Shape(int c) const { return components.component[c]; }
  int MaxValue() const { return components.wide ? 1023 : 255; }

  int Get(int c, int x, int y) const {
    const uint8_t* p = Address(c, x, y);
    return components.wide ? (p[0] | (p[1] << 8)) >> 6 : p[0];
  }
  void Set(int c, int x, int y, int value) {
    uint8_t* p = const_cast<uint8_t*>(Address(c, x, y));
    if (components.wide) {
      p[0] = static_cast<uint8_t>(value << 6);
      p[1] = static_cast<uint8_t>(value >> 2);
    } else {
      p[0] = static_cast<uint8_t>(value);
    }
  }

  // Every sample from the scene seen displaced by (dx, dy) full-size samples: the sample at
  // (x, y) shows the scene at (x - dx, y - dy).
  void Paint(const SceneFunction& scene, double dx = 0, double dy = 0) {
    for (int c = 0; c < components.count; ++c) {
      const ComponentShape& s = Shape(c);
      for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
          const double v = scene(c, (x << s.shiftX) - dx, (y << s.shiftY) - dy);
          Set(c, x, y, static_cast<int>(std::lround(std::fmin(std::fmax(v, 0.0), MaxValue()))));
        }
      }
    }
  }

  PictureLayout layout;
  std::vector<uint8_t> planes[kMaxPlanes];
  ComponentSet components;

 private:
  const uint8_t* Address(int c, int x, int y) const {
    const ComponentShape& s = Shape(c);
    return planes[s.plane].data() + y * layout.pitch[s.plane] + s.offset + x * s.step;
  }
};

// Peak signal-to-noise ratio of component c over the samples at least `margin` (full-size
// samples) inside the picture; 99 for identical samples.
inline double Psnr(const TestPicture& a, const TestPicture& b, int c, int margin = 0) {
  const ComponentShape& s = a.Shape(c);
  const int mx = margin >> s.shiftX;
  const int my = margin >> s.shiftY;
  double sum = 0;
  long count = 0;
  for (int y = my; y < s.height - my; ++y) {
    for (int x = mx; x < s.width - mx; ++x) {
      const double d = a.Get(c, x, y) - b.Get(c, x, y);
      sum += d * d;
      ++count;
    }
  }
  if (sum == 0) return 99;
  const double peak = a.MaxValue();
  return 10 * std::log10(peak * peak * count / sum);
}

// Scene of fine grain (a hashed value per whole sample, 3 × 3 averaged): every place looks
// different, so a whole-sample displacement has one right answer.
inline SceneFunction GrainScene(uint32_t seed, int maxValue = 255) {
  auto hash = [seed](int c, int x, int y) {
    uint32_t h = seed ^ (static_cast<uint32_t>(x) * 0x9E3779B1u) ^
                 (static_cast<uint32_t>(y) * 0x85EBCA77u) ^
                 (static_cast<uint32_t>(c) * 0xC2B2AE3Du);
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return static_cast<int>(h & 255);
  };
  return [hash, maxValue](int c, double x, double y) {
    const int ix = static_cast<int>(std::floor(x));
    const int iy = static_cast<int>(std::floor(y));
    int sum = 0;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) sum += hash(c, ix + dx, iy + dy);
    }
    return sum / 9.0 * maxValue / 255.0;
  };
}

// Scene of smooth blobs (value noise over lattices of 7 and 13 samples, smoothly interpolated):
// no detail finer than a few samples and no repeats, so displacing it by a fraction of a sample
// and interpolating bilinearly agree closely, and every place looks different.
inline SceneFunction SmoothScene(uint32_t seed, int maxValue = 255) {
  auto lattice = [seed](int c, int octave, int x, int y) {
    uint32_t h = seed ^ (static_cast<uint32_t>(x) * 0x9E3779B1u) ^
                 (static_cast<uint32_t>(y) * 0x85EBCA77u) ^
                 (static_cast<uint32_t>(c * 8 + octave) * 0xC2B2AE3Du);
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return static_cast<double>(h & 255);
  };
  auto noise = [lattice](int c, int octave, double spacing, double x, double y) {
    const double fx = x / spacing;
    const double fy = y / spacing;
    const int ix = static_cast<int>(std::floor(fx));
    const int iy = static_cast<int>(std::floor(fy));
    auto smooth = [](double t) { return t * t * (3 - 2 * t); };
    const double tx = smooth(fx - ix);
    const double ty = smooth(fy - iy);
    const double top = lattice(c, octave, ix, iy) * (1 - tx) + lattice(c, octave, ix + 1, iy) * tx;
    const double bottom =
        lattice(c, octave, ix, iy + 1) * (1 - tx) + lattice(c, octave, ix + 1, iy + 1) * tx;
    return top * (1 - ty) + bottom * ty;
  };
  return [noise, maxValue](int c, double x, double y) {
    return (0.6 * noise(c, 0, 7, x, y) + 0.4 * noise(c, 1, 13, x, y)) * maxValue / 255.0;
  };
}

// A scene scaled towards black by `gain` (luma about 16, chroma about 128; 8-bit scenes).
inline SceneFunction Faded(const SceneFunction& scene, double gain) {
  return [=](int c, double x, double y) {
    const double centre = c == 0 ? 16 : 128;
    return centre + (scene(c, x, y) - centre) * gain;
  };
}

// A scene zoomed by `zoom` about the origin, then displaced by (dx, dy).
inline SceneFunction Moved(const SceneFunction& scene, double dx, double dy, double zoom = 1) {
  return [=](int c, double x, double y) { return scene(c, x / zoom - dx, y / zoom - dy); };
}

// A grain object of 48 × 40 moving by (objectDx, 0) over a grain background moving by
// (backgroundDx, 0), at time `at` (0 earlier, 1 later).
inline SceneFunction Occlusion(double at, int objectDx, int backgroundDx) {
  const SceneFunction background = GrainScene(21);
  const SceneFunction object = GrainScene(22);
  return [=](int c, double x, double y) {
    const double ox = x - 60 - objectDx * at;
    if (ox >= 0 && ox < 48 && y >= 30 && y < 70) return object(c, ox, y);
    return background(c, x - backgroundDx * at, y);
  };
}
