/*
 * Derives plane sizes and sample positions from a layout's format, width and height, without
 * touching picture memory or keeping state. PlaneOf gives the lines and used bytes of a plane, and
 * the pitch check and the plane size build on it. ComponentsOf describes the same bytes as
 * separate runs of samples, so the two must agree for each format.
 */
#include "engine/interpolation/interpolation_picture.h"

namespace {

// Rounds up so that an odd last column or line keeps its chroma: 5 luma samples have 3 chroma
// samples.
int32_t Half(int32_t n) { return (n + 1) / 2; }

ComponentShape Component(int plane, int32_t offset, int32_t step, int32_t width, int32_t height,
                         int shiftX, int shiftY) {
  return ComponentShape{plane, offset, step, width, height, shiftX, shiftY};
}

}  // namespace

int PlaneCount(PictureFormat format) {
  switch (format) {
    case PictureFormat::kP010:
    case PictureFormat::kNv12:
      return 2;
    case PictureFormat::kI420:
    case PictureFormat::kYv12:
      return 3;
    default:
      return 1;
  }
}

PlaneShape PlaneOf(const PictureLayout& layout, int plane) {
  const int32_t w = layout.width;
  const int32_t h = layout.height;
  // An empty shape makes loops over the lines of a bad plane or empty picture do nothing.
  if (plane < 0 || plane >= PlaneCount(layout.format) || w <= 0 || h <= 0) return PlaneShape{};
  switch (layout.format) {
    case PictureFormat::kRgb32:
      return PlaneShape{h, 4 * w};
    case PictureFormat::kYuy2:
    case PictureFormat::kUyvy:
      return PlaneShape{h, 4 * Half(w)};
    case PictureFormat::kY210:
      return PlaneShape{h, 8 * Half(w)};
    case PictureFormat::kP010:
      // A 5 × 5 picture has 5 lines of 10 bytes, then 3 lines of 12 bytes, each holding 3 U V word
      // pairs.
      return plane == 0 ? PlaneShape{h, 2 * w} : PlaneShape{Half(h), 4 * Half(w)};
    case PictureFormat::kNv12:
      return plane == 0 ? PlaneShape{h, w} : PlaneShape{Half(h), 2 * Half(w)};
    case PictureFormat::kI420:
    case PictureFormat::kYv12:
      return plane == 0 ? PlaneShape{h, w} : PlaneShape{Half(h), Half(w)};
  }
  return PlaneShape{};
}

ComponentSet ComponentsOf(const PictureLayout& layout) {
  const int32_t w = layout.width;
  const int32_t h = layout.height;
  const int32_t cw = Half(w);
  const int32_t ch = Half(h);
  // Packed 4:2:2 lines hold whole pairs: an odd width's last pair carries a luma sample past
  // the picture, made along with the others so that no byte of a line is left unwritten.
  const int32_t pairs = 2 * cw;
  ComponentSet set;
  auto add = [&set](const ComponentShape& c) { set.component[set.count++] = c; };
  switch (layout.format) {
    case PictureFormat::kRgb32:
      // The fourth byte is interpolated like the colours. Luma stays -1, as no single component
      // carries it.
      for (int32_t channel = 0; channel < 4; ++channel) add(Component(0, channel, 4, w, h, 0, 0));
      break;
    case PictureFormat::kYuy2:
      set.luma = 0;
      // At width 5 luma lies at bytes 0, 2 to 10, U at 1, 5, 9 and V at 3, 7, 11, which fills all
      // 12 bytes that PlaneOf reports.
      add(Component(0, 0, 2, pairs, h, 0, 0));
      add(Component(0, 1, 4, cw, h, 1, 0));
      add(Component(0, 3, 4, cw, h, 1, 0));
      break;
    case PictureFormat::kUyvy:
      set.luma = 0;
      add(Component(0, 1, 2, pairs, h, 0, 0));
      add(Component(0, 0, 4, cw, h, 1, 0));
      add(Component(0, 2, 4, cw, h, 1, 0));
      break;
    case PictureFormat::kY210:
      set.luma = 0;
      set.wide = true;
      // Offsets and steps are in bytes, so these are twice the YUY2 ones.
      add(Component(0, 0, 4, pairs, h, 0, 0));
      add(Component(0, 2, 8, cw, h, 1, 0));
      add(Component(0, 6, 8, cw, h, 1, 0));
      break;
    case PictureFormat::kP010:
      set.luma = 0;
      set.wide = true;
      add(Component(0, 0, 2, w, h, 0, 0));
      add(Component(1, 0, 4, cw, ch, 1, 1));
      add(Component(1, 2, 4, cw, ch, 1, 1));
      break;
    case PictureFormat::kNv12:
      set.luma = 0;
      add(Component(0, 0, 1, w, h, 0, 0));
      add(Component(1, 0, 2, cw, ch, 1, 1));
      add(Component(1, 1, 2, cw, ch, 1, 1));
      break;
    case PictureFormat::kI420:
    case PictureFormat::kYv12:
      // U and V are treated alike, so their swapped plane order makes no difference here.
      set.luma = 0;
      add(Component(0, 0, 1, w, h, 0, 0));
      add(Component(1, 0, 1, cw, ch, 1, 1));
      add(Component(2, 0, 1, cw, ch, 1, 1));
      break;
  }
  if (w <= 0 || h <= 0) set.count = 0;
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
