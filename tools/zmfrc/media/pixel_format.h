// The picture layouts the converter carries, as DirectShow lays them out in a sample: the rows
// of the pixel format table (formats/pixel_format.h), with the tools' own rules of size. RGB32
// frame buffers are bottom-up, as AVI and BI_RGB store them; every other format top-down.
#pragma once

#include <cstdint>
#include <string>

#include "formats/pixel_format.h"

// Lower-case option names: rgb32, yuy2, p010, y210, i420, yv12, nv12, uyvy.
std::string PixelFormatName(PixelFormat format);

// The names of every format, comma-separated, for messages.
std::string PixelFormatNames();

// Throws MediaError naming the accepted values when name is none of them.
PixelFormat ParsePixelFormat(const std::string& name);

// Bytes of one frame of width × height in format, its planes back to back (an odd size's
// chroma rounded up, a packed 4:2:2 line of whole pairs), or throws MediaError when the size
// is not positive or is beyond kMaxFrameBytes.
int64_t FrameBytes(PixelFormat format, int32_t width, int32_t height);

// Throws MediaError ("yuy2 needs an even width, not 321x240") when the size splits a chroma
// sample: an odd width for 4:2:2 and 4:2:0, an odd height for 4:2:0. The converter takes only
// such sizes; the tools pad the others to them (ConverterSize).
void RequireWholeChroma(PixelFormat format, int32_t width, int32_t height);

// The size the converter carries a picture at: width and height rounded up to keep the chroma
// whole (the same size when it already does).
struct PictureSize {
  int32_t width = 0;
  int32_t height = 0;
};
PictureSize ConverterSize(PixelFormat format, int32_t width, int32_t height);

// Bytes per line of the first plane: 4 × width (RGB32, Y210), 2 × width (YUY2, P010, UYVY),
// width (NV12, YV12, I420).
int64_t LineBytes(PixelFormat format, int32_t width);

// The largest frame the tools handle: a sample's size is a 32-bit signed value.
inline constexpr int64_t kMaxFrameBytes = INT32_MAX;

// biBitCount of the picture header: 32, 16, 24 (P010: 12 bits per pixel × 2), 32; 12 for the
// 8-bit 4:2:0 formats, 16 for UYVY.
uint16_t BitCount(PixelFormat format);

// biCompression: 0 (BI_RGB) for RGB32, else the fourcc 'YUY2', 'P010', 'Y210', 'NV12',
// 'YV12', 'I420', 'UYVY'.
uint32_t Compression(PixelFormat format);

// True for P010 and Y210.
bool IsTenBit(PixelFormat format);

// True for the 4:2:0 formats: P010, NV12, YV12, I420.
bool Is420(PixelFormat format);
