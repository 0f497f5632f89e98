// Reversing the line order of a picture (top-down ↔ bottom-up).
#pragma once

#include <cstddef>
#include <cstdint>

// Precondition: data holds rows × rowBytes bytes.
void FlipRows(uint8_t* data, size_t rows, size_t rowBytes);
