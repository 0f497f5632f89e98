// The copies and the weave of planar frames, checked plane by plane and line by line against
// plane positions written out by hand (not computed by the code under test).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/picture_copy.h"

namespace {

constexpr uint8_t kUntouched = 0xCD;
constexpr uint8_t kGap = 0xEE;  // source bytes that belong to no plane

// Where one plane lies in a buffer.
struct Plane {
  int offset, pitch, lines;
};

struct Layout {
  std::vector<Plane> planes;
  int bytes;  // buffer size
};

FrameGeometry Planar(PixelLayout layout, int32_t lineWidth, int32_t height, int32_t stride) {
  FrameGeometry g;
  g.width = 8;  // the connection width; the pitches follow lineWidth
  g.lineWidth = lineWidth;
  g.height = height;
  g.stride = stride;
  g.layout = layout;
  return g;
}

// A source frame whose every plane line shows where it came from: byte b of line n of plane p
// of frame `tag` is (tag × 97 + p × 41 + n × 13 + b) mod 256; bytes outside the planes kGap.
std::vector<uint8_t> Frame(int tag, const Layout& layout) {
  std::vector<uint8_t> bytes(static_cast<size_t>(layout.bytes), kGap);
  for (size_t p = 0; p < layout.planes.size(); ++p) {
    const Plane& plane = layout.planes[p];
    for (int n = 0; n < plane.lines; ++n) {
      for (int b = 0; b < plane.pitch; ++b) {
        bytes[plane.offset + n * plane.pitch + b] =
            static_cast<uint8_t>(tag * 97 + p * 41 + n * 13 + b);
      }
    }
  }
  return bytes;
}

std::vector<uint8_t> Line(const std::vector<uint8_t>& bytes, const Plane& plane, int n, int from,
                          int count) {
  const auto begin = bytes.begin() + plane.offset + n * plane.pitch + from;
  return std::vector<uint8_t>(begin, begin + count);
}

SourcePicture Source(const std::vector<uint8_t>& bytes) {
  return SourcePicture{bytes.data(), static_cast<int64_t>(bytes.size())};
}

TargetPicture Target(std::vector<uint8_t>& bytes) {
  return TargetPicture{bytes.data(), static_cast<int64_t>(bytes.size())};
}

// Checks every line of every destination plane: line n of plane p holds line sourceOf(p, n)
// ({frame, line}) of that plane of frames[frame], its first source-pitch bytes, with the rest
// of a wider line untouched; a narrower destination line (or a frame -1) is all zero.
template <typename SourceOf>
void ExpectPlanes(const char* what, const std::vector<uint8_t>& out, const Layout& dst,
                  const Layout& src, const std::vector<std::vector<uint8_t>>& frames,
                  SourceOf sourceOf) {
  ASSERT_EQ(dst.planes.size(), src.planes.size()) << what;
  for (size_t p = 0; p < dst.planes.size(); ++p) {
    const Plane& to = dst.planes[p];
    const Plane& from = src.planes[p];
    for (int n = 0; n < to.lines; ++n) {
      const auto [frame, line] = sourceOf(static_cast<int>(p), n);
      if (frame < 0 || to.pitch < from.pitch) {
        EXPECT_EQ(Line(out, to, n, 0, to.pitch), std::vector<uint8_t>(to.pitch, 0))
            << what << ", plane " << p << ", line " << n;
        continue;
      }
      EXPECT_EQ(Line(out, to, n, 0, from.pitch), Line(frames[frame], from, line, 0, from.pitch))
          << what << ", plane " << p << ", line " << n;
      EXPECT_EQ(Line(out, to, n, from.pitch, to.pitch - from.pitch),
                std::vector<uint8_t>(to.pitch - from.pitch, kUntouched))
          << what << ", plane " << p << ", line " << n << " tail";
    }
  }
}

// One planar frame of 8 × 4 pixels on each side, the destination possibly at a padded or a
// narrower pitch (its lineWidth) as a downstream filter may ask for.
struct PlanarCase {
  const char* what;
  PixelLayout layout;
  int32_t srcLineWidth, srcStride, dstLineWidth, dstStride;
  Layout src, dst;
};

const std::vector<PlanarCase>& PlanarCases() {
  using L = PixelLayout;
  static const std::vector<PlanarCase> cases = {
      {"NV12, padded",
       L::kNV12,
       8,
       12,
       12,
       20,
       {{{0, 8, 4}, {32, 8, 2}}, 48},
       {{{0, 12, 4}, {48, 12, 2}}, 72}},
      {"NV12, narrower",
       L::kNV12,
       12,
       20,
       8,
       12,
       {{{0, 12, 4}, {48, 12, 2}}, 72},
       {{{0, 8, 4}, {32, 8, 2}}, 48}},
      {"YV12, padded",
       L::kYV12,
       8,
       12,
       16,
       24,
       {{{0, 8, 4}, {32, 4, 2}, {40, 4, 2}}, 48},
       {{{0, 16, 4}, {64, 8, 2}, {80, 8, 2}}, 96}},
      {"I420, padded",
       L::kI420,
       8,
       12,
       10,
       16,
       {{{0, 8, 4}, {32, 4, 2}, {40, 4, 2}}, 48},
       {{{0, 10, 4}, {40, 5, 2}, {50, 5, 2}}, 64}},
      {"P010, padded",
       L::kP010,
       8,
       24,
       10,
       32,
       {{{0, 16, 4}, {64, 16, 2}}, 96},
       {{{0, 20, 4}, {80, 20, 2}}, 128}},
  };
  return cases;
}

TEST(PlanarCopies, ProgressiveLineCopyPutsEveryPlaneLineAtItsPitch) {
  for (const PlanarCase& c : PlanarCases()) {
    const std::vector<uint8_t> in = Frame(1, c.src);
    std::vector<uint8_t> out(static_cast<size_t>(c.dst.bytes), kUntouched);
    CopyProgressivePicture(Target(out), Planar(c.layout, c.dstLineWidth, 4, c.dstStride),
                           Source(in), Planar(c.layout, c.srcLineWidth, 4, c.srcStride));
    ExpectPlanes(c.what, out, c.dst, c.src, {in},
                 [](int, int n) { return std::pair<int, int>(0, n); });
  }
}

TEST(PlanarCopies, RepeatLineCopyPutsEveryPlaneLineAtItsPitch) {
  for (const PlanarCase& c : PlanarCases()) {
    const std::vector<uint8_t> in = Frame(2, c.src);
    std::vector<uint8_t> out(static_cast<size_t>(c.dst.bytes), kUntouched);
    EXPECT_FALSE(CopyDeliverPicture(Target(out), Planar(c.layout, c.dstLineWidth, 4, c.dstStride),
                                    Source(in), Planar(c.layout, c.srcLineWidth, 4, c.srcStride)))
        << c.what;
    ExpectPlanes(c.what, out, c.dst, c.src, {in},
                 [](int, int n) { return std::pair<int, int>(0, n); });
  }
}

TEST(PlanarCopies, WeaveTakesChromaLinesByFieldAsLumaLines) {
  // Fields (1, 2): the opening field 1 of the previous frame on the first-field lines, the
  // closing field 2 of the current frame on the others; a chroma plane of 2 lines is woven as
  // a luma plane of 2 lines is.
  for (const PlanarCase& c : PlanarCases()) {
    for (int order : {1, 0}) {
      const std::vector<uint8_t> prev = Frame(1, c.src), cur = Frame(2, c.src);
      std::vector<uint8_t> out(static_cast<size_t>(c.dst.bytes), kUntouched);
      WeaveFieldPicture(Target(out), Planar(c.layout, c.dstLineWidth, 4, c.dstStride), Source(prev),
                        Source(cur), Planar(c.layout, c.srcLineWidth, 4, c.srcStride), 1, 2, order);
      // Order 1: line 0 is line 1 of prev, line 1 is line 0 of cur, and so on; order 0: line 0
      // is line 1 of cur, line 1 is line 0 of prev.
      const int evenFrame = order == 1 ? 0 : 1;
      ExpectPlanes(c.what, out, c.dst, c.src, {prev, cur}, [&](int, int n) {
        return (n & 1) == 0 ? std::pair<int, int>(evenFrame, n + 1)
                            : std::pair<int, int>(1 - evenFrame, n - 1);
      });
    }
  }
}

TEST(PlanarCopies, WeaveOfAnOddChromaLineCountRepeatsTheFieldsLastLine) {
  // NV12 8 × 6: chroma has 3 lines; the last (even) step of field 1 would read chroma line 3.
  const Layout layout{{{0, 8, 6}, {48, 8, 3}}, 72};
  const FrameGeometry g = Planar(PixelLayout::kNV12, 8, 6, 12);
  const std::vector<uint8_t> prev = Frame(1, layout), cur = Frame(2, layout);
  std::vector<uint8_t> out(72, kUntouched);
  WeaveFieldPicture(Target(out), g, Source(prev), Source(cur), g, 1, 2, 1);
  const int luma[] = {1, 0, 3, 2, 5, 4}, chroma[] = {1, 0, 1};
  ExpectPlanes("NV12 8 x 6", out, layout, layout, {prev, cur}, [&](int p, int n) {
    return std::pair<int, int>((n & 1) == 0 ? 0 : 1, p == 0 ? luma[n] : chroma[n]);
  });
}

TEST(PlanarCopies, BlockCopiesWhenBothSidesArrangeTheFrameAlike) {
  struct Case {
    const char* what;
    FrameGeometry dst, src;
    bool block;
  };
  const FrameGeometry nv12 = Planar(PixelLayout::kNV12, 8, 4, 12);
  FrameGeometry packed = nv12;
  packed.layout = PixelLayout::kPacked;
  const Case cases[] = {
      {"same NV12", nv12, nv12, true},
      // Widths 6 and 8 at 12 bits per pixel both give a stride of 12, not the same planes.
      {"NV12, equal strides, other pitches", Planar(PixelLayout::kNV12, 6, 4, 12), nv12, false},
      {"NV12 against YV12 of equal stride: as packed lines", Planar(PixelLayout::kYV12, 6, 4, 12),
       nv12, true},
      {"packed, equal strides", packed, packed, true},
      {"NV12, other strides", Planar(PixelLayout::kNV12, 8, 4, 16), nv12, false},
  };
  for (const Case& c : cases) EXPECT_EQ(SameArrangement(c.dst, c.src), c.block) << c.what;
}

TEST(PlanarCopies, RepeatBlockCoversThePlanesWhenTheStrideUnderstatesThem) {
  // NV12 8 × 4 described with 8 bits per pixel: stride 8, stride × height 32, planes 48 bytes.
  const FrameGeometry g = Planar(PixelLayout::kNV12, 8, 4, 8);
  EXPECT_EQ(DeliverBlockBytes(g), 48);
  EXPECT_EQ(DeliverBlockBytes(Planar(PixelLayout::kNV12, 8, 4, 12)), 48);
  FrameGeometry packed = g;
  packed.layout = PixelLayout::kPacked;
  EXPECT_EQ(DeliverBlockBytes(packed), 32);
  std::vector<uint8_t> in(48);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i + 1);
  std::vector<uint8_t> out(64, kUntouched);
  EXPECT_TRUE(CopyDeliverPicture(Target(out), g, Source(in), g));
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 48), in);
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 48, out.end()),
            std::vector<uint8_t>(16, kUntouched));
}

}  // namespace
