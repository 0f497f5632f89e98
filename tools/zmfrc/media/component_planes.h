// A picture as one plane per component (Y, U, V), the component's samples back to back along
// each line, as Y4M stores frames and FFmpeg's planar formats hold them; and the moves between
// such planes and the converter's frame buffers, by the pixel format table's components.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/pixel_format.h"

struct ComponentPlanes {
  uint8_t* data[kMaxFormatComponents] = {};
  ptrdiff_t stride[kMaxFormatComponents] = {};  // bytes from one line to the next
};

// The planes of format at width × height back to back in one buffer without padding (Y4M's
// frame), and the bytes they take: each component ComponentWidth × ComponentHeight samples of
// the format's sample size.
ComponentPlanes ContiguousComponentPlanes(PixelFormat format, int32_t width, int32_t height,
                                          uint8_t* buffer);
int64_t ComponentPlanesBytes(PixelFormat format, int32_t width, int32_t height);

// Between the planes and a frame buffer of format at width × height (planes back to back at
// PlaneOffset, lines at PlaneLineBytes). 10-bit samples move between the low bits of the planes'
// words and the high bits of the frame's. Precondition: both sides hold the whole picture.
void ComponentPlanesToFrame(PixelFormat format, int32_t width, int32_t height,
                            const ComponentPlanes& from, uint8_t* frame);
void FrameToComponentPlanes(PixelFormat format, int32_t width, int32_t height, const uint8_t* frame,
                            const ComponentPlanes& to);

// A frame buffer of format at `to` size from one at `from` size, component by component: the
// samples both sizes hold are copied, a larger size repeats the last column and line of each
// component (how the tools pad a picture to the converter's sizes), a smaller one drops them
// (how they crop it back). Bytes of `to` that no component sample covers are left as they are.
void ResizeComponents(PixelFormat format, int32_t fromWidth, int32_t fromHeight,
                      const uint8_t* from, int32_t toWidth, int32_t toHeight, uint8_t* to);
