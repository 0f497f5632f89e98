// The pixel format table against what its rows must agree with: the SDK's subtypes, the
// picture header's bit count, and a plane model in which every byte of a line is one sample.
#include "formats/pixel_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include <string>
#include <vector>

#include "formats/frame_geometry.h"
#include "formats/video_subtypes.h"

namespace {

std::string NameOf(const PixelFormatInfo& info) { return info.name; }

TEST(PixelFormatTable, SubtypesAreTheSdksAndFindTheirRow) {
  struct Known {
    GUID subtype;
    PixelFormat format;
  };
  const Known known[] = {
      {MEDIASUBTYPE_RGB32, PixelFormat::kRgb32}, {MEDIASUBTYPE_YUY2, PixelFormat::kYuy2},
      {MEDIASUBTYPE_UYVY, PixelFormat::kUyvy},   {MEDIASUBTYPE_NV12, PixelFormat::kNv12},
      {MEDIASUBTYPE_YV12, PixelFormat::kYv12},   {MEDIASUBTYPE_IYUV, PixelFormat::kI420},
      {MEDIASUBTYPE_I420, PixelFormat::kI420},   {MEDIASUBTYPE_P010, PixelFormat::kP010},
      {MEDIASUBTYPE_Y210, PixelFormat::kY210},
  };
  for (const Known& k : known) {
    const PixelFormatInfo* found = FindPixelFormat(k.subtype);
    ASSERT_NE(found, nullptr) << InfoOf(k.format).name;
    EXPECT_EQ(found->format, k.format) << InfoOf(k.format).name;
  }
  EXPECT_EQ(FindPixelFormat(MEDIASUBTYPE_RGB24), nullptr);
  EXPECT_EQ(FindPixelFormat(GUID_NULL), nullptr);
  for (const PixelFormatInfo& info : kPixelFormatTable) {
    // A fourcc format's subtype is the GUID of its fourcc, the one its header names.
    if (info.compression != 0) {
      EXPECT_TRUE(
          IsEqualGUID(SubtypeGuid(info.subtype), SubtypeGuid(FourccSubtype(info.compression))))
          << NameOf(info);
    }
  }
}

TEST(PixelFormatTable, DecoderSubtypesInTheOrderTheInputPinOffersThem) {
  const GUID want[] = {MEDIASUBTYPE_NV12, MEDIASUBTYPE_YV12, MEDIASUBTYPE_IYUV, MEDIASUBTYPE_I420,
                       MEDIASUBTYPE_UYVY};
  size_t n = 0;
  for (; DecoderSubtypeAt(n) != nullptr; ++n) {
    ASSERT_LT(n, std::size(want));
    EXPECT_TRUE(IsEqualGUID(*DecoderSubtypeAt(n), want[n])) << n;
  }
  EXPECT_EQ(n, std::size(want));
}

// The bytes of a frame whose size keeps the chroma whole are what the header's bit count
// says, and the tools' back-to-back planes and the filter's plane model (at a line width
// equal to the width) put every plane at the same place.
TEST(PixelFormatTable, PlanesHoldWhatTheBitCountSays) {
  for (const PixelFormatInfo& info : kPixelFormatTable) {
    const int32_t w = 64, h = 48;
    const int64_t bytes = PlaneOffset(info, info.planeCount, w, h);
    EXPECT_EQ(bytes * 8, int64_t{info.bitCount} * w * h) << NameOf(info);
    if (!IsPlanar(info.layout)) continue;
    EXPECT_EQ(PlanarInfoOf(info.layout), &info) << NameOf(info) << ": one row per planar layout";
    FrameGeometry g;
    g.width = g.lineWidth = w;
    g.height = h;
    g.stride = static_cast<int32_t>(PlaneLineBytes(info, 0, w));
    g.layout = info.layout;
    const FramePlanes planes = PlanesOf(g, h);
    ASSERT_EQ(planes.count, info.planeCount) << NameOf(info);
    for (int p = 0; p < planes.count; ++p) {
      EXPECT_EQ(planes.planes[p].offset, PlaneOffset(info, p, w, h)) << NameOf(info) << p;
      EXPECT_EQ(planes.planes[p].pitch, PlaneLineBytes(info, p, w)) << NameOf(info) << p;
      EXPECT_EQ(planes.planes[p].lines, PlaneLines(info, p, h)) << NameOf(info) << p;
    }
    EXPECT_EQ(FrameBytes(g), bytes) << NameOf(info);
  }
}

// Every byte of every plane line belongs to exactly one sample of one component (X of RGB32
// counted as a component), and the chroma subsampling is the components' own.
TEST(PixelFormatTable, ComponentsTileEveryLine) {
  for (const PixelFormatInfo& info : kPixelFormatTable) {
    const int32_t w = 16;
    std::vector<std::vector<int>> owners(static_cast<size_t>(info.planeCount));
    for (int p = 0; p < info.planeCount; ++p)
      owners[p].assign(static_cast<size_t>(PlaneLineBytes(info, p, w)), 0);
    int maxShiftX = 0, maxShiftY = 0;
    for (int c = 0; c < info.componentCount; ++c) {
      const ComponentInfo& comp = info.component[c];
      ASSERT_LT(comp.plane, info.planeCount) << NameOf(info);
      const PlaneInfo& plane = info.plane[comp.plane];
      EXPECT_EQ(comp.shiftY, plane.shiftY) << NameOf(info) << " component " << c;
      maxShiftX = std::max<int>(maxShiftX, comp.shiftX);
      maxShiftY = std::max<int>(maxShiftY, comp.shiftY);
      for (int32_t x = 0; x < ComponentWidth(info, c, w); ++x) {
        for (int b = 0; b < info.sampleBytes; ++b) {
          const size_t at = static_cast<size_t>(comp.offset + x * comp.step + b);
          ASSERT_LT(at, owners[comp.plane].size()) << NameOf(info) << " component " << c;
          ++owners[comp.plane][at];
        }
      }
    }
    for (int p = 0; p < info.planeCount; ++p) {
      for (size_t at = 0; at < owners[p].size(); ++at)
        EXPECT_EQ(owners[p][at], 1) << NameOf(info) << " plane " << p << " byte " << at;
    }
    EXPECT_EQ(maxShiftX, info.chromaShiftX) << NameOf(info);
    EXPECT_EQ(maxShiftY, info.chromaShiftY) << NameOf(info);
    EXPECT_EQ(info.sampleBytes, info.depth > 8 ? 2 : 1) << NameOf(info);
  }
}

// The chroma of an odd size rounds up: a 4:2:0 frame of 63 x 47 has 32 x 24 chroma samples.
TEST(PixelFormatTable, OddSizesRoundTheChromaUp) {
  const PixelFormatInfo& i420 = InfoOf(PixelFormat::kI420);
  EXPECT_EQ(ComponentWidth(i420, 1, 63), 32);
  EXPECT_EQ(ComponentHeight(i420, 1, 47), 24);
  EXPECT_EQ(PlaneOffset(i420, 3, 63, 47), 63 * 47 + 2 * 32 * 24);
  EXPECT_FALSE(KeepsChromaWhole(i420, 63, 48));
  EXPECT_FALSE(KeepsChromaWhole(i420, 64, 47));
  EXPECT_TRUE(KeepsChromaWhole(InfoOf(PixelFormat::kYuy2), 64, 47));
  EXPECT_TRUE(KeepsChromaWhole(InfoOf(PixelFormat::kRgb32), 63, 47));
  EXPECT_EQ(PlaneLineBytes(InfoOf(PixelFormat::kYuy2), 0, 63), 128);  // whole pairs
}

}  // namespace
