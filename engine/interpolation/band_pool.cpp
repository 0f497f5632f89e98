/*
 * Shares the bands of a picture between the calling thread and the workers. Run posts a Job,
 * raises the generation and works on its own bands, while workers pick the oldest job with bands
 * left. The Job counters change only under m_mutex, which is released while a band runs or a
 * thread spins or sleeps.
 */
#include "engine/interpolation/band_pool.h"

#include <algorithm>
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
  // Starts at 1 because the caller is a thread too; a processor count of 0 (unknown) leaves no
  // workers, and Run then loops inline.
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

std::shared_ptr<BandPool> BandPool::Shared() {
  static std::mutex mutex;
  static std::weak_ptr<BandPool> shared;
  std::lock_guard<std::mutex> lock(mutex);
  std::shared_ptr<BandPool> pool = shared.lock();
  if (pool == nullptr) {
    pool = std::make_shared<BandPool>(0);
    shared = pool;
  }
  return pool;
}

BandPool::Job* BandPool::FirstOpenJob() const {
  for (Job* job : m_jobs) {
    if (job->next < job->count) return job;
  }
  return nullptr;
}

void BandPool::TakeBands(Job& job, std::unique_lock<std::mutex>& lock) {
  while (job.next < job.count) {
    const int band = job.next++;
    ++job.busy;
    lock.unlock();
    (*job.band)(band);
    lock.lock();
    --job.busy;
  }
  if (job.busy == 0) {
    job.finished.store(true, std::memory_order_release);
    m_done.notify_all();
  }
}

void BandPool::WorkerLoop() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    if (Job* job = FirstOpenJob()) {
      TakeBands(*job, lock);
      continue;
    }
    // Read under the same lock as the empty search: a Run posted during the unlocked spin changes
    // m_generation, so the wait returns at once instead of missing it.
    const unsigned seen = m_generation;
    SpinFor(lock, [&] { return m_postedGeneration.load(std::memory_order_acquire) != seen; });
    m_wake.wait(lock, [&] { return m_stopping || m_generation != seen; });
    if (m_stopping) return;
  }
}

void BandPool::Run(int count, const std::function<void(int)>& band) {
  if (count <= 0) return;
  if (m_workers.empty() || count == 1) {
    for (int i = 0; i < count; ++i) band(i);
    return;
  }
  Job job;
  job.band = &band;
  job.count = count;
  std::unique_lock<std::mutex> lock(m_mutex);
  m_jobs.push_back(&job);
  ++m_generation;
  m_postedGeneration.store(m_generation, std::memory_order_release);
  m_wake.notify_all();
  TakeBands(job, lock);
  SpinFor(lock, [&] { return job.finished.load(std::memory_order_acquire); });
  // The caller's TakeBands has used up next, so busy == 0 means every band has returned. Holding
  // the mutex again also means no worker still touches job, which lives on this stack.
  m_done.wait(lock, [&] { return job.busy == 0; });
  m_jobs.erase(std::find(m_jobs.begin(), m_jobs.end(), &job));
}
