// FFmpeg I/O contexts over the standard streams the command opens, so that its inputs and
// outputs (temporary files, pipes, standard streams) stay under its own control.
#pragma once

#include <istream>
#include <ostream>

struct AVIOContext;

// Reads in; seekable when in can tell its position. Throws MediaError when out of memory.
AVIOContext* OpenReadContext(std::istream& in);

// Writes to out; seekable when out can tell its position (a file, not a pipe). Throws
// MediaError when out of memory. A write that fails gives FFmpeg an I/O error.
AVIOContext* OpenWriteContext(std::ostream& out);

// Frees the context and its buffer (after flushing, for an output) and sets it to null.
void CloseIoContext(AVIOContext*& io);
