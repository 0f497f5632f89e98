// Failures of the nothrow operator new on demand, for the construction paths that report a
// failed allocation through an HRESULT. The header replaces the program's nothrow operator
// new and new[]: include it in exactly one source of a test program. Every other allocation
// goes on as usual; each nothrow one goes through the usual operator new, so delete matches.
#pragma once

#include <atomic>
#include <cstddef>
#include <new>

namespace failing_new {

// Nothrow allocations still to succeed before the next one fails; negative: none fails.
inline std::atomic<long> g_nBeforeFailure{-1};
inline std::atomic<bool> g_bFailed{false};

// The nth nothrow allocation from now (0: the next) fails, and only that one.
inline void FailAfter(long n) {
  g_bFailed = false;
  g_nBeforeFailure = n;
}
// No more failures; whether one was given since FailAfter.
inline bool Stop() {
  g_nBeforeFailure = -1;
  return g_bFailed;
}

inline void* Allocate(std::size_t cb, void* (*allocate)(std::size_t)) noexcept {
  long n = g_nBeforeFailure.load();
  while (n >= 0 && !g_nBeforeFailure.compare_exchange_weak(n, n - 1)) {
  }
  if (n == 0) {
    g_bFailed = true;
    return nullptr;
  }
  try {
    return allocate(cb);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace failing_new

void* operator new(std::size_t cb, const std::nothrow_t&) noexcept {
  return failing_new::Allocate(cb, [](std::size_t n) { return ::operator new(n); });
}
void* operator new[](std::size_t cb, const std::nothrow_t&) noexcept {
  return failing_new::Allocate(cb, [](std::size_t n) { return ::operator new[](n); });
}
