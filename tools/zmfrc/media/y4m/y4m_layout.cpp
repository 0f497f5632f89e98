/*
 * Maps Y4M's colour space and interlace tags to the program's pixel formats and interlace flags
 * and back, and moves samples between Y4M's planes and frame buffers. One table of siting tags
 * serves both writing and reading, so a tag that is written can be read back. Y4mFrameBytes gives
 * the planar size both directions rest on: FrameToPlanar sizes its output by it, and PlanarToFrame
 * reads its input on the assumption that it is that long. Both step through two pixels per chroma
 * sample, with cw = w / 2, and assume rows and planes without padding.
 */
#include "tools/zmfrc/media/y4m/y4m_layout.h"

#include <algorithm>

#include "tools/zmfrc/media/byte_order.h"
#include "tools/zmfrc/media/media_error.h"
#include "tools/zmfrc/media/video_format.h"

namespace {

// Only the low ten bits of the file's sample count. They end up at the top of the 16, with the low
// six bits zero: 0x0200 becomes 0x8000 and 0x03FF becomes 0xFFC0.
uint16_t TenBitToHigh(const uint8_t* p) {
  return static_cast<uint16_t>((ReadLE16(p) & 0x3FF) << 6);
}

// Writing byte by byte gives the same file on a host of either byte order, and p needs no
// alignment.
void PutLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// The 8-bit 4:2:0 tags with the siting each names; plain C420 is C420jpeg's siting.
struct SitingTag {
  const char* tag;
  ChromaSiting siting;
};
// The order matters for writing: Y4mColourSpace takes the first row whose siting fits, so
// "420jpeg" must stand before "420" to be the tag written for kCentre. Reading compares whole
// tags, so there the order is free.
constexpr SitingTag kSitingTags[] = {{"420jpeg", ChromaSiting::kCentre},
                                     {"420mpeg2", ChromaSiting::kLeft},
                                     {"420paldv", ChromaSiting::kTopLeft},
                                     {"420", ChromaSiting::kCentre}};

// Byte offsets of Y0, U, Y1, V in a packed 4:2:2 pair of pixels.
struct PackedOrder {
  size_t y0, u, y1, v;
};
// UYVY stores U, Y0, V, Y1, hence the offsets 1, 0, 3, 2. Every other format gets the YUY2 order,
// so call this only for the two packed 8-bit formats.
PackedOrder PackedOrderOf(PixelFormat format) {
  return format == PixelFormat::kUyvy ? PackedOrder{1, 0, 3, 2} : PackedOrder{0, 1, 2, 3};
}

}  // namespace

// The siting counts only for the 8-bit 4:2:0 formats; the others ignore it.
std::string Y4mColourSpace(PixelFormat format, ChromaSiting siting) {
  switch (format) {
    case PixelFormat::kYuy2:
    case PixelFormat::kUyvy:
      return "422";
    case PixelFormat::kP010:
      return "420p10";
    case PixelFormat::kY210:
      return "422p10";
    case PixelFormat::kNv12:
    case PixelFormat::kYv12:
    case PixelFormat::kI420:
      for (const SitingTag& t : kSitingTags) {
        if (t.siting == siting) return t.tag;
      }
      break;
    case PixelFormat::kRgb32:
      break;
  }
  throw MediaError("y4m holds yuv video, not rgb32");
}

PixelFormat PixelFormatFromY4m(const std::string& colourSpace, ChromaSiting& siting) {
  // Comparing with what Y4mColourSpace writes keeps these tags spelled in one place. YUY2 and UYVY
  // share "422", and only YUY2 is listed, so C422 is read as YUY2. siting keeps the caller's value
  // on this path.
  for (PixelFormat f : {PixelFormat::kYuy2, PixelFormat::kP010, PixelFormat::kY210}) {
    if (colourSpace == Y4mColourSpace(f)) return f;
  }
  for (const SitingTag& t : kSitingTags) {
    if (colourSpace == t.tag) {
      siting = t.siting;
      return PixelFormat::kI420;
    }
  }
  throw MediaError(
      "unsupported pixel format: colour space C" + colourSpace +
      " (C422, C420p10, C422p10, C420jpeg, C420mpeg2, C420paldv and C420 are supported)");
}

// The flags depend on the rate as well as the tag, so the rate must be known before this is
// called.
uint32_t InterlaceFlagsFromY4m(char tag, const Rate& rate) {
  switch (tag) {
    case 'p':
    case '?':
      return 0;
    case 't':
      return InterlaceFlagsFor(FieldOrder::kTopFirst, rate);
    case 'b':
      return InterlaceFlagsFor(FieldOrder::kBottomFirst, rate);
    case 'm':
      return InterlaceFlagsFor(FieldOrder::kMixed, rate);
    default:
      break;
  }
  throw MediaError(std::string("unknown interlace tag I") + tag);
}

char Y4mInterlaceTag(uint32_t flags, const Rate& rate) {
  switch (FieldOrderOf(flags, rate)) {
    case FieldOrder::kProgressive:
      return 'p';
    case FieldOrder::kTopFirst:
      return 't';
    case FieldOrder::kBottomFirst:
      return 'b';
    case FieldOrder::kMixed:
      return 'm';
  }
  // The four orders above have returned already; this gives any other value a defined result.
  return 'p';
}

int64_t Y4mFrameBytes(PixelFormat format, int32_t width, int32_t height) {
  // Called only for its exception; the tag itself is dropped.
  Y4mColourSpace(format);                                        // throws for RGB32
  const int64_t frameBytes = FrameBytes(format, width, height);  // throws for a bad size
  // Widening before the multiplication keeps large sizes from overflowing 32 bits. For P010 at
  // 1920 × 1080, luma is 2,073,600 samples and the result 6,220,800 bytes: 4,147,200 of Y and
  // 1,036,800 each of U and V.
  const int64_t luma = int64_t{width} * height;
  switch (format) {
    case PixelFormat::kP010:
      return 3 * luma;  // 16-bit Y, U and V at half size
    case PixelFormat::kY210:
      return 4 * luma;  // 16-bit Y, U and V at half width
    default:
      return frameBytes;  // 8-bit: the same samples as the frame, in other places
  }
}

// There is one branch for each format PixelFormatFromY4m can return. The plane pointers are not
// checked against planar's size, so the caller must have filled it completely.
void PlanarToFrame(PixelFormat format, int32_t width, int32_t height,
                   const std::vector<uint8_t>& planar, std::vector<uint8_t>& frame) {
  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);
  const size_t cw = w / 2;
  frame.resize(static_cast<size_t>(FrameBytes(format, width, height)));
  if (format == PixelFormat::kI420) {
    // The copy runs for planar's length, not the frame's, so planar must not be the longer one.
    std::copy(planar.begin(), planar.end(), frame.begin());
  } else if (format == PixelFormat::kYuy2) {
    const uint8_t* y = planar.data();
    // The planes follow each other directly. In a 4 × 2 picture Y takes bytes 0 to 7, U 8 to 11
    // and V 12 to 15.
    const uint8_t* u = y + w * h;
    const uint8_t* v = u + cw * h;
    for (size_t row = 0; row < h; ++row) {
      uint8_t* out = frame.data() + row * w * 2;
      for (size_t c = 0; c < cw; ++c) {
        // Each chroma sample serves two pixels, so one step writes four bytes. In row 0, c = 1
        // puts Y2, U1, Y3 and V1 into bytes 4 to 7.
        out[4 * c] = y[row * w + 2 * c];
        out[4 * c + 1] = u[row * cw + c];
        out[4 * c + 2] = y[row * w + 2 * c + 1];
        out[4 * c + 3] = v[row * cw + c];
      }
    }
  } else if (format == PixelFormat::kY210) {
    const uint8_t* y = planar.data();
    // Samples are two bytes here, so every plane size and sample index is doubled to give a byte
    // offset.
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
    // 4:2:0 halves the chroma rows too, so U and V hold cw × ch samples each, where Y210 has cw ×
    // h.
    const size_t ch = h / 2;
    const uint8_t* y = planar.data();
    const uint8_t* u = y + 2 * w * h;
    const uint8_t* v = u + 2 * cw * ch;
    for (size_t i = 0; i < w * h; ++i) PutLE16(frame.data() + 2 * i, TenBitToHigh(y + 2 * i));
    // The interleaved chroma starts right after the 2 × w × h luma bytes; each U,V pair takes four
    // bytes, U first.
    uint8_t* uv = frame.data() + 2 * w * h;
    for (size_t i = 0; i < cw * ch; ++i) {
      PutLE16(uv + 4 * i, TenBitToHigh(u + 2 * i));
      PutLE16(uv + 4 * i + 2, TenBitToHigh(v + 2 * i));
    }
  }
}

// The reverse of PlanarToFrame, for more formats. frame comes without a length, so the caller must
// make sure that it holds FrameBytes bytes.
void FrameToPlanar(PixelFormat format, int32_t width, int32_t height, const uint8_t* frame,
                   std::vector<uint8_t>& planar) {
  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);
  const size_t cw = w / 2;
  // Y4mFrameBytes throws for RGB32 or a bad size before planar is touched.
  planar.resize(static_cast<size_t>(Y4mFrameBytes(format, width, height)));
  if (format == PixelFormat::kYuy2 || format == PixelFormat::kUyvy) {
    // YUY2 and UYVY differ only in these four offsets, so one loop serves both.
    const PackedOrder order = PackedOrderOf(format);
    uint8_t* y = planar.data();
    uint8_t* u = y + w * h;
    uint8_t* v = u + cw * h;
    for (size_t row = 0; row < h; ++row) {
      const uint8_t* in = frame + row * w * 2;
      for (size_t c = 0; c < cw; ++c) {
        y[row * w + 2 * c] = in[4 * c + order.y0];
        u[row * cw + c] = in[4 * c + order.u];
        y[row * w + 2 * c + 1] = in[4 * c + order.y1];
        v[row * cw + c] = in[4 * c + order.v];
      }
    }
  } else if (format == PixelFormat::kI420 || format == PixelFormat::kYv12 ||
             format == PixelFormat::kNv12) {
    // Y, then U and V planes of cw × h / 2 each.
    const size_t chroma = cw * (h / 2);
    const uint8_t* first = frame + w * h;  // U (I420), V (YV12) or the U,V pairs (NV12)
    uint8_t* u = planar.data() + w * h;
    uint8_t* v = u + chroma;
    std::copy(frame, frame + w * h, planar.data());
    if (format == PixelFormat::kNv12) {
      for (size_t i = 0; i < chroma; ++i) {
        u[i] = first[2 * i];
        v[i] = first[2 * i + 1];
      }
    } else {
      // I420 stores U before V and YV12 V before U, while Y4M wants U first. For YV12 the two
      // copies therefore swap their destinations.
      const bool uFirst = format == PixelFormat::kI420;
      std::copy(first, first + chroma, uFirst ? u : v);
      std::copy(first + chroma, first + 2 * chroma, uFirst ? v : u);
    }
  } else if (format == PixelFormat::kY210) {
    uint8_t* y = planar.data();
    uint8_t* u = y + 2 * w * h;
    uint8_t* v = u + 2 * cw * h;
    for (size_t row = 0; row < h; ++row) {
      const uint8_t* in = frame + row * w * 4;
      for (size_t c = 0; c < cw; ++c) {
        // The shift undoes TenBitToHigh: 0xFFC0 becomes 0x03FF again. Anything in the low six bits
        // of the frame's sample is lost.
        PutLE16(y + 2 * (row * w + 2 * c), static_cast<uint16_t>(ReadLE16(in + 8 * c) >> 6));
        PutLE16(u + 2 * (row * cw + c), static_cast<uint16_t>(ReadLE16(in + 8 * c + 2) >> 6));
        PutLE16(y + 2 * (row * w + 2 * c + 1),
                static_cast<uint16_t>(ReadLE16(in + 8 * c + 4) >> 6));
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
    // Splits the U,V pairs into two planes; pair i lies at byte 4 × i and gives sample i of each
    // plane.
    const uint8_t* uv = frame + 2 * w * h;
    for (size_t i = 0; i < cw * ch; ++i) {
      PutLE16(u + 2 * i, static_cast<uint16_t>(ReadLE16(uv + 4 * i) >> 6));
      PutLE16(v + 2 * i, static_cast<uint16_t>(ReadLE16(uv + 4 * i + 2) >> 6));
    }
  }
}
