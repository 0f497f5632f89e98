// The four picture layouts the converter carries, as DirectShow lays them out in a sample.
#pragma once

#include <cstdint>
#include <string>

enum class PixelFormat {
  kRgb32,  // B,G,R,X bytes; lines bottom-up in a frame buffer, as AVI and BI_RGB store them
  kYuy2,   // 8-bit 4:2:2 packed Y0 U Y1 V
  kP010,   // 10-bit 4:2:0: 16-bit luma plane, then interleaved 16-bit U,V of height / 2 lines
  kY210,   // 10-bit 4:2:2 packed 16-bit Y0 U Y1 V
};

// Lower-case option names: rgb32, yuy2, p010, y210.
std::string PixelFormatName(PixelFormat format);

// Throws MediaError naming the accepted values when name is none of them.
PixelFormat ParsePixelFormat(const std::string& name);

// Bytes of one frame of width × height in format, or throws MediaError when the size is not
// positive, breaks the format's evenness (YUY2 and Y210 even width; P010 even width and
// height) or is beyond kMaxFrameBytes.
int64_t FrameBytes(PixelFormat format, int32_t width, int32_t height);

// Bytes per line of the first plane: 4 × width (RGB32, Y210), 2 × width (YUY2, P010).
int64_t LineBytes(PixelFormat format, int32_t width);

// The largest frame the tools handle: a sample's size is a 32-bit signed value.
inline constexpr int64_t kMaxFrameBytes = INT32_MAX;

// biBitCount of the picture header: 32, 16, 24 (P010: 12 bits per pixel × 2), 32.
uint16_t BitCount(PixelFormat format);

// biCompression: 0 (BI_RGB) for RGB32, else the fourcc 'YUY2', 'P010', 'Y210'.
uint32_t Compression(PixelFormat format);

// True for P010 and Y210.
bool IsTenBit(PixelFormat format);

// Builds a little-endian fourcc from four characters.
constexpr uint32_t FourCC(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
         static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}
