// YUV4MPEG2 colour spaces and interlace tags, and the repacking between its planar frames and
// the packed (YUY2, UYVY, Y210), semi-planar (P010, NV12) and planar (YV12, I420) frame
// buffers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/zmfrc/media/pixel_format.h"
#include "tools/zmfrc/media/rate.h"
#include "tools/zmfrc/media/video_format.h"

// The C tag a frame of this format is written with: "422" (YUY2, UYVY), "420p10", "422p10",
// and for the 8-bit 4:2:0 formats "420jpeg", "420mpeg2" or "420paldv" by the siting; throws
// MediaError for RGB32.
std::string Y4mColourSpace(PixelFormat format, ChromaSiting siting = ChromaSiting::kCentre);

// The pixel format a C tag is read as: C422 as YUY2, C420p10 as P010, C422p10 as Y210, and
// C420jpeg, C420mpeg2, C420paldv and C420 as I420 (whose planes are Y4M's own); siting is set
// for the 8-bit 4:2:0 tags. Throws MediaError for any other colour space.
PixelFormat PixelFormatFromY4m(const std::string& colourSpace, ChromaSiting& siting);

// I tag → dwInterlaceFlags at rate: p 0, t interlaced top field first, b interlaced bottom
// field first (the field-1-first flag as the rate numbers the fields: InterlaceFlagsFor), m
// interlaced with an irregular field pattern; '?' as p. Throws MediaError otherwise.
uint32_t InterlaceFlagsFromY4m(char tag, const Rate& rate);

// dwInterlaceFlags at rate → I tag (the inverse of the above; flags without kIsInterlaced give p).
char Y4mInterlaceTag(uint32_t flags, const Rate& rate);

// Bytes of one planar frame of this format in a Y4M file.
int64_t Y4mFrameBytes(PixelFormat format, int32_t width, int32_t height);

// Precondition: the sizes are those of Y4mFrameBytes and FrameBytes. 10-bit samples move
// between the low bits (Y4M) and the high bits (P010, Y210) of 16. PlanarToFrame takes the
// formats PixelFormatFromY4m gives; FrameToPlanar every format but RGB32.
void PlanarToFrame(PixelFormat format, int32_t width, int32_t height,
                   const std::vector<uint8_t>& planar, std::vector<uint8_t>& frame);
void FrameToPlanar(PixelFormat format, int32_t width, int32_t height, const uint8_t* frame,
                   std::vector<uint8_t>& planar);
