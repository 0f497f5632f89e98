// The two checksums a PNG file needs: CRC-32 (ISO 3309, of chunks) and Adler-32 (of zlib data).
#pragma once

#include <cstddef>
#include <cstdint>

// CRC-32 of size bytes continuing from crc (start with 0).
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);

// Adler-32 of size bytes continuing from adler (start with 1).
uint32_t Adler32(const uint8_t* data, size_t size, uint32_t adler = 1);
