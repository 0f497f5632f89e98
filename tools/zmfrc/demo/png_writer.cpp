#include "tools/zmfrc/demo/png_writer.h"

#include <zlib.h>

#include <stdexcept>

#include "tools/zmfrc/media/byte_order.h"

namespace {

// Appends chunk type and data with its length and CRC (over type and data).
void AppendChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
  AppendBE32(png, static_cast<uint32_t>(data.size()));
  const size_t crcStart = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, png.data() + crcStart, static_cast<uInt>(png.size() - crcStart));
  AppendBE32(png, static_cast<uint32_t>(crc));
}

// Each line after its filter byte: Sub (the byte to its left subtracted), which turns the flat
// areas and steady gradients of a contact sheet into runs that deflate well.
std::vector<uint8_t> FilteredLines(const RgbImage& image) {
  const size_t line = static_cast<size_t>(image.width) * 3;
  std::vector<uint8_t> raw;
  raw.reserve((line + 1) * static_cast<size_t>(image.height));
  for (int32_t y = 0; y < image.height; ++y) {
    raw.push_back(1);  // filter type Sub
    const uint8_t* row = image.pixels.data() + static_cast<size_t>(y) * line;
    for (size_t i = 0; i < line; ++i)
      raw.push_back(static_cast<uint8_t>(row[i] - (i >= 3 ? row[i - 3] : 0)));
  }
  return raw;
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> z(size);
  if (compress2(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) !=
      Z_OK) {
    throw std::runtime_error("cannot compress the picture");
  }
  z.resize(size);
  return z;
}

}  // namespace

std::vector<uint8_t> EncodePng(const RgbImage& image) {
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
  AppendChunk(png, "IDAT", Deflate(FilteredLines(image)));
  AppendChunk(png, "IEND", {});
  return png;
}
