// Reading a size that a header announced without trusting it: the buffer grows only as the
// bytes arrive, so a header that lies about the size cannot make a large allocation.
#pragma once

#include <cstdint>
#include <istream>
#include <vector>

// Reads up to size bytes into buffer (resized to what was read); true when all arrived.
bool ReadUpTo(std::istream& in, std::vector<uint8_t>& buffer, size_t size);
