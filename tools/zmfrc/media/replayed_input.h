// A stream that gives some bytes already read from another, then the rest of it: how a
// container is told from the first bytes of a pipe, which cannot be read again.
#pragma once

#include <istream>
#include <memory>
#include <streambuf>
#include <string>

class ReplayedInputBuf : public std::streambuf {
 public:
  ReplayedInputBuf(std::string head, std::streambuf* rest);

 protected:
  int_type underflow() override;
  std::streamsize xsgetn(char* s, std::streamsize n) override;

 private:
  std::string head_;
  std::streambuf* rest_;
  char buffer_[1 << 16];
};

class ReplayedInput : public std::istream {
 public:
  ReplayedInput(std::string head, std::istream& rest)
      : std::istream(nullptr), buf_(std::move(head), rest.rdbuf()) {
    rdbuf(&buf_);
  }

 private:
  ReplayedInputBuf buf_;
};

// Reads up to n bytes at the start of in and returns them. When in can seek back, it is left
// where it was; otherwise `replayed` is made to give those bytes and then the rest of in, and
// is the stream to read from.
std::string PeekStart(std::istream& in, size_t n, std::unique_ptr<ReplayedInput>& replayed);
