#include "engine/interpolation/interpolation_picture.h"

int PlaneCount(PixelFormat format) { return InfoOf(format).planeCount; }

PlaneShape PlaneOf(const PictureLayout& layout, int plane) {
  const PixelFormatInfo& info = InfoOf(layout.format);
  if (plane < 0 || plane >= info.planeCount || layout.width <= 0 || layout.height <= 0) {
    return PlaneShape{};
  }
  return PlaneShape{PlaneLines(info, plane, layout.height),
                    static_cast<int32_t>(PlaneLineBytes(info, plane, layout.width))};
}

ComponentSet ComponentsOf(const PictureLayout& layout) {
  const PixelFormatInfo& info = InfoOf(layout.format);
  ComponentSet set;
  if (layout.width <= 0 || layout.height <= 0) return set;
  set.luma = info.everBottomUp ? -1 : 0;  // RGB: luma from R, G, B
  set.wide = info.depth > 8;
  for (int c = 0; c < info.componentCount; ++c) {
    const ComponentInfo& from = info.component[c];
    const PlaneInfo& plane = info.plane[from.plane];
    // A packed 4:2:2 line holds whole pairs: an odd width's last pair carries a luma sample
    // past the picture, made along with the others so that no byte of a line is left
    // unwritten. So a component counts the samples of its plane's units.
    const int32_t units = RoundUpShift(layout.width, plane.shiftX);
    ComponentShape& to = set.component[set.count++];
    to.plane = from.plane;
    to.offset = from.offset;
    to.step = from.step;
    to.width = units << (plane.shiftX - from.shiftX);
    to.height = ComponentHeight(info, c, layout.height);
    to.shiftX = from.shiftX;
    to.shiftY = from.shiftY;
  }
  return set;
}

bool IsInterpolable(const PictureLayout& layout) {
  // Checked before PlaneOf is called, whose 32-bit products rely on bounded sides.
  if (layout.width <= 0 || layout.height <= 0 || layout.width > kMaxInterpolationSide ||
      layout.height > kMaxInterpolationSide) {
    return false;
  }
  for (int p = 0; p < PlaneCount(layout.format); ++p) {
    // Also refuses negative pitches, since line bytes are positive here.
    if (layout.pitch[p] < PlaneOf(layout, p).lineBytes) return false;
  }
  return true;
}

int64_t PlaneBytes(const PictureLayout& layout, int plane) {
  const PlaneShape shape = PlaneOf(layout, plane);
  // Returns before the pitch is indexed, so an out-of-range plane number reads nothing outside the
  // array.
  if (shape.lines <= 0) return 0;
  // The last line counts without padding: 25 lines of 100 bytes at pitch 128 take 128 × 24 + 100 =
  // 3172 bytes.
  return layout.pitch[plane] * (shape.lines - 1) + shape.lineBytes;
}
