#include "tools/zmfrc/media/y4m/y4m_layout.h"

#include <algorithm>

#include "tools/zmfrc/media/byte_order.h"
#include "tools/zmfrc/media/media_error.h"
#include "tools/zmfrc/media/video_format.h"

namespace {

uint16_t TenBitToHigh(const uint8_t* p) {
  return static_cast<uint16_t>((ReadLE16(p) & 0x3FF) << 6);
}

void PutLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// The 8-bit 4:2:0 tags with the siting each names; plain C420 is C420jpeg's siting.
struct SitingTag {
  const char* tag;
  ChromaSiting siting;
};
constexpr SitingTag kSitingTags[] = {{"420jpeg", ChromaSiting::kCentre},
                                     {"420mpeg2", ChromaSiting::kLeft},
                                     {"420paldv", ChromaSiting::kTopLeft},
                                     {"420", ChromaSiting::kCentre}};

// True for the formats whose 8-bit 4:2:0 tag names the chroma siting.
bool TagsSiting(const PixelFormatInfo& info) {
  return info.depth == 8 && info.chromaShiftX == 1 && info.chromaShiftY == 1;
}

// Calls row(y4mLine, frameLine, step, count) for every line of every component of a frame of
// this format: y4mLine is the line in Y4M's planes (Y, U, V, each of its samples back to back),
// frameLine the component's first sample on that line of the frame buffer, `step` bytes from
// one of its `count` samples to the next.
template <typename Row>
void ForEachComponentLine(PixelFormat format, int32_t width, int32_t height, Row row) {
  const PixelFormatInfo& info = InfoOf(format);
  size_t y4mAt = 0;
  for (int c = 0; c < info.componentCount; ++c) {
    const ComponentInfo& component = info.component[c];
    const auto count = static_cast<size_t>(ComponentWidth(info, c, width));
    const auto lines = static_cast<size_t>(ComponentHeight(info, c, height));
    const auto planeAt = static_cast<size_t>(PlaneOffset(info, component.plane, width, height));
    const auto pitch = static_cast<size_t>(PlaneLineBytes(info, component.plane, width));
    const size_t y4mLine = count * static_cast<size_t>(info.sampleBytes);
    for (size_t y = 0; y < lines; ++y) {
      row(y4mAt + y * y4mLine, planeAt + y * pitch + static_cast<size_t>(component.offset),
          static_cast<size_t>(component.step), count);
    }
    y4mAt += y4mLine * lines;
  }
}

}  // namespace

std::string Y4mColourSpace(PixelFormat format, ChromaSiting siting) {
  const PixelFormatInfo& info = InfoOf(format);
  if (info.everBottomUp) throw MediaError("y4m holds yuv video, not " + std::string(info.name));
  if (TagsSiting(info)) {
    for (const SitingTag& t : kSitingTags) {
      if (t.siting == siting) return t.tag;
    }
  }
  const char* sampling = info.chromaShiftY == 1 ? "420" : info.chromaShiftX == 1 ? "422" : "444";
  return sampling + std::string(info.depth == 10 ? "p10" : "");
}

PixelFormat PixelFormatFromY4m(const std::string& colourSpace, ChromaSiting& siting) {
  for (const PixelFormatInfo& info : kPixelFormatTable) {
    if (!info.y4mReads) continue;
    if (!TagsSiting(info)) {
      if (colourSpace == Y4mColourSpace(info.format)) return info.format;
      continue;
    }
    for (const SitingTag& t : kSitingTags) {
      if (colourSpace == t.tag) {
        siting = t.siting;
        return info.format;
      }
    }
  }
  throw MediaError(
      "unsupported pixel format: colour space C" + colourSpace +
      " (C422, C420p10, C422p10, C420jpeg, C420mpeg2, C420paldv and C420 are supported)");
}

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
  return 'p';
}

int64_t Y4mFrameBytes(PixelFormat format, int32_t width, int32_t height) {
  Y4mColourSpace(format);             // throws for RGB32
  FrameBytes(format, width, height);  // throws for a bad size
  const PixelFormatInfo& info = InfoOf(format);
  int64_t bytes = 0;
  for (int c = 0; c < info.componentCount; ++c) {
    bytes += int64_t{ComponentWidth(info, c, width)} * ComponentHeight(info, c, height) *
             info.sampleBytes;
  }
  return bytes;
}

// 10-bit samples move between the low bits (Y4M) and the high bits (P010, Y210) of 16.
void PlanarToFrame(PixelFormat format, int32_t width, int32_t height,
                   const std::vector<uint8_t>& planar, std::vector<uint8_t>& frame) {
  frame.resize(static_cast<size_t>(FrameBytes(format, width, height)));
  const bool wide = InfoOf(format).sampleBytes == 2;
  uint8_t* out = frame.data();
  const uint8_t* in = planar.data();
  ForEachComponentLine(format, width, height, [&](size_t from, size_t to, size_t step, size_t n) {
    if (wide) {
      for (size_t x = 0; x < n; ++x) PutLE16(out + to + x * step, TenBitToHigh(in + from + 2 * x));
    } else if (step == 1) {
      std::copy(in + from, in + from + n, out + to);
    } else {
      for (size_t x = 0; x < n; ++x) out[to + x * step] = in[from + x];
    }
  });
}

void FrameToPlanar(PixelFormat format, int32_t width, int32_t height, const uint8_t* frame,
                   std::vector<uint8_t>& planar) {
  planar.resize(static_cast<size_t>(Y4mFrameBytes(format, width, height)));
  const bool wide = InfoOf(format).sampleBytes == 2;
  uint8_t* out = planar.data();
  ForEachComponentLine(format, width, height, [&](size_t to, size_t from, size_t step, size_t n) {
    if (wide) {
      for (size_t x = 0; x < n; ++x) {
        PutLE16(out + to + 2 * x, static_cast<uint16_t>(ReadLE16(frame + from + x * step) >> 6));
      }
    } else if (step == 1) {
      std::copy(frame + from, frame + from + n, out + to);
    } else {
      for (size_t x = 0; x < n; ++x) out[to + x] = frame[from + x * step];
    }
  });
}
