/*
 * Makes an output picture from mapped frames one plane at a time, treating each plane as plain
 * lines of bytes, so no step here depends on the pixel format. The weave takes its layout from the
 * previous frame and goes straight into the output where the pitches allow it, otherwise through a
 * scratch plane. The copies move line bytes only and leave the output's padding as it was.
 */
#include "gst/frame_pictures.h"

#include <cstring>

#include "engine/picture_copy.h"
#include "formats/frame_geometry.h"

namespace {

// One plane as the engine's copies see a packed frame: `lines` lines at `pitch` bytes.
FrameGeometry PlaneGeometry(const PlaneShape& shape, int64_t pitch) {
  FrameGeometry g;
  // Width is in bytes, not pixels, and equals lineWidth; only the stride carries the padding.
  g.width = shape.lineBytes;
  g.height = shape.lines;
  g.stride = static_cast<int32_t>(pitch);
  g.lineWidth = shape.lineBytes;
  return g;
}

int64_t PlaneSize(const PlaneShape& shape, int64_t pitch) { return pitch * shape.lines; }

uint8_t* PlaneData(const GstVideoFrame& frame, int p) {
  return static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, p));
}

void CopyLines(uint8_t* to, int64_t toPitch, const uint8_t* from, int64_t fromPitch,
               const PlaneShape& shape) {
  for (int32_t line = 0; line < shape.lines; ++line) {
    std::memcpy(to + line * toPitch, from + line * fromPitch, static_cast<size_t>(shape.lineBytes));
  }
}

}  // namespace

void WeaveFrame(const ElementFormat& format, GstVideoFrame* out, const GstVideoFrame& prev,
                const GstVideoFrame& cur, int opening, int closing, bool topFieldFirst,
                std::vector<uint8_t>* scratch) {
  const PictureLayout layout = LayoutOfFrame(format, prev);
  for (int p = 0; p < PlaneCount(layout.format); ++p) {
    const PlaneShape shape = PlaneOf(layout, p);
    const int64_t inPitch = GST_VIDEO_FRAME_PLANE_STRIDE(&prev, p);
    const int64_t outPitch = GST_VIDEO_FRAME_PLANE_STRIDE(out, p);
    uint8_t* target = PlaneData(*out, p);
    // The weave takes a single source geometry for both pictures, so two pitches could not be
    // described to it.
    if (GST_VIDEO_FRAME_PLANE_STRIDE(&cur, p) != inPitch) {
      CopyLines(target, outPitch, PlaneData(prev, p), inPitch, shape);
      continue;
    }
    const FrameGeometry source = PlaneGeometry(shape, inPitch);
    const SourcePicture earlier{PlaneData(prev, p), PlaneSize(shape, inPitch)};
    const SourcePicture later{PlaneData(cur, p), PlaneSize(shape, inPitch)};
    const int fieldOrder = topFieldFirst ? 1 : 0;
    if (outPitch >= inPitch) {
      WeaveFieldPicture(TargetPicture{target, PlaneSize(shape, outPitch)},
                        PlaneGeometry(shape, outPitch), earlier, later, source, opening, closing,
                        fieldOrder);
      continue;
    }
    scratch->resize(static_cast<size_t>(PlaneSize(shape, inPitch)));
    WeaveFieldPicture(TargetPicture{scratch->data(), PlaneSize(shape, inPitch)}, source, earlier,
                      later, source, opening, closing, fieldOrder);
    CopyLines(target, outPitch, scratch->data(), inPitch, shape);
  }
}

void CopyPlanes(const PictureLayout& layout, const PictureView& from, GstVideoFrame* out) {
  for (int p = 0; p < PlaneCount(layout.format); ++p) {
    CopyLines(PlaneData(*out, p), GST_VIDEO_FRAME_PLANE_STRIDE(out, p), from.plane[p],
              layout.pitch[p], PlaneOf(layout, p));
  }
}

// One differing plane is enough for false.
bool SamePitches(const PictureLayout& layout, const GstVideoFrame& out) {
  for (int p = 0; p < PlaneCount(layout.format); ++p) {
    if (GST_VIDEO_FRAME_PLANE_STRIDE(&out, p) != layout.pitch[p]) return false;
  }
  return true;
}
