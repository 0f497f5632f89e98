// Frame geometry of one pin's connection, as plain values (no platform types). Header only,
// so that the pure engine uses it without linking the format layer.
#pragma once

#include <cstdint>

// How the bytes of a frame are arranged.
enum class PixelLayout : int32_t {
  kPacked = 0,  // one plane: `height` lines of `stride` bytes
  kP010 = 1,    // luma plane of `height` lines, then interleaved chroma of height / 2 lines,
                // both at P010LumaPitch bytes per line
};

// Width, height (lines), stride (bytes per line) and row order of a frame, plus its layout.
// Values come from outside input: a stride or height that is zero or negative, or a frame
// larger than a buffer can hold, is representable. DescribesPicture tells whether the values
// describe a real picture (the copies in engine/ copy P010 by planes only between two such
// P010 geometries); every copy also clamps to the buffer sizes it is given, so no geometry can
// make it reach outside a buffer.
struct FrameGeometry {
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
  int32_t bottomUp = 0;
  PixelLayout layout = PixelLayout::kPacked;
};

// The largest buffer the platform can describe (sample and allocator sizes are 32-bit signed).
inline constexpr int64_t kMaxBufferBytes = INT32_MAX;

// Bytes per line of each P010 plane: 2 × width (16-bit luma samples, or 16-bit U,V pairs for
// every two pixels); 0 when width is not positive or the pitch would not fit in 32 bits.
constexpr int32_t P010LumaPitch(const FrameGeometry& g) {
  return (g.width > 0 && g.width <= INT32_MAX / 2) ? g.width * 2 : 0;
}

// Bytes of one frame as its layout arranges it: stride × height (packed), or
// pitch × (height + height / 2) (P010); 0 when height, stride or pitch is not positive.
constexpr int64_t FrameBytes(const FrameGeometry& g) {
  if (g.height <= 0 || g.stride <= 0) return 0;
  if (g.layout == PixelLayout::kP010) {
    return int64_t{P010LumaPitch(g)} * (int64_t{g.height} + g.height / 2);
  }
  return int64_t{g.stride} * g.height;
}

// True when height and stride are positive, stride × height and the frame fit in
// kMaxBufferBytes and, for P010, the width gives a pitch.
constexpr bool DescribesPicture(const FrameGeometry& g) {
  const int64_t bytes = FrameBytes(g);
  return bytes > 0 && bytes <= kMaxBufferBytes && int64_t{g.stride} * g.height <= kMaxBufferBytes;
}
