/*
 * Turns each submitted sample into a digest for the tracker, either at once in Submit or, for
 * large pictures, through a queue served by one worker thread. The mutex guards the queue, the
 * flags and the error text, and one condition variable serves both the worker and Drain.
 */
#include "tools/zmfrc/graph/sample_digester.h"

#include <exception>

#include "tools/zmfrc/report/picture_digest.h"

namespace {

// A picture this large takes longer to digest (about 30 us) than waking another thread does.
constexpr int64_t kHandOverBytes = 256 * 1024;

}  // namespace

SampleDigester::SampleDigester(const VideoFormat& format, SourceTracker& tracker)
    : format_(format), tracker_(tracker), handOver_(FrameBytes(format) >= kHandOverBytes) {
  if (handOver_) thread_ = std::thread(&SampleDigester::Run, this);
}

SampleDigester::~SampleDigester() {
  if (!handOver_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock, so the worker cannot miss it between its test and its wait.
    ending_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void SampleDigester::Submit(IMediaSample* sample, int64_t start, int64_t stop) {
  if (!handOver_) {
    Digest(sample, start, stop);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(Job{sample, start, stop});
    // Still under the lock, so the worker's Release cannot come before this AddRef.
    sample->AddRef();
  }
  changed_.notify_all();
}

std::string SampleDigester::Drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  // An empty queue is not enough: the last job may be off it but still being digested.
  changed_.wait(lock, [&] { return jobs_.empty() && !busy_; });
  return error_;
}

void SampleDigester::Digest(IMediaSample* sample, int64_t start, int64_t stop) {
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  try {
    tracker_.AddOutput(DigestPicture(data, FrameBytes(format_), format_), start, stop);
  } catch (const std::exception& e) {  // memory exhausted
    std::lock_guard<std::mutex> lock(mutex_);
    if (error_.empty()) error_ = e.what();
  }
}

void SampleDigester::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return ending_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // ending, and nothing left
    const Job job = jobs_.front();
    jobs_.pop_front();
    busy_ = true;
    // Digest takes this mutex when it fails, so holding it here would deadlock; Submit would also
    // have to wait for each picture.
    lock.unlock();
    Digest(job.sample, job.start, job.stop);
    job.sample->Release();
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}
