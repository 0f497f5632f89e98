// The pixel formats, one row each: everything the filter, the engine and the tools know of a
// format's subtype, picture header, planes and samples. Header only and plain values (no
// platform types), so that the pure engine and its interpolation read it as well; the subtype
// lookups by GUID are in formats/video_subtypes.h.
//
// Adding a format is one enum value, one row, and its tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

enum class PixelFormat : int32_t {
  kRgb32,  // B, G, R, X bytes
  kYuy2,   // 8-bit 4:2:2 packed Y0 U Y1 V
  kP010,   // 10-bit 4:2:0: plane of Y words, then a plane of U,V word pairs
  kY210,   // 10-bit 4:2:2 packed Y0 U Y1 V words
  kI420,   // 8-bit 4:2:0: Y, U and V planes (IYUV, and Y4M's own 4:2:0 layout)
  kYv12,   // 8-bit 4:2:0: Y, V and U planes
  kNv12,   // 8-bit 4:2:0: plane of Y bytes, then a plane of U,V byte pairs
  kUyvy,   // 8-bit 4:2:2 packed U Y0 V Y1
};

// How the planes of a frame buffer are arranged, as the filter's geometry record keeps it: one
// value for every packed format (one plane of `stride` bytes a line, whatever the format), one
// per planar arrangement.
enum class PixelLayout : int32_t {
  kPacked = 0,
  kP010 = 1,
  kNV12 = 2,
  kYV12 = 3,
  kI420 = 4,
};

// Builds a little-endian fourcc from four characters.
constexpr uint32_t FourCC(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
         static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

// A media subtype GUID as plain fields.
struct SubtypeId {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  uint8_t data4[8] = {};
};

// The subtype of a fourcc: {fourcc-0000-0010-8000-00AA00389B71}.
constexpr SubtypeId FourccSubtype(uint32_t fourcc) {
  return SubtypeId{fourcc, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

// One plane of a frame of width × height: ceil(height / 2^shiftY) lines, each of
// ceil(width / 2^shiftX) units of unitBytes bytes (a unit: one pixel, a 4:2:2 pair, a U,V pair).
struct PlaneInfo {
  int8_t shiftX = 0;
  int8_t shiftY = 0;
  int8_t unitBytes = 0;
};

// One component (luma, a chroma, a colour channel): its samples lie in `plane`, the first
// `offset` bytes into a line, then every `step` bytes; there are ceil(width / 2^shiftX) of
// them on each of ceil(height / 2^shiftY) lines.
struct ComponentInfo {
  int8_t plane = 0;
  int8_t offset = 0;
  int8_t step = 0;
  int8_t shiftX = 0;
  int8_t shiftY = 0;
};

// Which of the filter's settings lets a format in (kNone: always accepted).
enum class FormatSwitch : int8_t { kNone, kP010, kY210, kDecoderFormats };

inline constexpr int kMaxFormatPlanes = 3;
inline constexpr int kMaxFormatComponents = 4;

struct PixelFormatInfo {
  PixelFormat format;
  const char* name;        // lower-case option name
  const char* ffmpegName;  // FFmpeg's name of the same buffer layout (planes in its own order)
  SubtypeId subtype;       // the DirectShow subtype a media type of this format is built with
  uint32_t otherFourcc;    // 0, or the fourcc of a second subtype with the same layout (IYUV)
  uint32_t compression;    // biCompression: 0 (BI_RGB) or the fourcc
  uint16_t bitCount;       // biBitCount of its picture header
  bool headerChecked;      // a type is accepted only with this bit count and compression
  bool everBottomUp;       // a positive biHeight means bottom-up (RGB); else always top-down
  FormatSwitch switchedOnBy;
  int8_t offerRank;  // among the kDecoderFormats formats, the order the input pin offers them
  bool y4mReads;     // the format a Y4M stream of its sampling and depth is read as
  PixelLayout layout;
  int8_t depth;         // significant bits of a sample: 8, or 10 in the high bits of a word
  int8_t sampleBytes;   // 1 or 2 (little-endian words)
  int8_t chromaShiftX;  // log2 of the chroma subsampling across
  int8_t chromaShiftY;  // and down
  int8_t planeCount;
  PlaneInfo plane[kMaxFormatPlanes];
  int8_t componentCount;  // Y, U, V; or B, G, R, X
  ComponentInfo component[kMaxFormatComponents];
};

// clang-format off
inline constexpr PixelFormatInfo kPixelFormatTable[] = {
    {PixelFormat::kRgb32, "rgb32", "bgra",
     {0xE436EB7E, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}}, 0,
     0, 32, true, true, FormatSwitch::kNone, 0, false, PixelLayout::kPacked, 8, 1, 0, 0,
     1, {{0, 0, 4}},
     4, {{0, 0, 4, 0, 0}, {0, 1, 4, 0, 0}, {0, 2, 4, 0, 0}, {0, 3, 4, 0, 0}}},
    {PixelFormat::kYuy2, "yuy2", "yuyv422", FourccSubtype(FourCC('Y', 'U', 'Y', '2')), 0,
     FourCC('Y', 'U', 'Y', '2'), 16, false, false, FormatSwitch::kNone, 0, true,
     PixelLayout::kPacked, 8, 1, 1, 0,
     1, {{1, 0, 4}},
     3, {{0, 0, 2, 0, 0}, {0, 1, 4, 1, 0}, {0, 3, 4, 1, 0}}},
    {PixelFormat::kP010, "p010", "p010le", FourccSubtype(FourCC('P', '0', '1', '0')), 0,
     FourCC('P', '0', '1', '0'), 24, false, false, FormatSwitch::kP010, 0, true,
     PixelLayout::kP010, 10, 2, 1, 1,
     2, {{0, 0, 2}, {1, 1, 4}},
     3, {{0, 0, 2, 0, 0}, {1, 0, 4, 1, 1}, {1, 2, 4, 1, 1}}},
    {PixelFormat::kY210, "y210", "y210le", FourccSubtype(FourCC('Y', '2', '1', '0')), 0,
     FourCC('Y', '2', '1', '0'), 32, false, false, FormatSwitch::kY210, 0, true,
     PixelLayout::kPacked, 10, 2, 1, 0,
     1, {{1, 0, 8}},
     3, {{0, 0, 4, 0, 0}, {0, 2, 8, 1, 0}, {0, 6, 8, 1, 0}}},
    {PixelFormat::kI420, "i420", "yuv420p", FourccSubtype(FourCC('I', '4', '2', '0')),
     FourCC('I', 'Y', 'U', 'V'), FourCC('I', '4', '2', '0'), 12, false, false,
     FormatSwitch::kDecoderFormats, 3, true, PixelLayout::kI420, 8, 1, 1, 1,
     3, {{0, 0, 1}, {1, 1, 1}, {1, 1, 1}},
     3, {{0, 0, 1, 0, 0}, {1, 0, 1, 1, 1}, {2, 0, 1, 1, 1}}},
    {PixelFormat::kYv12, "yv12", "yuv420p", FourccSubtype(FourCC('Y', 'V', '1', '2')), 0,
     FourCC('Y', 'V', '1', '2'), 12, false, false, FormatSwitch::kDecoderFormats, 2, false,
     PixelLayout::kYV12, 8, 1, 1, 1,
     3, {{0, 0, 1}, {1, 1, 1}, {1, 1, 1}},
     3, {{0, 0, 1, 0, 0}, {2, 0, 1, 1, 1}, {1, 0, 1, 1, 1}}},
    {PixelFormat::kNv12, "nv12", "nv12", FourccSubtype(FourCC('N', 'V', '1', '2')), 0,
     FourCC('N', 'V', '1', '2'), 12, false, false, FormatSwitch::kDecoderFormats, 1, false,
     PixelLayout::kNV12, 8, 1, 1, 1,
     2, {{0, 0, 1}, {1, 1, 2}},
     3, {{0, 0, 1, 0, 0}, {1, 0, 2, 1, 1}, {1, 1, 2, 1, 1}}},
    {PixelFormat::kUyvy, "uyvy", "uyvy422", FourccSubtype(FourCC('U', 'Y', 'V', 'Y')), 0,
     FourCC('U', 'Y', 'V', 'Y'), 16, false, false, FormatSwitch::kDecoderFormats, 4, false,
     PixelLayout::kPacked, 8, 1, 1, 0,
     1, {{1, 0, 4}},
     3, {{0, 1, 2, 0, 0}, {0, 0, 4, 1, 0}, {0, 2, 4, 1, 0}}},
};
// clang-format on

inline constexpr int kPixelFormatCount =
    static_cast<int>(sizeof kPixelFormatTable / sizeof kPixelFormatTable[0]);

constexpr bool RowsFollowTheEnum() {
  for (int i = 0; i < kPixelFormatCount; ++i) {
    if (static_cast<int>(kPixelFormatTable[i].format) != i) return false;
  }
  return true;
}
static_assert(RowsFollowTheEnum(), "kPixelFormatTable has one row per PixelFormat, in its order");

// Every format, in the table's order (the order messages list them).
constexpr std::array<PixelFormat, kPixelFormatCount> AllPixelFormats() {
  std::array<PixelFormat, kPixelFormatCount> formats{};
  for (int i = 0; i < kPixelFormatCount; ++i) formats[i] = kPixelFormatTable[i].format;
  return formats;
}
inline constexpr std::array<PixelFormat, kPixelFormatCount> kPixelFormats = AllPixelFormats();

constexpr const PixelFormatInfo& InfoOf(PixelFormat format) {
  return kPixelFormatTable[static_cast<int>(format)];
}

// The row of a planar arrangement; null for kPacked.
constexpr const PixelFormatInfo* PlanarInfoOf(PixelLayout layout) {
  if (layout == PixelLayout::kPacked) return nullptr;
  for (const PixelFormatInfo& info : kPixelFormatTable) {
    if (info.layout == layout) return &info;
  }
  return nullptr;
}

constexpr int32_t RoundUpShift(int32_t n, int shift) {
  return static_cast<int32_t>((int64_t{n} + (int64_t{1} << shift) - 1) >> shift);
}

// Lines and bytes a line of plane p of a width × height frame carries, chroma rounded up;
// 0 for a size that is not positive.
constexpr int32_t PlaneLines(const PixelFormatInfo& info, int p, int32_t height) {
  return height > 0 ? RoundUpShift(height, info.plane[p].shiftY) : 0;
}
constexpr int64_t PlaneLineBytes(const PixelFormatInfo& info, int p, int32_t width) {
  return width > 0 ? int64_t{RoundUpShift(width, info.plane[p].shiftX)} * info.plane[p].unitBytes
                   : 0;
}

// Samples a component has along a line and down, rounded up.
constexpr int32_t ComponentWidth(const PixelFormatInfo& info, int c, int32_t width) {
  return width > 0 ? RoundUpShift(width, info.component[c].shiftX) : 0;
}
constexpr int32_t ComponentHeight(const PixelFormatInfo& info, int c, int32_t height) {
  return height > 0 ? RoundUpShift(height, info.component[c].shiftY) : 0;
}

// A width or height the format's subsampling leaves whole (every chroma sample covers whole
// luma samples): even across for 4:2:2 and 4:2:0, even down for 4:2:0.
constexpr bool KeepsChromaWhole(const PixelFormatInfo& info, int32_t width, int32_t height) {
  return (width & ((1 << info.chromaShiftX) - 1)) == 0 &&
         (height & ((1 << info.chromaShiftY) - 1)) == 0;
}

// Where plane p starts in a frame whose planes lie back to back, every line at its line
// bytes (the tools' frame buffers); p = planeCount gives the frame's bytes.
constexpr int64_t PlaneOffset(const PixelFormatInfo& info, int p, int32_t width, int32_t height) {
  int64_t offset = 0;
  for (int q = 0; q < p && q < info.planeCount; ++q) {
    offset += PlaneLineBytes(info, q, width) * PlaneLines(info, q, height);
  }
  return offset;
}
