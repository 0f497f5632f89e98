#include "tools/zmfrc/demo/png_writer.h"

#include <algorithm>

#include "tools/zmfrc/media/byte_order.h"
#include "tools/zmfrc/demo/checksums.h"

namespace {

// Appends chunk type and data with its length and CRC (over type and data).
void AppendChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
  AppendBE32(png, static_cast<uint32_t>(data.size()));
  const size_t crcStart = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  AppendBE32(png, Crc32(png.data() + crcStart, png.size() - crcStart));
}

// A zlib stream of stored deflate blocks holding raw.
std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& raw) {
  constexpr size_t kMaxBlock = 65535;
  std::vector<uint8_t> z = {0x78, 0x01};  // deflate, 32 KiB window, no dictionary, fastest
  size_t pos = 0;
  do {
    const size_t n = std::min(kMaxBlock, raw.size() - pos);
    const bool last = pos + n == raw.size();
    z.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00 (stored)
    AppendLE16(z, static_cast<uint16_t>(n));
    AppendLE16(z, static_cast<uint16_t>(~n));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
             raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
    pos += n;
  } while (pos < raw.size());
  AppendBE32(z, Adler32(raw.data(), raw.size()));
  return z;
}

}  // namespace

std::vector<uint8_t> EncodePng(const RgbImage& image) {
  const size_t line = static_cast<size_t>(image.width) * 3;
  std::vector<uint8_t> raw;
  raw.reserve((line + 1) * static_cast<size_t>(image.height));
  for (int32_t y = 0; y < image.height; ++y) {
    raw.push_back(0);  // filter type None
    const auto* row = image.pixels.data() + static_cast<size_t>(y) * line;
    raw.insert(raw.end(), row, row + line);
  }
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  AppendBE32(ihdr, static_cast<uint32_t>(image.width));
  AppendBE32(ihdr, static_cast<uint32_t>(image.height));
  ihdr.push_back(8);  // bit depth
  ihdr.push_back(2);  // colour type RGB
  ihdr.push_back(0);  // compression: deflate
  ihdr.push_back(0);  // filter method 0
  ihdr.push_back(0);  // no interlace
  AppendChunk(png, "IHDR", ihdr);
  AppendChunk(png, "IDAT", StoredZlib(raw));
  AppendChunk(png, "IEND", {});
  return png;
}
