/*
 * Pins which output bytes the progressive copy, the field weave and the deliver copy write, which
 * they set to zero and which they leave alone. The tests paint a source whose lines can be told
 * apart, fill the output with a marker byte, run one copy under a pair of geometries and compare
 * the output line by line with the source line expected there. The three functions treat missing,
 * short or mismatched input differently, so an expectation for one does not carry over to another.
 * The last test runs all three on random and huge geometries and relies on a memory checker
 * instead of expectations.
 */
#include "engine/picture_copy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

// Not zero, so a byte the copy skipped can be told from one it cleared.
constexpr uint8_t kUntouched = 0xCD;

// Four bytes a pixel: a stride of 2560 gives a width of 640, and a stride of -16 a width of -4.
// Layout and lineWidth keep their defaults, so tests of planar pictures fill in a FrameGeometry
// themselves.
FrameGeometry Packed(int32_t height, int32_t stride, int32_t bottomUp = 0) {
  FrameGeometry g;
  g.width = stride / 4;
  g.height = height;
  g.stride = stride;
  g.bottomUp = bottomUp;
  return g;
}

// A frame whose every line carries its own pattern: byte b of line n of frame `tag` is
// (tag × 97 + n × 13 + b) mod 256, so a line shows where it came from.
std::vector<uint8_t> Frame(int tag, int lines, int stride) {
  // Lines of one frame repeat only 256 lines apart, since 13 is odd. Lines of frames 1 and 2
  // coincide only when they are at least 91 lines apart, so in the small weave frames each line
  // names one frame and one line.
  std::vector<uint8_t> bytes(static_cast<size_t>(lines) * stride);
  for (int n = 0; n < lines; ++n) {
    for (int b = 0; b < stride; ++b)
      bytes[n * stride + b] = static_cast<uint8_t>(tag * 97 + n * 13 + b);
  }
  return bytes;
}

// Only a pointer and a size are passed on: the vector stays the owner and must not be resized or
// destroyed while the picture is in use.
SourcePicture Source(const std::vector<uint8_t>& bytes) {
  return SourcePicture{bytes.data(), static_cast<int64_t>(bytes.size())};
}

TargetPicture Target(std::vector<uint8_t>& bytes) {
  return TargetPicture{bytes.data(), static_cast<int64_t>(bytes.size())};
}

// Bytes [from, from + count) of `bytes` at line n of the given stride.
std::vector<uint8_t> LineBytes(const std::vector<uint8_t>& bytes, int stride, int n, int count,
                               int from = 0) {
  // The caller keeps the range inside the vector; nothing here checks it.
  const auto begin = bytes.begin() + n * stride + from;
  return std::vector<uint8_t>(begin, begin + count);
}

TEST(ProgressiveCopy, RowOrderFlipPutsTheTopLineOnTop) {
  const std::vector<uint8_t> in = Frame(1, 480, 2560);
  std::vector<uint8_t> out(in.size(), kUntouched);
  CopyProgressivePicture(Target(out), Packed(480, 2560, 0), Source(in), Packed(480, 2560, 1));
  for (int k = 0; k < 480; ++k) {
    ASSERT_EQ(LineBytes(out, 2560, 479 - k, 2560), LineBytes(in, 2560, k, 2560)) << k;
  }
}

TEST(ProgressiveCopy, EqualGeometryIsOneBlockOfTheOutputSize) {
  const std::vector<uint8_t> in = Frame(2, 480, 1440);
  // The picture has 480 × 1440 = 691200 bytes; the output is that size, 1000 bytes shorter, then
  // 1000 longer. The buffer sizes, not the geometry, decide how much is copied.
  for (size_t outSize : {in.size(), in.size() - 1000, in.size() + 1000}) {
    std::vector<uint8_t> out(outSize, kUntouched);
    CopyProgressivePicture(Target(out), Packed(480, 1440), Source(in), Packed(480, 1440));
    const size_t copied = std::min(outSize, in.size());
    EXPECT_EQ(std::memcmp(out.data(), in.data(), copied), 0) << outSize;
    // An input shorter than the output buffer: the rest of the buffer is zero.
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + copied, out.end()),
              std::vector<uint8_t>(outSize - copied, 0))
        << outSize;
  }
}

// No source still writes the output: it becomes zero rather than keeping old bytes. The weave
// differs, see MissingBufferWritesNothing.
TEST(ProgressiveCopy, MissingSourceZeroFillsTheBlock) {
  std::vector<uint8_t> out(64, kUntouched);
  CopyProgressivePicture(Target(out), Packed(4, 16), SourcePicture{}, Packed(4, 16));
  EXPECT_EQ(out, std::vector<uint8_t>(64, 0));
}

// Lines are not cropped to fit: when the output stride is below the source stride, no pixel is
// copied and the whole picture is zero.
TEST(ProgressiveCopy, NarrowerOutputLinesAreZeroFilled) {
  const std::vector<uint8_t> in = Frame(3, 480, 2880);
  std::vector<uint8_t> out(480 * 2560, kUntouched);
  CopyProgressivePicture(Target(out), Packed(480, 2560), Source(in), Packed(480, 2880));
  EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0));
}

// The copy writes the source's 2560 bytes of each line and leaves the other 320 of the output line
// as they were, neither cleared nor filled.
TEST(ProgressiveCopy, WiderOutputLinesKeepTheirTail) {
  const std::vector<uint8_t> in = Frame(4, 480, 2560);
  std::vector<uint8_t> out(480 * 2880, kUntouched);
  CopyProgressivePicture(Target(out), Packed(480, 2880), Source(in), Packed(480, 2560));
  for (int k = 0; k < 480; ++k) {
    ASSERT_EQ(LineBytes(out, 2880, k, 2560), LineBytes(in, 2560, k, 2560)) << k;
    ASSERT_EQ(LineBytes(out, 2880, k, 320, 2560), std::vector<uint8_t>(320, kUntouched)) << k;
  }
}

TEST(ProgressiveCopy, ShortInputSampleZeroFillsTheLinesItLacks) {
  std::vector<uint8_t> in = Frame(5, 4, 16);
  in.resize(2 * 16 + 8);  // line 2 only half there, line 3 absent
  std::vector<uint8_t> out(4 * 20, kUntouched);
  CopyProgressivePicture(Target(out), Packed(4, 20), Source(in), Packed(4, 16));
  EXPECT_EQ(LineBytes(out, 20, 1, 16), LineBytes(in, 16, 1, 16));
  // All 20 bytes are zero, also the 4 past the source width that a copied line would leave
  // untouched.
  EXPECT_EQ(LineBytes(out, 20, 2, 20), std::vector<uint8_t>(20, 0));
  EXPECT_EQ(LineBytes(out, 20, 3, 20), std::vector<uint8_t>(20, 0));
}

TEST(ProgressiveCopy, StrideNotAboveZeroCopiesNothing) {
  const std::vector<uint8_t> in = Frame(6, 4, 16);
  // Zero and negative strides are tried on the source side, then on the output side. Unlike a
  // missing source, they must not even clear the output.
  for (int32_t stride : {0, -16}) {
    std::vector<uint8_t> out(64, kUntouched);
    CopyProgressivePicture(Target(out), Packed(4, 16), Source(in), Packed(4, stride));
    EXPECT_EQ(out, std::vector<uint8_t>(64, kUntouched)) << stride;
    CopyProgressivePicture(Target(out), Packed(4, stride), Source(in), Packed(4, 16));
    EXPECT_EQ(out, std::vector<uint8_t>(64, kUntouched)) << stride;
  }
}

TEST(ProgressiveCopy, P010WithOtherStridesIsCopiedPlaneByPlane) {
  FrameGeometry in, out;
  in.width = in.lineWidth = 8;  // pitch 16: luma at 0, chroma at 96
  in.height = 6;
  in.stride = 24;
  in.layout = PixelLayout::kP010;
  out = in;
  out.lineWidth = 10;  // pitch 20 (a padded stride): luma at 0, chroma at 120
  out.stride = 32;
  const std::vector<uint8_t> frame = Frame(1, 9, 16);
  std::vector<uint8_t> dst(6 * 32, kUntouched);
  CopyProgressivePicture(Target(dst), out, Source(frame), in);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(LineBytes(dst, 20, k, 16), LineBytes(frame, 16, k, 16)) << k;
    EXPECT_EQ(LineBytes(dst, 20, k, 4, 16), std::vector<uint8_t>(4, kUntouched)) << k;
  }
  // Chroma starts after six output lines of pitch 20, at byte 120, not at the source's 96; a
  // single copy over both planes would misplace it.
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(std::vector<uint8_t>(dst.begin() + 120 + 20 * r, dst.begin() + 136 + 20 * r),
              LineBytes(frame, 16, 6 + r, 16))
        << r;
  }
}

// Where each output line of a weave comes from: frame 0 previous, 1 current; line; -1 zero.
struct LineSource {
  int frame;
  int line;
};

struct WeaveCase {
  const char* what;
  int fieldOrder, opening, closing, srcBottomUp, dstBottomUp, lines;
  std::vector<LineSource> expected;
};

TEST(FieldWeave, PlacementForBothFieldOrdersAndRowOrders) {
  const WeaveCase cases[] = {
      {"order 1, (1, 2)", 1, 1, 2, 0, 0, 4, {{0, 1}, {1, 0}, {0, 3}, {1, 2}}},
      {"order 0, (1, 2)", 0, 1, 2, 0, 0, 4, {{1, 1}, {0, 0}, {1, 3}, {0, 2}}},
      {"order 1, (1, 2), flipped", 1, 1, 2, 1, 0, 4, {{1, 2}, {0, 3}, {1, 0}, {0, 1}}},
      {"order 0, (1, 2), flipped", 0, 1, 2, 0, 1, 4, {{0, 2}, {1, 3}, {0, 0}, {1, 1}}},
      {"order 1, (0, 1): a copy of the previous frame",
       1,
       0,
       1,
       0,
       0,
       4,
       {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
      {"order 0, (0, 1): a copy too", 0, 0, 1, 1, 1, 4, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
      {"order 1, (0, 2)", 1, 0, 2, 0, 0, 4, {{0, 0}, {1, 0}, {0, 2}, {1, 2}}},
      {"order 1, (2, 3)", 1, 2, 3, 0, 0, 4, {{1, 0}, {1, 1}, {1, 2}, {1, 3}}},
      {"order 1, (1, 0): j before i", 1, 1, 0, 0, 0, 4, {{0, 1}, {0, 0}, {0, 3}, {0, 2}}},
      {"odd lines: the field's last line above stands in",
       1,
       1,
       2,
       0,
       0,
       5,
       {{0, 1}, {1, 0}, {0, 3}, {1, 2}, {0, 3}}},
      {"odd lines, order 0", 0, 0, 2, 0, 0, 5, {{1, 1}, {0, 1}, {1, 3}, {0, 3}, {1, 3}}},
      {"one line whose field has none: zero", 1, 1, 2, 0, 0, 1, {{-1, 0}}},
  };
  constexpr int kStride = 8;
  for (const WeaveCase& c : cases) {
    const std::vector<uint8_t> prev = Frame(1, c.lines, kStride), cur = Frame(2, c.lines, kStride);
    std::vector<uint8_t> out(c.lines * kStride, kUntouched);
    WeaveFieldPicture(Target(out), Packed(c.lines, kStride, c.dstBottomUp), Source(prev),
                      Source(cur), Packed(c.lines, kStride, c.srcBottomUp), c.opening, c.closing,
                      c.fieldOrder);
    for (int r = 0; r < c.lines; ++r) {
      const LineSource& e = c.expected[r];
      const std::vector<uint8_t> want =
          e.frame < 0 ? std::vector<uint8_t>(kStride, 0)
                      : LineBytes(e.frame == 0 ? prev : cur, kStride, e.line, kStride);
      EXPECT_EQ(LineBytes(out, kStride, r, kStride), want) << c.what << ", line " << r;
    }
  }
}

// Fields 0 and 2 come from different frames, so each call lacks one it needs. The output must stay
// whole, without a half-woven picture or a zero fill.
TEST(FieldWeave, MissingBufferWritesNothing) {
  const std::vector<uint8_t> frame = Frame(1, 4, 8);
  std::vector<uint8_t> out(32, kUntouched);
  WeaveFieldPicture(Target(out), Packed(4, 8), Source(frame), SourcePicture{}, Packed(4, 8), 0, 2,
                    1);
  WeaveFieldPicture(Target(out), Packed(4, 8), SourcePicture{}, Source(frame), Packed(4, 8), 0, 2,
                    1);
  EXPECT_EQ(out, std::vector<uint8_t>(32, kUntouched));
}

TEST(FieldWeave, P010IsWovenPlaneByPlane) {
  // 8 × 6 P010: pitch 16; luma 6 lines, interleaved chroma 3 lines; stride rule (24 bits) 24.
  FrameGeometry p010;
  p010.width = p010.lineWidth = 8;
  p010.height = 6;
  p010.stride = 24;
  p010.layout = PixelLayout::kP010;
  // 96 bytes of luma and 48 of chroma make 144, the same as stride 24 × 6 lines.
  const int pitch = 16, lumaBytes = pitch * 6, chromaBytes = pitch * 3;
  const std::vector<uint8_t> prev = Frame(1, 9, pitch), cur = Frame(2, 9, pitch);
  std::vector<uint8_t> out(6 * 24, kUntouched);
  WeaveFieldPicture(Target(out), p010, Source(prev), Source(cur), p010, 1, 2, 1);

  // The same weave of each plane on its own.
  auto plane = [](const std::vector<uint8_t>& f, int from, int bytes) {
    return std::vector<uint8_t>(f.begin() + from, f.begin() + from + bytes);
  };
  std::vector<uint8_t> luma(lumaBytes), chroma(chromaBytes);
  const std::vector<uint8_t> prevLuma = plane(prev, 0, lumaBytes),
                             curLuma = plane(cur, 0, lumaBytes);
  const std::vector<uint8_t> prevChroma = plane(prev, lumaBytes, chromaBytes);
  const std::vector<uint8_t> curChroma = plane(cur, lumaBytes, chromaBytes);
  // The expected planes come from the same function, so this test pins only the split into planes;
  // which line goes where is pinned by the placement test.
  WeaveFieldPicture(Target(luma), Packed(6, pitch), Source(prevLuma), Source(curLuma),
                    Packed(6, pitch), 1, 2, 1);
  WeaveFieldPicture(Target(chroma), Packed(3, pitch), Source(prevChroma), Source(curChroma),
                    Packed(3, pitch), 1, 2, 1);
  EXPECT_EQ(plane(out, 0, lumaBytes), luma);
  EXPECT_EQ(plane(out, lumaBytes, chromaBytes), chroma);
  EXPECT_EQ(plane(out, lumaBytes + chromaBytes, 6 * 24 - lumaBytes - chromaBytes),
            std::vector<uint8_t>(6 * 24 - lumaBytes - chromaBytes, kUntouched));
}

// True reports the block copy, taken when the geometries are equal. It ends at 16 × 4 = 64 bytes
// and leaves the rest of a larger buffer alone, where CopyProgressivePicture would clear it.
TEST(CopyDeliverPicture, EqualGeometryBlockCopiesStrideTimesLines) {
  const std::vector<uint8_t> in = Frame(1, 4, 16);
  std::vector<uint8_t> out(80, kUntouched);
  EXPECT_TRUE(CopyDeliverPicture(Target(out), Packed(4, 16), Source(in), Packed(4, 16)));
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 64), in);
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 64, out.end()),
            std::vector<uint8_t>(16, kUntouched));
}

TEST(CopyDeliverPicture, BlockThatDoesNotFitZeroFillsTheRoom) {
  const std::vector<uint8_t> in = Frame(1, 4, 16);
  // The block needs 64 bytes and the room is 60: nothing is copied in part, the room is zeroed,
  // and the result is still true.
  std::vector<uint8_t> room(60, kUntouched);
  EXPECT_TRUE(CopyDeliverPicture(Target(room), Packed(4, 16), Source(in), Packed(4, 16)));
  EXPECT_EQ(room, std::vector<uint8_t>(60, 0));
  std::vector<uint8_t> out(64, kUntouched);
  EXPECT_TRUE(CopyDeliverPicture(Target(out), Packed(4, 16), SourcePicture{}, Packed(4, 16)));
  EXPECT_EQ(out, std::vector<uint8_t>(64, 0));
}

// A short source, unlike a short output, is copied as far as it goes: 40 bytes of picture, then 24
// zeros.
TEST(CopyDeliverPicture, ShortSourceBlockIsZeroCompleted) {
  std::vector<uint8_t> in = Frame(1, 4, 16);
  in.resize(40);
  std::vector<uint8_t> out(64, kUntouched);
  EXPECT_TRUE(CopyDeliverPicture(Target(out), Packed(4, 16), Source(in), Packed(4, 16)));
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 40), in);
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 40, out.end()), std::vector<uint8_t>(24, 0));
}

TEST(CopyDeliverPicture, WrappedNegativeBlockCopiesNothing) {
  const std::vector<uint8_t> in = Frame(1, 4, 16);
  std::vector<uint8_t> out(64, kUntouched);
  EXPECT_TRUE(CopyDeliverPicture(Target(out), Packed(0x40000000, 4), Source(in),
                                 Packed(0x40000000, 4)));  // 2^32 wraps to 0
  // 3 × -16 is -48, a negative block size; as with the size that wraps to 0, the call returns true
  // and writes nothing.
  EXPECT_TRUE(CopyDeliverPicture(Target(out), Packed(3, -16), Source(in), Packed(3, -16)));
  EXPECT_EQ(out, std::vector<uint8_t>(64, kUntouched));
}

TEST(CopyDeliverPicture, LineCopyRunsFromTheTopLineDownOnBothSides) {
  struct Case {
    int srcBottomUp, dstBottomUp, srcLines, dstLines;
    std::vector<int> expected;  // source line of each output line in memory order; -1 zero
  };
  const Case cases[] = {
      {1, 0, 4, 4, {3, 2, 1, 0}},
      {0, 1, 4, 4, {3, 2, 1, 0}},
      {1, 1, 4, 4, {0, 1, 2, 3}},
      {0, 0, 4, 6, {0, 1, 2, 3, -1, -1}},  // more output lines than input lines
      {1, 0, 4, 6, {3, 2, 1, 0, -1, -1}},
      {0, 1, 4, 6, {-1, -1, 3, 2, 1, 0}},
      {0, 0, 6, 3, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> in = Frame(1, c.srcLines, 16);
    std::vector<uint8_t> out(c.dstLines * 20, kUntouched);
    EXPECT_FALSE(CopyDeliverPicture(Target(out), Packed(c.dstLines, 20, c.dstBottomUp), Source(in),
                                    Packed(c.srcLines, 16, c.srcBottomUp)));
    for (int r = 0; r < c.dstLines; ++r) {
      const int k = c.expected[r];
      // A line without a source is zero over all 20 bytes; a copied line is compared only over the
      // source's 16.
      const std::vector<uint8_t> want =
          k < 0 ? std::vector<uint8_t>(20, 0) : LineBytes(in, 16, k, 16);
      EXPECT_EQ(LineBytes(out, 20, r, k < 0 ? 20 : 16), want) << r;
    }
  }
}

// An exactly sized heap buffer, so that AddressSanitizer sees any access past either end.
struct ExactBuffer {
  // Zero or less allocates an empty array, but `size` keeps the value given, so the copies also
  // meet negative sizes.
  explicit ExactBuffer(int64_t n) : bytes(new uint8_t[n > 0 ? n : 0]), size(n) {
    std::memset(bytes.get(), kUntouched, static_cast<size_t>(n > 0 ? n : 0));
  }
  std::unique_ptr<uint8_t[]> bytes;
  int64_t size;
};

TEST(PictureCopies, StayInsideBothBuffersWhateverTheGeometries) {
  // The fixed seed repeats the same cases on each run with the same library, so a failure can be
  // reproduced.
  std::mt19937 random(42);
  // Strides up to 40 and heights up to 12 ask for as many as 480 bytes while buffers end at 320,
  // so many geometries do not fit their buffers.
  std::uniform_int_distribution<int32_t> stride(-8, 40), height(-3, 12), size(-4, 320);
  std::uniform_int_distribution<int32_t> bit(0, 1), field(0, 3), layout(0, 4);
  auto geometry = [&]() {
    FrameGeometry g;
    g.stride = stride(random);
    g.height = height(random);
    g.width = stride(random);
    g.lineWidth = stride(random);
    g.bottomUp = bit(random);
    g.layout = static_cast<PixelLayout>(layout(random));
    return g;
  };
  // Nothing is compared here: the test passes when no call crashes or is reported by the
  // sanitizer. Each round allocates new buffers, so the sizes vary along with the geometries.
  for (int i = 0; i < 20000; ++i) {
    const FrameGeometry in = geometry(), out = geometry();
    ExactBuffer prev(size(random)), cur(size(random)), dst(size(random));
    const SourcePicture p{prev.bytes.get(), prev.size}, c{cur.bytes.get(), cur.size};
    const TargetPicture t{dst.bytes.get(), dst.size};
    CopyProgressivePicture(t, out, p, in);
    WeaveFieldPicture(t, out, p, c, in, field(random), field(random), bit(random));
    CopyDeliverPicture(t, out, p, in);
  }
  // Geometries far larger than the buffers.
  const FrameGeometry huge = Packed(INT32_MAX, INT32_MAX);
  ExactBuffer small(100), target(100);
  const SourcePicture s{small.bytes.get(), small.size};
  const TargetPicture t{target.bytes.get(), target.size};
  // These products exceed 32 bits by far, so an offset or size computed too narrowly could seem to
  // fit in the 100 bytes.
  CopyProgressivePicture(t, huge, s, Packed(INT32_MAX, 7));
  CopyProgressivePicture(t, Packed(INT32_MAX, 3), s, huge);
  WeaveFieldPicture(t, Packed(INT32_MAX, 3), s, s, Packed(INT32_MAX, 5), 1, 2, 0);
  CopyDeliverPicture(t, Packed(INT32_MAX, 3), s, huge);
  // Equal geometries reach the block copy, where INT32_MAX × INT32_MAX cut to 32 bits is 1.
  CopyDeliverPicture(t, huge, s, huge);
}

}  // namespace
