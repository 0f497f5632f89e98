// YUV4MPEG2 colour spaces and interlace tags, and the repacking between its planar frames and
// the packed (YUY2, Y210) and semi-planar (P010) frame buffers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/zmfrc/media/pixel_format.h"
#include "tools/zmfrc/media/rate.h"

// The C tag of a pixel format ("422", "420p10", "422p10"); throws MediaError for RGB32.
std::string Y4mColourSpace(PixelFormat format);

// The pixel format of a C tag; throws MediaError for any other colour space.
PixelFormat PixelFormatFromY4m(const std::string& colourSpace);

// I tag → dwInterlaceFlags at rate: p 0, t interlaced top field first, b interlaced bottom
// field first (the field-1-first flag as the rate numbers the fields: InterlaceFlagsFor), m
// interlaced with an irregular field pattern; '?' as p. Throws MediaError otherwise.
uint32_t InterlaceFlagsFromY4m(char tag, const Rate& rate);

// dwInterlaceFlags at rate → I tag (the inverse of the above; flags without kIsInterlaced give p).
char Y4mInterlaceTag(uint32_t flags, const Rate& rate);

// Bytes of one planar frame of this format in a Y4M file.
int64_t Y4mFrameBytes(PixelFormat format, int32_t width, int32_t height);

// Precondition: the sizes are those of Y4mFrameBytes and FrameBytes. 10-bit samples move
// between the low bits (Y4M) and the high bits (P010, Y210) of 16.
void PlanarToFrame(PixelFormat format, int32_t width, int32_t height,
                   const std::vector<uint8_t>& planar, std::vector<uint8_t>& frame);
void FrameToPlanar(PixelFormat format, int32_t width, int32_t height,
                   const uint8_t* frame, std::vector<uint8_t>& planar);
