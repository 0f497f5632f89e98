// Frame geometry of one pin's connection, as plain values (no platform types). Header only,
// so that the pure engine uses it without linking the format layer.
#pragma once

#include <cstdint>

#include "formats/pixel_format.h"

// How the bytes of a frame are arranged: PixelLayout (formats/pixel_format.h). The planar
// layouts keep their planes back to back, each plane `lines` lines at its own pitch (see
// PlanesOf): RGB32, YUY2, Y210 and UYVY are kPacked, one plane of `height` lines of `stride`
// bytes.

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
  const PixelFormatInfo* info = PlanarInfoOf(g.layout);
  if (info == nullptr) return 0;
  const int64_t sampleBytes = info->plane[0].unitBytes;
  if (g.lineWidth <= 0 || g.lineWidth > INT32_MAX / sampleBytes) return 0;
  return int64_t{g.lineWidth} * sampleBytes;
}

// The planes of g with `lines` luma lines counted (the copies count one side's lines on
// both sides). A plane's pitch follows the luma pitch as the format's plane model scales a
// line (half of it for a U or V plane of half width, all of it for interleaved U,V); a
// subsampled plane holds lines / 2 lines and starts where the plane before it ends at g's
// own height. Packed: one plane of `lines` lines at the stride.
constexpr FramePlanes PlanesOf(const FrameGeometry& g, int64_t lines) {
  FramePlanes set;
  const PixelFormatInfo* info = PlanarInfoOf(g.layout);
  if (info == nullptr) {
    set.planes[0] = PlaneSpan{0, g.stride, lines};
    set.count = 1;
    return set;
  }
  const int64_t pitch = LumaPitch(g);
  const int64_t height = g.height > 0 ? g.height : 0;
  int64_t offset = 0;
  for (int p = 0; p < info->planeCount; ++p) {
    const PlaneInfo& plane = info->plane[p];
    const int64_t planePitch =
        pitch * plane.unitBytes / (int64_t{info->plane[0].unitBytes} << plane.shiftX);
    const int64_t rows = int64_t{1} << plane.shiftY;
    set.planes[p] = PlaneSpan{offset, planePitch, lines / rows};
    offset += planePitch * (height / rows);
  }
  set.count = info->planeCount;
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
