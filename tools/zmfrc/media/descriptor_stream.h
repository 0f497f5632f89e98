// Writing through a file descriptor with every byte counted: a stream buffer that keeps the
// system's reason for the first write that failed, and a copy between descriptors that fails on
// any short count.
#pragma once

#include <cstddef>
#include <streambuf>
#include <vector>

// An output stream buffer over a file descriptor. A write is retried until every byte is taken;
// a failed write makes the stream fail and keeps its errno (error()). Seeks and tellp go to the
// descriptor (a pipe cannot seek: -1, not an error). The descriptor is closed by Close or the
// destructor when the buffer owns it.
class DescriptorBuffer : public std::streambuf {
 public:
  DescriptorBuffer(int fd, bool owned);
  ~DescriptorBuffer() override;
  DescriptorBuffer(const DescriptorBuffer&) = delete;
  DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

  // Writes what is buffered and closes an owned descriptor; false when a write or the close
  // failed (error() says why).
  bool Close();
  // The errno of the first failed write or close; 0 when none failed.
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override;
  pos_type seekpos(pos_type pos, std::ios_base::openmode) override;

 private:
  // Writes what is buffered, then data; false (error_ set) when a write fails.
  bool Write(const char* data, size_t size);
  bool Drain();

  int fd_;
  bool owned_;
  int error_ = 0;
  std::vector<char> buffer_;
};

// Writes size bytes to fd whatever the counts of single writes; 0, or the errno of the write
// that failed.
int WriteAll(int fd, const char* data, size_t size);

// Copies everything from the descriptor from to the descriptor to, checking every count.
// Returns 0, or the errno of the read (*readFailed set) or write that failed.
int CopyDescriptor(int from, int to, bool* readFailed = nullptr);

// Opens path for writing in binary mode (flags as open(2) takes them beside O_WRONLY or
// O_RDWR); -1 with errno as open(2).
int OpenBinary(const char* path, int flags, int mode = 0666);

// The descriptor of standard output, switched to binary mode where the system has text mode.
int StandardOutputDescriptor();
