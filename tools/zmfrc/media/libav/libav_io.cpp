/*
 * Lets FFmpeg read and write through C++ streams: the stream's address travels as the opaque
 * pointer, and the callbacks turn its state into FFmpeg results. The stream must therefore outlive
 * the context. A stream that cannot tell its position gets no seek callback, so FFmpeg treats it
 * as unseekable.
 */
#include "tools/zmfrc/media/libav/libav_io.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <cstdio>

#include "tools/zmfrc/media/media_error.h"

namespace {

constexpr int kBufferBytes = 1 << 16;

int ReadPacket(void* opaque, uint8_t* buffer, int size) {
  auto& in = *static_cast<std::istream*>(opaque);
  in.read(reinterpret_cast<char*>(buffer), size);
  const auto n = static_cast<int>(in.gcount());
  // Bytes got before the end count as a success; the end is reported by the next call, which gets
  // none.
  if (n > 0) return n;
  return in.bad() ? AVERROR(EIO) : AVERROR_EOF;
}

int64_t SeekIn(void* opaque, int64_t offset, int whence) {
  auto& in = *static_cast<std::istream*>(opaque);
  // A read cut short by the end leaves the fail bit set, and tellg and seekg would then fail.
  in.clear();
  if (whence & AVSEEK_SIZE) {
    // A size query must not move the reader, so the position is saved and restored around the jump
    // to the end.
    const std::streampos here = in.tellg();
    if (here < 0 || !in.seekg(0, std::ios::end)) return AVERROR(ENOSYS);
    const std::streamoff end = in.tellg();
    in.seekg(here);
    return end;
  }
  // The mask drops flag bits that FFmpeg may add to whence.
  const auto dir = (whence & 3) == SEEK_END   ? std::ios::end
                   : (whence & 3) == SEEK_CUR ? std::ios::cur
                                              : std::ios::beg;
  if (!in.seekg(offset, dir)) {
    in.clear();
    return AVERROR(EIO);
  }
  return static_cast<int64_t>(in.tellg());
}

int WritePacket(void* opaque, uint8_t* buffer, int size) {
  auto& out = *static_cast<std::ostream*>(opaque);
  out.write(reinterpret_cast<const char*>(buffer), size);
  return out ? size : AVERROR(EIO);
}

int64_t SeekOut(void* opaque, int64_t offset, int whence) {
  auto& out = *static_cast<std::ostream*>(opaque);
  if (!out) return AVERROR(EIO);
  if (whence & AVSEEK_SIZE) return AVERROR(ENOSYS);
  const auto dir = (whence & 3) == SEEK_END   ? std::ios::end
                   : (whence & 3) == SEEK_CUR ? std::ios::cur
                                              : std::ios::beg;
  if (!out.seekp(offset, dir)) return AVERROR(EIO);
  return static_cast<int64_t>(out.tellp());
}

AVIOContext* Open(bool write, void* stream, bool seekable, int (*read)(void*, uint8_t*, int),
                  int (*writer)(void*, uint8_t*, int), int64_t (*seek)(void*, int64_t, int)) {
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
  AVIOContext* io = buffer ? avio_alloc_context(buffer, kBufferBytes, write ? 1 : 0, stream, read,
                                                writer, seekable ? seek : nullptr)
                           : nullptr;
  if (io == nullptr) {
    av_free(buffer);
    throw MediaError("out of memory for an I/O buffer");
  }
  return io;
}

}  // namespace

AVIOContext* OpenReadContext(std::istream& in) {
  const bool seekable = in.tellg() >= 0;
  // Clears what a failed tell may leave behind, or the first read would get nothing.
  in.clear();
  return Open(false, &in, seekable, ReadPacket, nullptr, SeekIn);
}

AVIOContext* OpenWriteContext(std::ostream& out) {
  const bool seekable = out.tellp() >= 0;
  out.clear();
  return Open(true, &out, seekable, nullptr, WritePacket, SeekOut);
}

void CloseIoContext(AVIOContext*& io) {
  if (io == nullptr) return;
  if (io->write_flag) avio_flush(io);
  // Freed through the context because FFmpeg may have replaced the buffer it was given;
  // avio_context_free leaves it alone.
  av_freep(&io->buffer);
  avio_context_free(&io);
}
