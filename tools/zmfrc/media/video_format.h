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

struct VideoFormat {
  PixelFormat pixelFormat = PixelFormat::kRgb32;
  int32_t width = 0;
  int32_t height = 0;
  Rate rate{25, 1};
  uint32_t interlaceFlags = 0;  // 0: progressive
  // Pixel aspect ratio; 0:0 when the container does not say.
  uint32_t aspectX = 0;
  uint32_t aspectY = 0;
};

// FrameBytes of the format's picture (throws MediaError as FrameBytes does).
inline int64_t FrameBytes(const VideoFormat& f) {
  return FrameBytes(f.pixelFormat, f.width, f.height);
}
