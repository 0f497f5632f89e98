/*
 * Answers questions about a picture layout from its row in the pixel format table, reached through
 * InfoOf. Frame sizes are summed plane by plane under the kMaxFrameBytes limit. Odd sizes are met
 * in two ways: RequireWholeChroma refuses them, while ConverterSize rounds them up.
 */
#include "tools/zmfrc/media/pixel_format.h"

#include "tools/zmfrc/media/media_error.h"

std::string PixelFormatName(PixelFormat format) { return InfoOf(format).name; }

std::string PixelFormatNames() {
  std::string names;
  for (PixelFormat f : kPixelFormats) names += (names.empty() ? "" : ", ") + PixelFormatName(f);
  return names;
}

PixelFormat ParsePixelFormat(const std::string& name) {
  for (PixelFormat f : kPixelFormats) {
    if (name == PixelFormatName(f)) return f;
  }
  throw MediaError("unsupported pixel format '" + name + "' (use " + PixelFormatNames() + ")");
}

int64_t LineBytes(PixelFormat format, int32_t width) {
  return PlaneLineBytes(InfoOf(format), 0, width);
}

int64_t FrameBytes(PixelFormat format, int32_t width, int32_t height) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (width <= 0 || height <= 0) throw MediaError("the frame size " + size + " is not positive");
  const PixelFormatInfo& info = InfoOf(format);
  int64_t bytes = 0;
  for (int p = 0; p < info.planeCount; ++p) {
    const int64_t line = PlaneLineBytes(info, p, width);
    const int64_t lines = PlaneLines(info, p, height);
    // Dividing the room that is left keeps line * lines from being computed past the limit. For
    // P010 at 1920x1080 the planes add 3840 * 1080 and 3840 * 540, 6220800 bytes in all.
    if (line > (kMaxFrameBytes - bytes) / lines) {
      throw MediaError("the frame size " + size + " is too large");
    }
    bytes += line * lines;
  }
  return bytes;
}

void RequireWholeChroma(PixelFormat format, int32_t width, int32_t height) {
  const PixelFormatInfo& info = InfoOf(format);
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  // Height 0 cannot split a chroma sample, so a failure here is the width's alone.
  if (!KeepsChromaWhole(info, width, 0)) {
    throw MediaError(PixelFormatName(format) + " needs an even width, not " + size);
  }
  if (!KeepsChromaWhole(info, width, height)) {
    throw MediaError(PixelFormatName(format) + " needs an even height, not " + size);
  }
}

PictureSize ConverterSize(PixelFormat format, int32_t width, int32_t height) {
  const PixelFormatInfo& info = InfoOf(format);
  // Rounds up to a multiple of 1 << shift: 321 with shift 1 gives 161, then 322; shift 0 changes
  // nothing.
  return PictureSize{RoundUpShift(width, info.chromaShiftX) << info.chromaShiftX,
                     RoundUpShift(height, info.chromaShiftY) << info.chromaShiftY};
}

uint16_t BitCount(PixelFormat format) { return InfoOf(format).bitCount; }

uint32_t Compression(PixelFormat format) { return InfoOf(format).compression; }

bool IsTenBit(PixelFormat format) { return InfoOf(format).depth > 8; }

bool Is420(PixelFormat format) { return InfoOf(format).chromaShiftY > 0; }
