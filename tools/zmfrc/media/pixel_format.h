// The picture layouts the converter carries, as DirectShow lays them out in a sample.
#pragma once

#include <cstdint>
#include <string>

enum class PixelFormat {
  kRgb32,  // B,G,R,X bytes; lines bottom-up in a frame buffer, as AVI and BI_RGB store them
  kYuy2,   // 8-bit 4:2:2 packed Y0 U Y1 V
  kP010,   // 10-bit 4:2:0: 16-bit luma plane, then interleaved 16-bit U,V of height / 2 lines
  kY210,   // 10-bit 4:2:2 packed 16-bit Y0 U Y1 V
  kNv12,   // 8-bit 4:2:0: luma plane, then interleaved U,V of height / 2 lines
  kYv12,   // 8-bit 4:2:0: luma plane, then V and U planes of width / 2 × height / 2
  kI420,   // 8-bit 4:2:0: luma plane, then U and V planes (IYUV, and Y4M's 4:2:0 layout)
  kUyvy,   // 8-bit 4:2:2 packed U Y0 V Y1
};

// Every format, in the order the messages list them.
inline constexpr PixelFormat kPixelFormats[] = {
    PixelFormat::kRgb32, PixelFormat::kYuy2, PixelFormat::kP010, PixelFormat::kY210,
    PixelFormat::kI420,  PixelFormat::kYv12, PixelFormat::kNv12, PixelFormat::kUyvy};

// Lower-case option names: rgb32, yuy2, p010, y210, i420, yv12, nv12, uyvy.
std::string PixelFormatName(PixelFormat format);

// The names of every format, comma-separated, for messages.
std::string PixelFormatNames();

// Throws MediaError naming the accepted values when name is none of them.
PixelFormat ParsePixelFormat(const std::string& name);

// Bytes of one frame of width × height in format, or throws MediaError when the size is not
// positive, breaks the format's evenness (every format but RGB32 an even width; the 4:2:0
// formats an even height too) or is beyond kMaxFrameBytes.
int64_t FrameBytes(PixelFormat format, int32_t width, int32_t height);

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

// True for the formats the converter takes only once they are switched on by its settings:
// NV12, YV12, I420 and UYVY.
bool IsDecoderFormat(PixelFormat format);

// Builds a little-endian fourcc from four characters.
constexpr uint32_t FourCC(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
         static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}
