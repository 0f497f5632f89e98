// What a container says about its one video stream.
#pragma once

#include <cstdint>

#include "tools/zmfrc/media/pixel_format.h"
#include "tools/zmfrc/media/rate.h"

// VIDEOINFOHEADER2 dwInterlaceFlags bits, as plain integers.
namespace interlace {
inline constexpr uint32_t kIsInterlaced = 0x01;
inline constexpr uint32_t kOneFieldPerSample = 0x02;
inline constexpr uint32_t kField1First = 0x04;
inline constexpr uint32_t kFieldPatternMask = 0x30;
inline constexpr uint32_t kFieldPatBothRegular = 0x20;
inline constexpr uint32_t kFieldPatBothIrregular = 0x30;
inline constexpr uint32_t kDisplayModeBobOrWeave = 0x80;
}  // namespace interlace

// Which field of an interlaced picture comes first in time, in a container's own terms.
enum class FieldOrder { kProgressive, kTopFirst, kBottomFirst, kMixed };

// DirectShow numbers the fields 1 and 2, and AMINTERLACE_Field1First means field 1 is first;
// field 1 is the top field at PAL-like rates but the bottom field at NTSC rates. A rate is an
// NTSC rate here when the converter takes it as one: when its frame time is one at which the
// converter's weave puts field 1 on the odd lines.
bool FieldOneIsBottom(const Rate& rate);

// The dwInterlaceFlags of a picture whose fields come in order at rate (0 for progressive).
uint32_t InterlaceFlagsFor(FieldOrder order, const Rate& rate);

// The order of flags set for a stream at rate.
FieldOrder FieldOrderOf(uint32_t flags, const Rate& rate);

// flags, set for a stream at `from`, for the same pictures at `to`: the field-1-first bit
// names the other field when one rate is an NTSC rate and the other is not.
uint32_t InterlaceFlagsAtRate(uint32_t flags, const Rate& from, const Rate& to);

// Where 8-bit 4:2:0 chroma samples sit against the luma samples, as Y4M's C tags name it.
enum class ChromaSiting {
  kCentre,   // C420jpeg, C420: between the four luma samples (the default)
  kLeft,     // C420mpeg2: between the two left luma samples
  kTopLeft,  // C420paldv: on the top-left luma sample
};

// Whether the samples use the whole range of their depth, as Y4M's XCOLORRANGE and FFmpeg's
// color_range say; kUnknown when the input does not say.
enum class ColourRange { kUnknown, kLimited, kFull };

struct VideoFormat {
  PixelFormat pixelFormat = PixelFormat::kRgb32;
  int32_t width = 0;
  int32_t height = 0;
  Rate rate{25, 1};
  uint32_t interlaceFlags = 0;  // dwInterlaceFlags for `rate`; 0: progressive
  // Pixel aspect ratio; 0:0 when the container does not say.
  uint32_t aspectX = 0;
  uint32_t aspectY = 0;
  ChromaSiting chromaSiting = ChromaSiting::kCentre;  // of 8-bit 4:2:0, kept to the output
  ColourRange colourRange = ColourRange::kUnknown;    // kept to the output
};

// FrameBytes of the format's picture (throws MediaError as FrameBytes does).
inline int64_t FrameBytes(const VideoFormat& f) {
  return FrameBytes(f.pixelFormat, f.width, f.height);
}

// The format the converter carries a picture of f at: its size rounded up to whole chroma
// samples (ConverterSize), the rest as f. The tools pad each picture to it and crop it back.
inline VideoFormat ConverterFormat(const VideoFormat& f) {
  VideoFormat carried = f;
  const PictureSize size = ConverterSize(f.pixelFormat, f.width, f.height);
  carried.width = size.width;
  carried.height = size.height;
  return carried;
}
