/*
 * Copies pictures between component planes and the converter's frame buffers, and resizes a frame
 * buffer. Both copying functions share one walk, ForEachComponentLine, which finds each line on
 * both sides from the pixel format table and hands it to a lambda that moves the bytes one way or
 * the other. ContiguousComponentPlanes and ComponentPlanesBytes use the same component sizes, so a
 * caller can allocate the bytes, lay the planes over them and then copy. ResizeComponents walks by
 * itself, since both its sides are frame buffers, of different sizes. Nothing is kept between
 * calls.
 */
#include "tools/zmfrc/media/component_planes.h"

#include <algorithm>

#include "tools/zmfrc/media/byte_order.h"

namespace {

constexpr int kTenBitShift = 6;  // 10-bit samples in the high bits of a frame's words

// Byte by byte, so p needs no alignment and the result is the same on every machine's byte order.
void PutLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Calls line(planeLine, frameLine, step, count) for every line of every component: planeLine is
// the line in the component's plane, frameLine the component's first sample on that line of
// the frame buffer, `step` bytes from one of its `count` samples to the next.
template <typename Line>
void ForEachComponentLine(PixelFormat format, int32_t width, int32_t height,
                          const ComponentPlanes& planes, uint8_t* frame, Line line) {
  const PixelFormatInfo& info = InfoOf(format);
  for (int c = 0; c < info.componentCount; ++c) {
    const ComponentInfo& component = info.component[c];
    const auto count = static_cast<size_t>(ComponentWidth(info, c, width));
    const int32_t lines = ComponentHeight(info, c, height);
    // Components sharing a plane start at their own offsets in it; step then passes over the
    // samples of the others.
    uint8_t* first = frame + PlaneOffset(info, component.plane, width, height) + component.offset;
    const int64_t pitch = PlaneLineBytes(info, component.plane, width);
    for (int32_t y = 0; y < lines; ++y) {
      // The planes' line comes first whichever way the bytes go, so the two callers' lambdas take
      // in and out in opposite order.
      line(planes.data[c] + planes.stride[c] * y, first + pitch * y,
           static_cast<size_t>(component.step), count);
    }
  }
}

}  // namespace

ComponentPlanes ContiguousComponentPlanes(PixelFormat format, int32_t width, int32_t height,
                                          uint8_t* buffer) {
  const PixelFormatInfo& info = InfoOf(format);
  ComponentPlanes planes;
  for (int c = 0; c < info.componentCount; ++c) {
    planes.data[c] = buffer;
    planes.stride[c] = ptrdiff_t{ComponentWidth(info, c, width)} * info.sampleBytes;
    // The next plane starts right after this one's last line: 4 samples by 2 lines at 2 bytes give
    // a stride of 8 and move buffer by 16.
    buffer += planes.stride[c] * ComponentHeight(info, c, height);
  }
  return planes;
}

int64_t ComponentPlanesBytes(PixelFormat format, int32_t width, int32_t height) {
  const PixelFormatInfo& info = InfoOf(format);
  int64_t bytes = 0;
  for (int c = 0; c < info.componentCount; ++c) {
    // Widened first, so that the product is formed in 64 bits.
    bytes += int64_t{ComponentWidth(info, c, width)} * ComponentHeight(info, c, height) *
             info.sampleBytes;
  }
  return bytes;
}

void ComponentPlanesToFrame(PixelFormat format, int32_t width, int32_t height,
                            const ComponentPlanes& from, uint8_t* frame) {
  const bool wide = InfoOf(format).sampleBytes == 2;
  ForEachComponentLine(format, width, height, from, frame,
                       [wide](const uint8_t* in, uint8_t* out, size_t step, size_t n) {
                         if (wide) {
                           for (size_t x = 0; x < n; ++x) {
                             const auto v = static_cast<uint16_t>(ReadLE16(in + 2 * x) & 0x3FF);
                             // Sample 1023 (0x3FF) becomes 0xFFC0: ten bits on top, six zero bits
                             // below.
                             PutLE16(out + x * step, static_cast<uint16_t>(v << kTenBitShift));
                           }
                         } else if (step == 1) {
                           std::copy(in, in + n, out);
                         } else {
                           // Interleaved samples: the bytes between the steps belong to other
                           // components and are left alone.
                           for (size_t x = 0; x < n; ++x) out[x * step] = in[x];
                         }
                       });
}

void FrameToComponentPlanes(PixelFormat format, int32_t width, int32_t height, const uint8_t* frame,
                            const ComponentPlanes& to) {
  const bool wide = InfoOf(format).sampleBytes == 2;
  // The walk names the frame's lines writable; this direction only reads them.
  ForEachComponentLine(
      format, width, height, to, const_cast<uint8_t*>(frame),
      [wide](uint8_t* out, const uint8_t* in, size_t step, size_t n) {
        if (wide) {
          for (size_t x = 0; x < n; ++x) {
            // The low six bits are dropped, so 0xFFC0 and 0xFFFF both give 1023.
            PutLE16(out + 2 * x, static_cast<uint16_t>(ReadLE16(in + x * step) >> kTenBitShift));
          }
        } else if (step == 1) {
          std::copy(in, in + n, out);
        } else {
          for (size_t x = 0; x < n; ++x) out[x] = in[x * step];
        }
      });
}

void ResizeComponents(PixelFormat format, int32_t fromWidth, int32_t fromHeight,
                      const uint8_t* from, int32_t toWidth, int32_t toHeight, uint8_t* to) {
  const PixelFormatInfo& info = InfoOf(format);
  const auto sample = static_cast<size_t>(info.sampleBytes);
  for (int c = 0; c < info.componentCount; ++c) {
    const ComponentInfo& component = info.component[c];
    const int32_t fromCount = ComponentWidth(info, c, fromWidth);
    const int32_t fromLines = ComponentHeight(info, c, fromHeight);
    const int32_t toCount = ComponentWidth(info, c, toWidth);
    const int32_t toLines = ComponentHeight(info, c, toHeight);
    // With no source sample there is nothing to repeat, and fromLines - 1 below could point ahead
    // of the buffer.
    if (fromCount <= 0 || fromLines <= 0) continue;
    const uint8_t* fromFirst =
        from + PlaneOffset(info, component.plane, fromWidth, fromHeight) + component.offset;
    uint8_t* toFirst =
        to + PlaneOffset(info, component.plane, toWidth, toHeight) + component.offset;
    const int64_t fromPitch = PlaneLineBytes(info, component.plane, fromWidth);
    const int64_t toPitch = PlaneLineBytes(info, component.plane, toWidth);
    const auto step = static_cast<size_t>(component.step);
    for (int32_t y = 0; y < toLines; ++y) {
      const uint8_t* in = fromFirst + fromPitch * std::min(y, fromLines - 1);
      uint8_t* out = toFirst + toPitch * y;
      int32_t x = 0;
      if (step == sample) {  // samples back to back: the common part in one copy
        x = std::min(toCount, fromCount);
        std::copy_n(in, sample * static_cast<size_t>(x), out);
      }
      // Goes on after the copied part, or from 0 where samples are interleaved. Going from 6
      // samples to 8, x = 6 and x = 7 both take sample 5.
      for (; x < toCount; ++x) {
        std::copy_n(in + step * static_cast<size_t>(std::min(x, fromCount - 1)), sample,
                    out + step * static_cast<size_t>(x));
      }
    }
  }
}
