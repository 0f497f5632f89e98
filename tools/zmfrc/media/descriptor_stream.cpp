/*
 * Gathers small writes in a buffer and sends them to a file descriptor, and offers the plain
 * descriptor helpers beside it. Everything DescriptorBuffer writes passes through Write, which
 * hands the pending bytes and the caller's data to WriteTwo in that order; Drain is the same with
 * no data. The first error stays in error_, and after it Write sends nothing more. WriteAll shares
 * WriteTwo's retry loop, and CopyDescriptor is built on WriteAll.
 */
#include "tools/zmfrc/media/descriptor_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <iostream>
#ifdef _WIN32
#include <io.h>
#else
#include <sys/uio.h>
#endif

namespace {

// As a C library's file buffer: small writes gather here, a picture's bytes go on at once.
constexpr size_t kBufferBytes = 8 * 1024;

#ifndef O_BINARY
// Zero, so that OpenBinary's flag changes nothing where the system does not define it.
constexpr int O_BINARY = 0;
#endif

// Writes the two pieces in order (the second may be empty), in one call where the system
// gathers, retrying on a short count or an interrupted call; errno, or 0.
int WriteTwo(int fd, const char* first, size_t firstSize, const char* second, size_t secondSize) {
  while (firstSize + secondSize > 0) {
#ifdef _WIN32
    const bool one = firstSize > 0;
    const ssize_t n = one ? write(fd, first, static_cast<unsigned>(firstSize))
                          : write(fd, second, static_cast<unsigned>(secondSize));
#else
    iovec pieces[2] = {{const_cast<char*>(first), firstSize},
                       {const_cast<char*>(second), secondSize}};
    const ssize_t n = firstSize > 0 ? writev(fd, pieces, 2) : write(fd, second, secondSize);
#endif
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;  // no progress: the device takes nothing
    size_t done = static_cast<size_t>(n);
    // A short count uses up the first piece before the second: with 100 and 1000 bytes to go, 250
    // taken means 100 and 150, leaving 850 of the second.
    const size_t fromFirst = done < firstSize ? done : firstSize;
    first += fromFirst;
    firstSize -= fromFirst;
    done -= fromFirst;
    second += done;
    secondSize -= done;
  }
  return 0;
}

// lseek with 64-bit offsets on every system (Windows' lseek has 32).
int64_t Seek(int fd, int64_t offset, int whence) {
#ifdef _WIN32
  return _lseeki64(fd, offset, whence);
#else
  return static_cast<int64_t>(lseek(fd, static_cast<off_t>(offset), whence));
#endif
}

}  // namespace

DescriptorBuffer::DescriptorBuffer(int fd, bool owned) : fd_(fd), owned_(owned) {
  buffer_.resize(kBufferBytes);
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

DescriptorBuffer::~DescriptorBuffer() { Close(); }

bool DescriptorBuffer::Close() {
  const bool drained = Drain();
  if (owned_ && fd_ >= 0) {
    // An earlier write error is kept over the one from close, as it came first.
    if (close(fd_) != 0 && error_ == 0) error_ = errno;
  }
  // Keeps the destructor's own Close from closing the same number again, which may by then belong
  // to another file.
  fd_ = -1;
  return drained && error_ == 0;
}

bool DescriptorBuffer::Write(const char* data, size_t size) {
  // Counted before setp, which moves pptr back to the start; the bytes themselves stay in buffer_
  // for WriteTwo.
  const size_t pending = static_cast<size_t>(pptr() - pbase());
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  if (error_ != 0) return false;
  if (fd_ < 0) {
    error_ = EBADF;
    return false;
  }
  error_ = WriteTwo(fd_, buffer_.data(), pending, data, size);
  return error_ == 0;
}

bool DescriptorBuffer::Drain() { return Write(nullptr, 0); }

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  // Called with eof, this is only a flush, and must return something other than eof to report
  // success.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize DescriptorBuffer::xsputn(const char* s, std::streamsize n) {
  const auto size = static_cast<size_t>(n);
  // With 8000 of the 8192 bytes pending, 100 more are just copied, 500 are copied after a drain,
  // and 10000 go out directly behind the pending ones.
  if (size <= static_cast<size_t>(epptr() - pptr())) {
    traits_type::copy(pptr(), s, size);
    pbump(static_cast<int>(size));
    return n;
  }
  if (size >= buffer_.size()) return Write(s, size) ? n : 0;
  if (!Drain()) return 0;
  traits_type::copy(pptr(), s, size);
  pbump(static_cast<int>(size));
  return n;
}

int DescriptorBuffer::sync() { return Drain() ? 0 : -1; }

DescriptorBuffer::pos_type DescriptorBuffer::seekoff(off_type off, std::ios_base::seekdir dir,
                                                     std::ios_base::openmode) {
  if (fd_ < 0) return pos_type(off_type(-1));
  if (off == 0 && dir == std::ios_base::cur) {  // tellp: no write needed
    const int64_t at = Seek(fd_, 0, SEEK_CUR);
    // The descriptor stands behind the stream by what is still buffered: at 16384 with 100 bytes
    // pending, the position is 16484.
    return at < 0 ? pos_type(off_type(-1)) : pos_type(off_type(at) + (pptr() - pbase()));
  }
  // Buffered bytes belong at the old position, so they must go out before the descriptor moves;
  // this also makes SEEK_CUR count from the stream's own position.
  if (!Drain()) return pos_type(off_type(-1));
  const int whence = dir == std::ios_base::beg   ? SEEK_SET
                     : dir == std::ios_base::cur ? SEEK_CUR
                                                 : SEEK_END;
  const int64_t at = Seek(fd_, static_cast<int64_t>(off), whence);
  return at < 0 ? pos_type(off_type(-1)) : pos_type(off_type(at));
}

DescriptorBuffer::pos_type DescriptorBuffer::seekpos(pos_type pos, std::ios_base::openmode mode) {
  return seekoff(off_type(pos), std::ios_base::beg, mode);
}

int CopyDescriptor(int from, int to, bool* readFailed) {
  std::vector<char> buffer(1 << 20);
  if (readFailed) *readFailed = false;
  for (;;) {
    const ssize_t n = read(from, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (readFailed) *readFailed = true;
      return errno;
    }
    // A count of 0 from read is the end of the input.
    if (n == 0) return 0;
    if (const int error = WriteAll(to, buffer.data(), static_cast<size_t>(n))) return error;
  }
}

int WriteAll(int fd, const char* data, size_t size) { return WriteTwo(fd, data, size, nullptr, 0); }

int OpenBinary(const char* path, int flags, int mode) { return open(path, flags | O_BINARY, mode); }

int StandardOutputDescriptor() {
  // Text already buffered in cout or stdout must leave first, or bytes written straight to the
  // descriptor would overtake it.
  std::cout.flush();
  std::fflush(stdout);
#ifdef _WIN32
  _setmode(1, _O_BINARY);
#endif
  return 1;
}
