/*
 * Lets a caller look at a stream's first bytes and still read it from the start. PeekStart seeks
 * back where it can; elsewhere it wraps the bytes and the stream in a ReplayedInput, whose buffer
 * serves the head first and then pulls from the original streambuf, which must outlive it.
 */
#include "tools/zmfrc/media/replayed_input.h"

#include <algorithm>
#include <cstring>

ReplayedInputBuf::ReplayedInputBuf(std::string head, std::streambuf* rest)
    : head_(std::move(head)), rest_(rest) {
  char* p = head_.data();
  // The get area is head_ itself, so underflow takes nothing from rest_ until the head is used up.
  setg(p, p, p + head_.size());
}

ReplayedInputBuf::int_type ReplayedInputBuf::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  const std::streamsize got = rest_->sgetn(buffer_, sizeof buffer_);
  if (got <= 0) return traits_type::eof();
  setg(buffer_, buffer_, buffer_ + got);
  return traits_type::to_int_type(*gptr());
}

std::streamsize ReplayedInputBuf::xsgetn(char* s, std::streamsize n) {
  // What is buffered first, then large reads straight from the rest, without a copy between.
  const std::streamsize buffered = std::min<std::streamsize>(n, egptr() - gptr());
  std::memcpy(s, gptr(), static_cast<size_t>(buffered));
  gbump(static_cast<int>(buffered));
  if (buffered == n) return n;
  const std::streamsize rest = rest_->sgetn(s + buffered, n - buffered);
  return buffered + std::max<std::streamsize>(rest, 0);
}

std::string PeekStart(std::istream& in, size_t n, std::unique_ptr<ReplayedInput>& replayed) {
  const std::istream::pos_type start = in.tellg();
  std::string head(n, '\0');
  in.read(head.data(), static_cast<std::streamsize>(n));
  head.resize(static_cast<size_t>(in.gcount()));
  // A stream shorter than n sets eofbit and failbit, and seekg would fail while failbit is set.
  in.clear();
  if (start != std::istream::pos_type(-1) && in.seekg(start)) return head;
  in.clear();
  replayed = std::make_unique<ReplayedInput>(head, in);
  return head;
}
