// Writing a picture's bytes to a stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>

// Writes size bytes in pieces of 256 KiB; check the stream after. A buffered file write of a
// whole 1080p or larger picture in one call costs the kernel up to twice as much as the same
// bytes in pieces that stay in the core's cache.
void WriteInPieces(std::ostream& out, const uint8_t* data, size_t size);
