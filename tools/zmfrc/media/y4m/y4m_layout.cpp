#include "tools/zmfrc/media/y4m/y4m_layout.h"

#include "tools/zmfrc/media/byte_order.h"
#include "tools/zmfrc/media/media_error.h"
#include "tools/zmfrc/media/video_format.h"

namespace {

uint16_t TenBitToHigh(const uint8_t* p) { return static_cast<uint16_t>((ReadLE16(p) & 0x3FF) << 6); }

void PutLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

std::string Y4mColourSpace(PixelFormat format) {
  switch (format) {
    case PixelFormat::kYuy2: return "422";
    case PixelFormat::kP010: return "420p10";
    case PixelFormat::kY210: return "422p10";
    case PixelFormat::kRgb32: break;
  }
  throw MediaError("y4m holds yuy2, p010 or y210 video, not rgb32");
}

PixelFormat PixelFormatFromY4m(const std::string& colourSpace) {
  for (PixelFormat f : {PixelFormat::kYuy2, PixelFormat::kP010, PixelFormat::kY210}) {
    if (colourSpace == Y4mColourSpace(f)) return f;
  }
  throw MediaError("unsupported pixel format: colour space C" + colourSpace +
                   " (C422, C420p10 and C422p10 are supported)");
}

uint32_t InterlaceFlagsFromY4m(char tag, const Rate& rate) {
  switch (tag) {
    case 'p':
    case '?': return 0;
    case 't': return InterlaceFlagsFor(FieldOrder::kTopFirst, rate);
    case 'b': return InterlaceFlagsFor(FieldOrder::kBottomFirst, rate);
    case 'm': return InterlaceFlagsFor(FieldOrder::kMixed, rate);
    default: break;
  }
  throw MediaError(std::string("unknown interlace tag I") + tag);
}

char Y4mInterlaceTag(uint32_t flags, const Rate& rate) {
  switch (FieldOrderOf(flags, rate)) {
    case FieldOrder::kProgressive: return 'p';
    case FieldOrder::kTopFirst: return 't';
    case FieldOrder::kBottomFirst: return 'b';
    case FieldOrder::kMixed: return 'm';
  }
  return 'p';
}

int64_t Y4mFrameBytes(PixelFormat format, int32_t width, int32_t height) {
  Y4mColourSpace(format);             // throws for RGB32
  FrameBytes(format, width, height);  // throws for a size the format cannot take
  const int64_t luma = int64_t{width} * height;
  if (format == PixelFormat::kYuy2) return 2 * luma;  // Y, then U and V at half width
  if (format == PixelFormat::kP010) return 3 * luma;  // 16-bit Y, U and V at half size
  return 4 * luma;                                    // 16-bit Y, U and V at half width
}

void PlanarToFrame(PixelFormat format, int32_t width, int32_t height,
                   const std::vector<uint8_t>& planar, std::vector<uint8_t>& frame) {
  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);
  const size_t cw = w / 2;
  frame.resize(static_cast<size_t>(FrameBytes(format, width, height)));
  if (format == PixelFormat::kYuy2) {
    const uint8_t* y = planar.data();
    const uint8_t* u = y + w * h;
    const uint8_t* v = u + cw * h;
    for (size_t row = 0; row < h; ++row) {
      uint8_t* out = frame.data() + row * w * 2;
      for (size_t c = 0; c < cw; ++c) {
        out[4 * c] = y[row * w + 2 * c];
        out[4 * c + 1] = u[row * cw + c];
        out[4 * c + 2] = y[row * w + 2 * c + 1];
        out[4 * c + 3] = v[row * cw + c];
      }
    }
  } else if (format == PixelFormat::kY210) {
    const uint8_t* y = planar.data();
    const uint8_t* u = y + 2 * w * h;
    const uint8_t* v = u + 2 * cw * h;
    for (size_t row = 0; row < h; ++row) {
      uint8_t* out = frame.data() + row * w * 4;
      for (size_t c = 0; c < cw; ++c) {
        PutLE16(out + 8 * c, TenBitToHigh(y + 2 * (row * w + 2 * c)));
        PutLE16(out + 8 * c + 2, TenBitToHigh(u + 2 * (row * cw + c)));
        PutLE16(out + 8 * c + 4, TenBitToHigh(y + 2 * (row * w + 2 * c + 1)));
        PutLE16(out + 8 * c + 6, TenBitToHigh(v + 2 * (row * cw + c)));
      }
    }
  } else if (format == PixelFormat::kP010) {
    const size_t ch = h / 2;
    const uint8_t* y = planar.data();
    const uint8_t* u = y + 2 * w * h;
    const uint8_t* v = u + 2 * cw * ch;
    for (size_t i = 0; i < w * h; ++i) PutLE16(frame.data() + 2 * i, TenBitToHigh(y + 2 * i));
    uint8_t* uv = frame.data() + 2 * w * h;
    for (size_t i = 0; i < cw * ch; ++i) {
      PutLE16(uv + 4 * i, TenBitToHigh(u + 2 * i));
      PutLE16(uv + 4 * i + 2, TenBitToHigh(v + 2 * i));
    }
  }
}

void FrameToPlanar(PixelFormat format, int32_t width, int32_t height,
                   const uint8_t* frame, std::vector<uint8_t>& planar) {
  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);
  const size_t cw = w / 2;
  planar.resize(static_cast<size_t>(Y4mFrameBytes(format, width, height)));
  if (format == PixelFormat::kYuy2) {
    uint8_t* y = planar.data();
    uint8_t* u = y + w * h;
    uint8_t* v = u + cw * h;
    for (size_t row = 0; row < h; ++row) {
      const uint8_t* in = frame + row * w * 2;
      for (size_t c = 0; c < cw; ++c) {
        y[row * w + 2 * c] = in[4 * c];
        u[row * cw + c] = in[4 * c + 1];
        y[row * w + 2 * c + 1] = in[4 * c + 2];
        v[row * cw + c] = in[4 * c + 3];
      }
    }
  } else if (format == PixelFormat::kY210) {
    uint8_t* y = planar.data();
    uint8_t* u = y + 2 * w * h;
    uint8_t* v = u + 2 * cw * h;
    for (size_t row = 0; row < h; ++row) {
      const uint8_t* in = frame + row * w * 4;
      for (size_t c = 0; c < cw; ++c) {
        PutLE16(y + 2 * (row * w + 2 * c), static_cast<uint16_t>(ReadLE16(in + 8 * c) >> 6));
        PutLE16(u + 2 * (row * cw + c), static_cast<uint16_t>(ReadLE16(in + 8 * c + 2) >> 6));
        PutLE16(y + 2 * (row * w + 2 * c + 1), static_cast<uint16_t>(ReadLE16(in + 8 * c + 4) >> 6));
        PutLE16(v + 2 * (row * cw + c), static_cast<uint16_t>(ReadLE16(in + 8 * c + 6) >> 6));
      }
    }
  } else if (format == PixelFormat::kP010) {
    const size_t ch = h / 2;
    uint8_t* y = planar.data();
    uint8_t* u = y + 2 * w * h;
    uint8_t* v = u + 2 * cw * ch;
    for (size_t i = 0; i < w * h; ++i) {
      PutLE16(y + 2 * i, static_cast<uint16_t>(ReadLE16(frame + 2 * i) >> 6));
    }
    const uint8_t* uv = frame + 2 * w * h;
    for (size_t i = 0; i < cw * ch; ++i) {
      PutLE16(u + 2 * i, static_cast<uint16_t>(ReadLE16(uv + 4 * i) >> 6));
      PutLE16(v + 2 * i, static_cast<uint16_t>(ReadLE16(uv + 4 * i + 2) >> 6));
    }
  }
}
