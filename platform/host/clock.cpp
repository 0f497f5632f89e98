// Sleep and the system's tick counters, from the monotonic clock.
#include <chrono>
#include <thread>

#include "platform/host/sync.h"

namespace {

// Every counter here derives from this one steady clock reading, so setting the system time
// doesn't move them.
std::chrono::nanoseconds SinceBoot() { return std::chrono::steady_clock::now().time_since_epoch(); }

}  // namespace

void WINAPI Sleep(DWORD dwMilliseconds) {
  if (dwMilliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

ULONGLONG WINAPI GetTickCount64() {
  return static_cast<ULONGLONG>(
      std::chrono::duration_cast<std::chrono::milliseconds>(SinceBoot()).count());
}

// The cast keeps the low 32 bits, so the value wraps to 0 after 4294967296 ms, about 49.7 days.
DWORD WINAPI GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

DWORD WINAPI timeGetTime() { return GetTickCount(); }

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount) {
  if (!lpPerformanceCount) return FALSE;
  lpPerformanceCount->QuadPart = static_cast<LONGLONG>(SinceBoot().count());
  return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency) {
  if (!lpFrequency) return FALSE;
  // Counts per second, matching the nanoseconds QueryPerformanceCounter stores: a difference of
  // 5000000 is 5 ms.
  lpFrequency->QuadPart = 1000000000;
  return TRUE;
}
