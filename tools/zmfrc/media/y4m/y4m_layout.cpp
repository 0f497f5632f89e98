/*
 * Maps pixel formats and interlace flags to the tags of a Y4M header and back, and repacks frames
 * to and from the planar layout. The two directions share one siting table, and for the other
 * formats reading compares the tag with what Y4mColourSpace would write, so the spellings cannot
 * drift apart. Repacking treats the planar buffer as component planes laid end to end.
 */
#include "tools/zmfrc/media/y4m/y4m_layout.h"

#include "tools/zmfrc/media/component_planes.h"
#include "tools/zmfrc/media/media_error.h"
#include "tools/zmfrc/media/video_format.h"

namespace {

// The 8-bit 4:2:0 tags with the siting each names; plain C420 is C420jpeg's siting.
struct SitingTag {
  const char* tag;
  ChromaSiting siting;
};
// Order matters when writing: kCentre has two rows and the first match wins, so 420jpeg must stay
// ahead of 420.
constexpr SitingTag kSitingTags[] = {{"420jpeg", ChromaSiting::kCentre},
                                     {"420mpeg2", ChromaSiting::kLeft},
                                     {"420paldv", ChromaSiting::kTopLeft},
                                     {"420", ChromaSiting::kCentre}};

// True for the formats whose 8-bit 4:2:0 tag names the chroma siting.
bool TagsSiting(const PixelFormatInfo& info) {
  // A shift of 1 halves the chroma in that direction. P010 fails on depth, so its tag carries no
  // siting.
  return info.depth == 8 && info.chromaShiftX == 1 && info.chromaShiftY == 1;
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
  // The vertical shift is tested first because 4:2:0 has both shifts set; the other order would
  // name P010 422p10.
  const char* sampling = info.chromaShiftY == 1 ? "420" : info.chromaShiftX == 1 ? "422" : "444";
  return sampling + std::string(info.depth == 10 ? "p10" : "");
}

PixelFormat PixelFormatFromY4m(const std::string& colourSpace, ChromaSiting& siting) {
  for (const PixelFormatInfo& info : kPixelFormatTable) {
    // Formats can share a tag, as YUY2 and UYVY share 422; this flag picks the one that reading
    // gives. It must stay off for RGB32, for which the Y4mColourSpace call below would throw.
    if (!info.y4mReads) continue;
    if (!TagsSiting(info)) {
      // A match here leaves siting as the caller had it.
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
  return ComponentPlanesBytes(format, width, height);
}

void PlanarToFrame(PixelFormat format, int32_t width, int32_t height,
                   const std::vector<uint8_t>& planar, std::vector<uint8_t>& frame) {
  frame.resize(static_cast<size_t>(FrameBytes(format, width, height)));
  // The planes are only read.
  auto* buffer = const_cast<uint8_t*>(planar.data());
  ComponentPlanesToFrame(format, width, height,
                         ContiguousComponentPlanes(format, width, height, buffer), frame.data());
}

void FrameToPlanar(PixelFormat format, int32_t width, int32_t height, const uint8_t* frame,
                   std::vector<uint8_t>& planar) {
  // Must precede the planar.data() call below, since growing the vector can move its storage.
  planar.resize(static_cast<size_t>(Y4mFrameBytes(format, width, height)));
  FrameToComponentPlanes(format, width, height, frame,
                         ContiguousComponentPlanes(format, width, height, planar.data()));
}
