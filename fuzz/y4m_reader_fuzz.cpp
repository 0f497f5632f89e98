// zmfrc's YUV4MPEG2 reader over an arbitrary stream: the header's tags and the frames.
// Checked: every frame read has the size of the header's picture. Allocations above
// kMemoryLimit fail with std::bad_alloc, as on a machine without the memory, so that a
// header announcing a huge picture is answered with an error instead of exhausting the
// fuzzer; the reader must then fail cleanly like any other refusal.
#include <cstdint>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>

#include "fuzz/frame_reader_check.h"
#include "tools/zmfrc/media/media_error.h"
#include "tools/zmfrc/media/y4m/y4m_reader.h"

namespace {
constexpr size_t kMemoryLimit = size_t{256} << 20;
}  // namespace

// Every non-aligned form of new and delete, so that each pair meets the same heap.
namespace {
void* Allocate(size_t cb) noexcept {
  return cb <= kMemoryLimit ? std::malloc(cb ? cb : 1) : nullptr;
}
void* AllocateOrThrow(size_t cb) {
  void* p = Allocate(cb);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
}  // namespace

void* operator new(size_t cb) { return AllocateOrThrow(cb); }
void* operator new[](size_t cb) { return AllocateOrThrow(cb); }
void* operator new(size_t cb, const std::nothrow_t&) noexcept { return Allocate(cb); }
void* operator new[](size_t cb, const std::nothrow_t&) noexcept { return Allocate(cb); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    Y4mReader reader(in);
    ReadCheckedFrames(reader, 256);
  } catch (const MediaError&) {
  } catch (const std::bad_alloc&) {
  }
  return 0;
}
