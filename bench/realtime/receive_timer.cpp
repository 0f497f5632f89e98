/*
 * Puts TimedReceive in a pin's method table, where it notes each sample's arrival and passes the
 * call on. Attach saves the original entry and the clock in globals, Detach restores the entry,
 * and TakeArrivals empties the list. Since the state is global, one attachment can exist at a
 * time.
 */
#include "bench/realtime/receive_timer.h"

#include <mutex>

namespace {

typedef HRESULT(STDMETHODCALLTYPE* ReceiveFunction)(IMemInputPin*, IMediaSample*);
// IUnknown's three methods, GetAllocator, NotifyAllocator, GetAllocatorRequirements.
constexpr int kReceiveSlot = 6;

// Guards g_arrivals only; the other globals are set before the entry is replaced.
std::mutex g_lock;
void** g_table = nullptr;
ReceiveFunction g_receive = nullptr;
IReferenceClock* g_clock = nullptr;
LARGE_INTEGER g_frequency;
std::vector<Arrival> g_arrivals;

// Method tables usually lie in read-only memory, so the page is made writable for the store and
// then given its old protection back.
void Replace(void** entry, void* function) {
  DWORD protection = 0;
  VirtualProtect(entry, sizeof(void*), PAGE_READWRITE, &protection);
  *entry = function;
  VirtualProtect(entry, sizeof(void*), protection, &protection);
  FlushInstructionCache(GetCurrentProcess(), entry, sizeof(void*));
}

HRESULT STDMETHODCALLTYPE TimedReceive(IMemInputPin* pin, IMediaSample* sample) {
  Arrival arrival = {0, 0, -1};
  if (g_clock != nullptr) g_clock->GetTime(&arrival.clock);
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  arrival.counter = REFERENCE_TIME(double(now.QuadPart) * 1e7 / double(g_frequency.QuadPart));
  REFERENCE_TIME stop = 0;
  if (sample == nullptr || FAILED(sample->GetTime(&arrival.start, &stop))) arrival.start = -1;
  {
    // Released before the pin's Receive runs, which may block for long.
    std::lock_guard<std::mutex> hold(g_lock);
    g_arrivals.push_back(arrival);
  }
  return g_receive(pin, sample);
}

}  // namespace

HRESULT AttachReceiveTimer(IMemInputPin* pin, IReferenceClock* clock) {
  if (pin == nullptr) return E_POINTER;
  if (g_table != nullptr) return E_UNEXPECTED;
  QueryPerformanceFrequency(&g_frequency);
  g_clock = clock;
  if (g_clock != nullptr) g_clock->AddRef();
  g_table = *reinterpret_cast<void***>(pin);
  // Saved before the swap, because TimedReceive may be called as soon as the entry changes.
  g_receive = reinterpret_cast<ReceiveFunction>(g_table[kReceiveSlot]);
  g_arrivals.reserve(4096);
  Replace(&g_table[kReceiveSlot], reinterpret_cast<void*>(&TimedReceive));
  return S_OK;
}

void DetachReceiveTimer() {
  if (g_table == nullptr) return;
  Replace(&g_table[kReceiveSlot], reinterpret_cast<void*>(g_receive));
  g_table = nullptr;
  if (g_clock != nullptr) g_clock->Release();
  g_clock = nullptr;
}

std::vector<Arrival> TakeArrivals() {
  std::lock_guard<std::mutex> hold(g_lock);
  std::vector<Arrival> out;
  out.swap(g_arrivals);
  return out;
}
