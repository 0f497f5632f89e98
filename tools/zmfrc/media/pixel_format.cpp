/*
 * Holds the facts about each pixel format that the rest of the media code builds on: its name,
 * buffer size, bit count, FourCC and family. FrameBytes combines LineBytes with Is420 and is where
 * sizes are checked, while LineBytes and BitCount accept what they are given. A new format needs
 * an entry in each switch, and in the family tests that apply to it.
 */
#include "tools/zmfrc/media/pixel_format.h"

#include "tools/zmfrc/media/media_error.h"

// ParsePixelFormat matches against these strings, so changing one also changes the accepted input.
std::string PixelFormatName(PixelFormat format) {
  switch (format) {
    case PixelFormat::kRgb32:
      return "rgb32";
    case PixelFormat::kYuy2:
      return "yuy2";
    case PixelFormat::kP010:
      return "p010";
    case PixelFormat::kY210:
      return "y210";
    case PixelFormat::kNv12:
      return "nv12";
    case PixelFormat::kYv12:
      return "yv12";
    case PixelFormat::kI420:
      return "i420";
    case PixelFormat::kUyvy:
      return "uyvy";
  }
  return "?";
}

std::string PixelFormatNames() {
  std::string names;
  for (PixelFormat f : kPixelFormats) names += (names.empty() ? "" : ", ") + PixelFormatName(f);
  return names;
}

PixelFormat ParsePixelFormat(const std::string& name) {
  for (PixelFormat f : kPixelFormats) {
    // The comparison is exact and case-sensitive: "p010" is found, "P010" throws.
    if (name == PixelFormatName(f)) return f;
  }
  throw MediaError("unsupported pixel format '" + name + "' (use " + PixelFormatNames() + ")");
}

// For planar and semi-planar formats this is the luma line alone. A width of 1920 gives 7680 bytes
// for RGB32 and Y210, 1920 for the 8-bit 4:2:0 formats and 3840 for the others, P010 included. The
// 64-bit product cannot overflow.
int64_t LineBytes(PixelFormat format, int32_t width) {
  const int64_t w = width;
  switch (format) {
    case PixelFormat::kRgb32:
    case PixelFormat::kY210:
      return 4 * w;
    case PixelFormat::kNv12:
    case PixelFormat::kYv12:
    case PixelFormat::kI420:
      return w;
    default:
      return 2 * w;
  }
}

int64_t FrameBytes(PixelFormat format, int32_t width, int32_t height) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  // Must come first, since the size check below divides by the number of lines.
  if (width <= 0 || height <= 0) throw MediaError("the frame size " + size + " is not positive");
  // In the YUV formats two neighbouring pixels share one chroma pair; RGB32 has no such pairs.
  if (format != PixelFormat::kRgb32 && width % 2 != 0) {
    throw MediaError(PixelFormatName(format) + " needs an even width, not " + size);
  }
  if (Is420(format) && height % 2 != 0) {
    throw MediaError(PixelFormatName(format) + " needs an even height, not " + size);
  }
  // The 4:2:0 formats: half as many chroma lines as luma lines, of the luma line's bytes.
  const int64_t lines = Is420(format) ? int64_t{height} + height / 2 : height;
  const int64_t line = LineBytes(format, width);
  // Dividing the limit instead of multiplying keeps the test itself from overflowing. P010 at
  // 1920x1080 has 1620 lines of 3840 bytes, 6220800 in all.
  if (line > kMaxFrameBytes / lines) throw MediaError("the frame size " + size + " is too large");
  return line * lines;
}

// Average bits per pixel, chroma included: P010 has 16 for luma and 8 for its quarter-size U and
// V, while Y210 spends four 16-bit samples on two pixels.
uint16_t BitCount(PixelFormat format) {
  switch (format) {
    case PixelFormat::kRgb32:
      return 32;
    case PixelFormat::kYuy2:
      return 16;
    case PixelFormat::kP010:
      return 24;
    case PixelFormat::kY210:
      return 32;
    case PixelFormat::kNv12:
    case PixelFormat::kYv12:
    case PixelFormat::kI420:
      return 12;
    case PixelFormat::kUyvy:
      return 16;
  }
  return 0;
}

uint32_t Compression(PixelFormat format) {
  switch (format) {
    case PixelFormat::kRgb32:
      // RGB32 has no FourCC here. An unknown value also ends in 0, so the result alone does not
      // tell the two apart.
      return 0;
    case PixelFormat::kYuy2:
      return FourCC('Y', 'U', 'Y', '2');
    case PixelFormat::kP010:
      return FourCC('P', '0', '1', '0');
    case PixelFormat::kY210:
      return FourCC('Y', '2', '1', '0');
    case PixelFormat::kNv12:
      return FourCC('N', 'V', '1', '2');
    case PixelFormat::kYv12:
      return FourCC('Y', 'V', '1', '2');
    case PixelFormat::kI420:
      return FourCC('I', '4', '2', '0');
    case PixelFormat::kUyvy:
      return FourCC('U', 'Y', 'V', 'Y');
  }
  return 0;
}

bool IsTenBit(PixelFormat format) {
  return format == PixelFormat::kP010 || format == PixelFormat::kY210;
}

// Decides both the even-height rule and the extra chroma lines in FrameBytes; a 4:2:0 format left
// out would get a buffer without room for chroma.
bool Is420(PixelFormat format) {
  return format == PixelFormat::kP010 || format == PixelFormat::kNv12 ||
         format == PixelFormat::kYv12 || format == PixelFormat::kI420;
}

// Not the same set as Is420: P010 is missing here, and the 4:2:2 format UYVY is included.
bool IsDecoderFormat(PixelFormat format) {
  return format == PixelFormat::kNv12 || format == PixelFormat::kYv12 ||
         format == PixelFormat::kI420 || format == PixelFormat::kUyvy;
}
