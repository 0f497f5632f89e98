/*
 * Shares the numbered bands of one job among worker threads and the caller. Run posts the job
 * under the mutex and raises the generation, the threads draw band numbers from m_next until none
 * are left, and a thread that then finds no band running signals the end. Waiting threads spin
 * briefly before they sleep.
 */
#include "engine/interpolation/band_pool.h"

#include <chrono>

namespace {

constexpr std::chrono::microseconds kSpinTime{200};

}  // namespace

template <typename Ready>
void BandPool::SpinFor(std::unique_lock<std::mutex>& lock, const Ready& ready) {
  lock.unlock();
  const auto until = std::chrono::steady_clock::now() + kSpinTime;
  while (!ready() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  lock.lock();
}

BandPool::BandPool(int threads) {
  if (threads <= 0) threads = static_cast<int>(std::thread::hardware_concurrency());
  // Starts at 1 because the caller is a thread too; if the processor count is reported as 0, Run
  // works on the caller alone.
  for (int i = 1; i < threads; ++i) m_workers.emplace_back([this] { WorkerLoop(); });
}

BandPool::~BandPool() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  for (std::thread& worker : m_workers) worker.join();
}

void BandPool::TakeBands(std::unique_lock<std::mutex>& lock) {
  while (m_next < m_count) {
    const int band = m_next++;
    ++m_busy;
    lock.unlock();
    (*m_band)(band);
    lock.lock();
    --m_busy;
  }
  if (m_busy == 0) {
    m_finished.store(true, std::memory_order_release);
    m_done.notify_all();
  }
}

void BandPool::WorkerLoop() {
  std::unique_lock<std::mutex> lock(m_mutex);
  unsigned seen = m_generation;
  for (;;) {
    SpinFor(lock, [&] { return m_postedGeneration.load(std::memory_order_acquire) != seen; });
    // Spinning is only a shortcut; the decision is made here, under the lock.
    m_wake.wait(lock, [&] { return m_stopping || m_generation != seen; });
    if (m_stopping) return;
    seen = m_generation;
    TakeBands(lock);
  }
}

void BandPool::Run(int count, const std::function<void(int)>& band) {
  if (count <= 0) return;
  if (m_workers.empty() || count == 1) {
    for (int i = 0; i < count; ++i) band(i);
    return;
  }
  std::unique_lock<std::mutex> lock(m_mutex);
  m_band = &band;
  m_count = count;
  m_next = 0;
  ++m_generation;
  m_finished.store(false, std::memory_order_relaxed);
  m_postedGeneration.store(m_generation, std::memory_order_release);
  m_wake.notify_all();
  TakeBands(lock);
  SpinFor(lock, [&] { return m_finished.load(std::memory_order_acquire); });
  // Run can't return while a band is running, since m_band points to the caller's function.
  m_done.wait(lock, [&] { return m_next >= m_count && m_busy == 0; });
  m_band = nullptr;
  // A worker that wakes late finds no band to take and so never touches the cleared pointer.
  m_count = 0;
}
