// Frame geometry of one pin's connection, as plain values (no platform types). Header only,
// so that the pure engine uses it without linking the format layer.
#pragma once

#include <cstdint>

// How the bytes of a frame are arranged. The planar layouts keep their planes back to back,
// each plane `lines` lines at its own pitch (see PlanesOf).
enum class PixelLayout : int32_t {
  kPacked = 0,  // one plane: `height` lines of `stride` bytes (RGB32, YUY2, Y210, UYVY)
  kP010 = 1,    // 16-bit luma plane of `height` lines, then interleaved 16-bit U,V of height / 2
                // lines, both at 2 × lineWidth bytes per line
  kNV12 = 2,    // 8-bit luma plane, then interleaved U,V of height / 2 lines, both at lineWidth
                // bytes per line
  kYV12 = 3,    // 8-bit luma plane at lineWidth bytes, then V and U planes of height / 2 lines
                // at lineWidth / 2 bytes
  kI420 = 4,    // as kYV12 with U before V (IYUV, I420)
};

// Width, height (lines), stride (bytes per line), row order and layout of a frame, and the
// width in pixels of a line in memory (lineWidth: the biWidth of the type that gave the
// stride, which fixes the pitches of the planar layouts; it differs from width when the
// downstream side asked for a padded stride). Values come from outside input: a stride or
// height that is zero or negative, or a frame larger than a buffer can hold, is
// representable. DescribesPicture tells whether the values describe a real picture (the
// copies in engine/ copy planar frames by planes only between two such geometries of one
// layout); every copy also clamps to the buffer sizes it is given, so no geometry can make
// it reach outside a buffer.
struct FrameGeometry {
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
  int32_t bottomUp = 0;
  PixelLayout layout = PixelLayout::kPacked;
  int32_t lineWidth = 0;
};

// Every value equal: frames of a and b are arranged alike in memory.
constexpr bool SameGeometry(const FrameGeometry& a, const FrameGeometry& b) {
  return a.width == b.width && a.height == b.height && a.stride == b.stride &&
         a.bottomUp == b.bottomUp && a.layout == b.layout && a.lineWidth == b.lineWidth;
}

// The largest buffer the platform can describe (sample and allocator sizes are 32-bit signed).
inline constexpr int64_t kMaxBufferBytes = INT32_MAX;

constexpr bool IsPlanar(PixelLayout layout) { return layout != PixelLayout::kPacked; }

// One plane of a frame inside its buffer: line n starts at offset + n × pitch.
struct PlaneSpan {
  int64_t offset = 0;
  int64_t pitch = 0;
  int64_t lines = 0;
};

// The planes of a frame in memory order: one for packed frames, two for P010 and NV12
// (luma, interleaved chroma), three for YV12 and I420.
struct FramePlanes {
  PlaneSpan planes[3];
  int count = 0;
};

// Bytes per line of the luma plane of a planar layout: lineWidth × bytes per sample; 0 when
// lineWidth is not positive or the pitch would not fit in 32 bits (or the layout is packed).
constexpr int64_t LumaPitch(const FrameGeometry& g) {
  const int64_t sampleBytes = g.layout == PixelLayout::kP010 ? 2 : 1;
  if (!IsPlanar(g.layout) || g.lineWidth <= 0 || g.lineWidth > INT32_MAX / sampleBytes) return 0;
  return int64_t{g.lineWidth} * sampleBytes;
}

// The planes of g with `lines` luma lines counted (the copies count one side's lines on
// both sides); the chroma planes of the 4:2:0 layouts hold lines / 2 lines and start where
// g's own height of luma lines ends. Packed: one plane of `lines` lines at the stride.
constexpr FramePlanes PlanesOf(const FrameGeometry& g, int64_t lines) {
  FramePlanes set;
  if (!IsPlanar(g.layout)) {
    set.planes[0] = PlaneSpan{0, g.stride, lines};
    set.count = 1;
    return set;
  }
  const int64_t pitch = LumaPitch(g);
  const int64_t height = g.height > 0 ? g.height : 0;
  const int64_t chromaAt = pitch * height;
  set.planes[0] = PlaneSpan{0, pitch, lines};
  if (g.layout == PixelLayout::kP010 || g.layout == PixelLayout::kNV12) {
    set.planes[1] = PlaneSpan{chromaAt, pitch, lines / 2};
    set.count = 2;
  } else {
    const int64_t chromaPitch = pitch / 2;
    set.planes[1] = PlaneSpan{chromaAt, chromaPitch, lines / 2};
    set.planes[2] = PlaneSpan{chromaAt + chromaPitch * (height / 2), chromaPitch, lines / 2};
    set.count = 3;
  }
  return set;
}

// Bytes of one frame as its layout arranges it: stride × height (packed), or the end of the
// last plane (planar: 1.5 × lineWidth × height for 8-bit 4:2:0, twice that for P010); 0 when
// height, stride or pitch is not positive.
constexpr int64_t FrameBytes(const FrameGeometry& g) {
  if (g.height <= 0 || g.stride <= 0) return 0;
  if (!IsPlanar(g.layout)) return int64_t{g.stride} * g.height;
  if (LumaPitch(g) == 0) return 0;
  const FramePlanes set = PlanesOf(g, g.height);
  const PlaneSpan& last = set.planes[set.count - 1];
  return last.offset + last.pitch * last.lines;
}

// True when height and stride are positive, stride × height and the frame fit in
// kMaxBufferBytes and, for the planar layouts, lineWidth gives a pitch.
constexpr bool DescribesPicture(const FrameGeometry& g) {
  const int64_t bytes = FrameBytes(g);
  return bytes > 0 && bytes <= kMaxBufferBytes && int64_t{g.stride} * g.height <= kMaxBufferBytes;
}
