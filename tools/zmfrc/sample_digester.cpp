/*
 * Digests output samples on one worker thread and passes them to the tracker in the order
 * submitted. Submit queues a job, Run takes it, and Drain waits for the queue to empty. The mutex
 * guards the queue, the flags and the error text.
 */
#include "tools/zmfrc/sample_digester.h"

#include <exception>

#include "tools/zmfrc/picture_digest.h"

SampleDigester::SampleDigester(const VideoFormat& format, SourceTracker& tracker)
    : format_(format), tracker_(tracker), thread_(&SampleDigester::Run, this) {}

SampleDigester::~SampleDigester() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void SampleDigester::Submit(IMediaSample* sample, int64_t start, int64_t stop) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(Job{sample, start, stop});
    // Counted under the lock, so the worker cannot release the sample first.
    sample->AddRef();
  }
  changed_.notify_all();
}

std::string SampleDigester::Drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  // A job being digested has already left the queue, hence busy_.
  changed_.wait(lock, [&] { return jobs_.empty() && !busy_; });
  return error_;
}

void SampleDigester::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return ending_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // ending, and nothing left
    const Job job = jobs_.front();
    jobs_.pop_front();
    busy_ = true;
    // Unlocked while digesting, so Submit need not wait for a whole picture.
    lock.unlock();
    BYTE* data = nullptr;
    job.sample->GetPointer(&data);
    try {
      tracker_.AddOutput(DigestPicture(data, FrameBytes(format_), format_), job.start, job.stop);
    } catch (const std::exception& e) {  // memory exhausted
      std::lock_guard<std::mutex> errorLock(mutex_);
      if (error_.empty()) error_ = e.what();
    }
    job.sample->Release();
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}
