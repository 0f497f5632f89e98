#include "engine/picture_copy.h"

#include <algorithm>
#include <cstring>

#include "formats/wrapping_int.h"

namespace {

// Planar frames are handled plane by plane only when both sides are real pictures of one
// planar layout; any other pair is copied as height lines of stride bytes.
bool ByPlanes(const FrameGeometry& a, const FrameGeometry& b) {
  return IsPlanar(a.layout) && a.layout == b.layout && DescribesPicture(a) && DescribesPicture(b);
}

// The planes the copy walks on one side: PlanesOf for a copy by planes, else one plane of
// `lines` lines at the stride.
FramePlanes PlanesFor(const FrameGeometry& g, bool byPlanes, int64_t lines) {
  FrameGeometry walked = g;
  if (!byPlanes) walked.layout = PixelLayout::kPacked;
  return PlanesOf(walked, lines);
}

int64_t Bytes(int64_t size) { return std::max<int64_t>(size, 0); }

// Source line n of a plane, or null when it is missing or not wholly inside the buffer.
const uint8_t* SourceLine(const SourcePicture& src, const PlaneSpan& plane, int64_t n) {
  if (src.data == nullptr || n < 0 || plane.pitch <= 0) return nullptr;
  const int64_t at = plane.offset + n * plane.pitch;
  if (at > Bytes(src.size) - plane.pitch) return nullptr;
  return src.data + at;
}

// Destination lines of a plane that start inside the buffer.
int64_t LinesInBuffer(const TargetPicture& dst, const PlaneSpan& plane) {
  if (dst.data == nullptr || plane.pitch <= 0 || plane.offset >= Bytes(dst.size)) return 0;
  return (Bytes(dst.size) - plane.offset + plane.pitch - 1) / plane.pitch;
}

// The line rule: srcPitch bytes from `from` into destination line n when its room holds them,
// else (room smaller, source missing) the room is zero-filled. A srcPitch <= 0 copies nothing.
void WriteLine(const TargetPicture& dst, const PlaneSpan& plane, int64_t n, const uint8_t* from,
               int64_t srcPitch) {
  if (srcPitch <= 0) return;
  const int64_t at = plane.offset + n * plane.pitch;
  const int64_t room = std::min(plane.pitch, Bytes(dst.size) - at);
  if (from != nullptr && room >= srcPitch) {
    std::memcpy(dst.data + at, from, static_cast<size_t>(srcPitch));
  } else {
    std::memset(dst.data + at, 0, static_cast<size_t>(room));
  }
}

// Source lines of at least a page are fetched a line ahead: the processor's own prefetch
// follows a run of addresses within a page, and the next source line of a flip or a weave is
// not where the last one ended.
constexpr int64_t kPrefetchLine = 4096;

// Writes destination lines 0 .. dstPlane.lines - 1 that lie in the buffer, each from the source
// line that sourceOf(line) names ({buffer, line number}), fetching the next one ahead.
template <typename SourceOf>
void CopyLines(const TargetPicture& dst, const PlaneSpan& dstPlane, const PlaneSpan& srcPlane,
               SourceOf sourceOf) {
  const int64_t lines = std::min(dstPlane.lines, LinesInBuffer(dst, dstPlane));
  const bool bPrefetch = srcPlane.pitch >= kPrefetchLine;
  for (int64_t line = 0; line < lines; ++line) {
    const auto [src, n] = sourceOf(line);
    if (bPrefetch && line + 1 < lines) {
      const auto [nextSrc, next] = sourceOf(line + 1);
      if (const uint8_t* ahead = SourceLine(*nextSrc, srcPlane, next)) {
        for (int64_t at = 0; at < srcPlane.pitch; at += 64) __builtin_prefetch(ahead + at);
      }
    }
    WriteLine(dst, dstPlane, line, SourceLine(*src, srcPlane, n), srcPlane.pitch);
  }
}

// A picture is copied in pieces that each stay under the C library's threshold for streaming
// stores: one memcpy of a whole picture (megabytes) writes it past the cache, and whoever takes it
// next (the downstream filter, a file write) then reads it back from memory.
constexpr int64_t kCopyPiece = 256 << 10;

void BlockCopy(const TargetPicture& dst, const SourcePicture& src, int64_t bytes) {
  const int64_t copied = src.data == nullptr ? 0 : std::min(bytes, Bytes(src.size));
  for (int64_t at = 0; at < copied; at += kCopyPiece) {
    std::memcpy(dst.data + at, src.data + at,
                static_cast<size_t>(std::min(kCopyPiece, copied - at)));
  }
  if (bytes > copied) std::memset(dst.data + copied, 0, static_cast<size_t>(bytes - copied));
}

// The line copy of the conversion path: `lines` input lines, flipped when the row orders differ.
void LineCopy(const TargetPicture& dst, const FrameGeometry& dstGeometry, const SourcePicture& src,
              const FrameGeometry& srcGeometry) {
  const bool byPlanes = ByPlanes(dstGeometry, srcGeometry);
  const bool flip = dstGeometry.bottomUp != srcGeometry.bottomUp;
  const FramePlanes to = PlanesFor(dstGeometry, byPlanes, srcGeometry.height);
  const FramePlanes from = PlanesFor(srcGeometry, byPlanes, srcGeometry.height);
  for (int p = 0; p < to.count; ++p) {
    const int64_t lines = to.planes[p].lines;
    CopyLines(dst, to.planes[p], from.planes[p], [&](int64_t line) {
      return std::pair<const SourcePicture*, int64_t>(&src, flip ? lines - 1 - line : line);
    });
  }
}

}  // namespace

bool SameArrangement(const FrameGeometry& dst, const FrameGeometry& src) {
  if (dst.stride != src.stride || dst.bottomUp != src.bottomUp) return false;
  return !ByPlanes(dst, src) || (LumaPitch(dst) == LumaPitch(src) && dst.height == src.height);
}

int32_t DeliverBlockBytes(const FrameGeometry& g) {
  const int32_t product =
      WrapToInt32(static_cast<uint32_t>(g.stride) * static_cast<uint32_t>(g.height));
  if (IsPlanar(g.layout) && DescribesPicture(g) && FrameBytes(g) > product) {
    return static_cast<int32_t>(FrameBytes(g));
  }
  return product;
}

void CopyProgressivePicture(const TargetPicture& dst, const FrameGeometry& dstGeometry,
                            const SourcePicture& src, const FrameGeometry& srcGeometry) {
  if (dst.data == nullptr) return;
  if (SameArrangement(dstGeometry, srcGeometry)) {
    BlockCopy(dst, src, Bytes(dst.size));
  } else {
    LineCopy(dst, dstGeometry, src, srcGeometry);
  }
}

void WeaveFieldPicture(const TargetPicture& dst, const FrameGeometry& dstGeometry,
                       const SourcePicture& prev, const SourcePicture& cur,
                       const FrameGeometry& srcGeometry, int opening, int closing,
                       int defaultFieldOrder) {
  if (dst.data == nullptr || prev.data == nullptr || cur.data == nullptr) return;
  const bool byPlanes = ByPlanes(dstGeometry, srcGeometry);
  const bool flip = dstGeometry.bottomUp != srcGeometry.bottomUp;
  const int64_t firstParity = defaultFieldOrder ? 0 : 1;  // line parity of first fields
  const FramePlanes to = PlanesFor(dstGeometry, byPlanes, srcGeometry.height);
  const FramePlanes from = PlanesFor(srcGeometry, byPlanes, srcGeometry.height);
  for (int p = 0; p < to.count; ++p) {
    const int64_t lines = to.planes[p].lines;
    CopyLines(dst, to.planes[p], from.planes[p], [&](int64_t line) {
      const int64_t step = flip ? lines - 1 - line : line;
      const int field = (step & 1) == firstParity ? opening : closing;
      const int64_t parity = (field & 1) == 0 ? firstParity : 1 - firstParity;
      int64_t n = step - (step & 1) + parity;
      if (n >= lines) n -= 2;  // odd line count: the field's last line above stands in
      return std::pair<const SourcePicture*, int64_t>(field < 2 ? &prev : &cur, n);
    });
  }
}

bool CopyDeliverPicture(const TargetPicture& dst, const FrameGeometry& dstGeometry,
                        const SourcePicture& src, const FrameGeometry& srcGeometry) {
  if (SameArrangement(dstGeometry, srcGeometry)) {
    const int64_t bytes = DeliverBlockBytes(dstGeometry);
    if (dst.data != nullptr && bytes > 0) {
      if (src.data == nullptr || Bytes(dst.size) < bytes) {
        std::memset(dst.data, 0, static_cast<size_t>(Bytes(dst.size)));
      } else {
        BlockCopy(dst, src, bytes);
      }
    }
    return true;
  }
  if (dst.data == nullptr) return false;
  const bool byPlanes = ByPlanes(dstGeometry, srcGeometry);
  const FramePlanes to = PlanesFor(dstGeometry, byPlanes, dstGeometry.height);
  const FramePlanes from = PlanesFor(srcGeometry, byPlanes, srcGeometry.height);
  for (int p = 0; p < to.count; ++p) {
    const int64_t outLines = to.planes[p].lines;
    const int64_t inLines = from.planes[p].lines;
    CopyLines(dst, to.planes[p], from.planes[p], [&](int64_t line) {
      const int64_t step = dstGeometry.bottomUp ? outLines - 1 - line : line;
      return std::pair<const SourcePicture*, int64_t>(
          &src, srcGeometry.bottomUp ? inLines - 1 - step : step);
    });
  }
  return false;
}
