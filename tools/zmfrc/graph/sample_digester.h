// Digests output samples on a thread of its own, so that the sink's thread only writes: the
// sink hands each sample over with a reference, and the digester passes the picture's digest
// and times on to the tracker, in the order handed over, and then releases the sample. Small
// pictures, which take less time to digest than a hand-over to another thread, are digested
// on the caller's thread instead.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/win32.h"
#include "tools/zmfrc/report/source_tracker.h"
#include "tools/zmfrc/media/video_format.h"

class SampleDigester {
 public:
  SampleDigester(const VideoFormat& format, SourceTracker& tracker);
  // Digests what is still handed over, then ends the thread.
  ~SampleDigester();
  SampleDigester(const SampleDigester&) = delete;
  SampleDigester& operator=(const SampleDigester&) = delete;

  // Takes a reference on sample, whose buffer holds a picture of the format at its start.
  void Submit(IMediaSample* sample, int64_t start, int64_t stop);

  // Returns once every sample handed over is digested and released; then the first failure
  // of the tracker, empty when there was none.
  std::string Drain();

 private:
  struct Job {
    IMediaSample* sample;
    int64_t start;
    int64_t stop;
  };
  void Run();

  void Digest(IMediaSample* sample, int64_t start, int64_t stop);

  const VideoFormat format_;
  SourceTracker& tracker_;
  const bool handOver_;  // digested on the thread; else in Submit
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  bool busy_ = false;  // a job taken off the queue is being digested
  bool ending_ = false;
  std::string error_;
  std::thread thread_;
};
