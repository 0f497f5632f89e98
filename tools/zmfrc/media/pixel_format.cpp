#include "tools/zmfrc/media/pixel_format.h"

#include "tools/zmfrc/media/media_error.h"

std::string PixelFormatName(PixelFormat format) {
  switch (format) {
    case PixelFormat::kRgb32: return "rgb32";
    case PixelFormat::kYuy2: return "yuy2";
    case PixelFormat::kP010: return "p010";
    case PixelFormat::kY210: return "y210";
  }
  return "?";
}

PixelFormat ParsePixelFormat(const std::string& name) {
  for (PixelFormat f : {PixelFormat::kRgb32, PixelFormat::kYuy2, PixelFormat::kP010,
                        PixelFormat::kY210}) {
    if (name == PixelFormatName(f)) return f;
  }
  throw MediaError("unsupported pixel format '" + name + "' (use rgb32, yuy2, p010 or y210)");
}

int64_t LineBytes(PixelFormat format, int32_t width) {
  const int64_t w = width;
  return (format == PixelFormat::kRgb32 || format == PixelFormat::kY210) ? 4 * w : 2 * w;
}

int64_t FrameBytes(PixelFormat format, int32_t width, int32_t height) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (width <= 0 || height <= 0) throw MediaError("the frame size " + size + " is not positive");
  if (format != PixelFormat::kRgb32 && width % 2 != 0) {
    throw MediaError(PixelFormatName(format) + " needs an even width, not " + size);
  }
  if (format == PixelFormat::kP010 && height % 2 != 0) {
    throw MediaError("p010 needs an even height, not " + size);
  }
  const int64_t lines = format == PixelFormat::kP010 ? int64_t{height} + height / 2 : height;
  const int64_t line = LineBytes(format, width);
  if (line > kMaxFrameBytes / lines) throw MediaError("the frame size " + size + " is too large");
  return line * lines;
}

uint16_t BitCount(PixelFormat format) {
  switch (format) {
    case PixelFormat::kRgb32: return 32;
    case PixelFormat::kYuy2: return 16;
    case PixelFormat::kP010: return 24;
    case PixelFormat::kY210: return 32;
  }
  return 0;
}

uint32_t Compression(PixelFormat format) {
  switch (format) {
    case PixelFormat::kRgb32: return 0;
    case PixelFormat::kYuy2: return FourCC('Y', 'U', 'Y', '2');
    case PixelFormat::kP010: return FourCC('P', '0', '1', '0');
    case PixelFormat::kY210: return FourCC('Y', '2', '1', '0');
  }
  return 0;
}

bool IsTenBit(PixelFormat format) {
  return format == PixelFormat::kP010 || format == PixelFormat::kY210;
}
