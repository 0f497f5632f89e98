// A fixed set of worker threads that run the bands of one picture. The calling thread works
// too, so a pool of one thread runs everything on the caller.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class BandPool {
 public:
  // threads <= 0: one per processor.
  explicit BandPool(int threads);
  ~BandPool();
  BandPool(const BandPool&) = delete;
  BandPool& operator=(const BandPool&) = delete;

  int Threads() const { return static_cast<int>(m_workers.size()) + 1; }

  // Calls band(i) for every i in [0, count), spread over the threads; returns when all are done.
  // Not reentrant: one Run at a time.
  void Run(int count, const std::function<void(int)>& band);

 private:
  void WorkerLoop();
  void TakeBands(std::unique_lock<std::mutex>& lock);
  // Waits a little, unlocked, until `ready` holds or the time is up: the bands of one picture
  // follow each other within microseconds, and a sleeping thread takes far longer to wake.
  template <typename Ready>
  static void SpinFor(std::unique_lock<std::mutex>& lock, const Ready& ready);

  std::vector<std::thread> m_workers;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_done;
  // The job of the current Run.
  const std::function<void(int)>* m_band = nullptr;
  int m_count = 0;
  int m_next = 0;
  int m_busy = 0;
  unsigned m_generation = 0;
  // Copies of m_generation and of "m_next >= m_count && m_busy == 0", read while spinning.
  std::atomic<unsigned> m_postedGeneration{0};
  std::atomic<bool> m_finished{true};
  bool m_stopping = false;
};
