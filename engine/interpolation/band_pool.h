// A fixed set of worker threads that run the bands of pictures. The calling thread works too,
// so a pool of one thread runs everything on the caller. Several callers may run at once (the
// converters of one process share a pool): each works on its own bands, and the workers help
// the callers in the order they came.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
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

  // The process's pool of one thread per processor, made when the first holder asks for it and
  // ended when the last one lets it go.
  static std::shared_ptr<BandPool> Shared();

  int Threads() const { return static_cast<int>(m_workers.size()) + 1; }

  // Calls band(i) for every i in [0, count), spread over the threads; returns when all are done.
  // A band must not call Run.
  void Run(int count, const std::function<void(int)>& band);

 private:
  // The bands of one Run, on its caller's stack while it waits.
  struct Job {
    const std::function<void(int)>* band = nullptr;
    int count = 0;
    int next = 0;
    int busy = 0;
    std::atomic<bool> finished{false};  // "next >= count && busy == 0", read while spinning
  };

  void WorkerLoop();
  Job* FirstOpenJob() const;
  void TakeBands(Job& job, std::unique_lock<std::mutex>& lock);
  // Waits a little, unlocked, until `ready` holds or the time is up: the bands of one picture
  // follow each other within microseconds, and a sleeping thread takes far longer to wake.
  template <typename Ready>
  static void SpinFor(std::unique_lock<std::mutex>& lock, const Ready& ready);

  std::vector<std::thread> m_workers;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_done;
  std::vector<Job*> m_jobs;                     // the running Runs, oldest first
  unsigned m_generation = 0;                    // counts the Runs posted
  std::atomic<unsigned> m_postedGeneration{0};  // a copy of m_generation, read while spinning
  bool m_stopping = false;
};
