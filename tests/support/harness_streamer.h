// The source's streaming thread: runs the pushes in order and keeps each one's result.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/graph_harness.h"
#include "tests/support/harness_source.h"

// Commands may be pushed from any thread, while one worker makes the pin calls. The pin must
// outlive this object, whose destructor may still deliver.
class HarnessStreamer {
 public:
  explicit HarnessStreamer(CHarnessSourcePin* pPin);
  // Finishes the pushes still queued, then ends the thread.
  ~HarnessStreamer();
  HarnessStreamer(const HarnessStreamer&) = delete;
  HarnessStreamer& operator=(const HarnessStreamer&) = delete;

  void PushSample(const HarnessInput& input);
  void PushNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);
  void PushEndOfStream();
  void PushReconnection(const AM_MEDIA_TYPE& mt);
  bool WaitIdle(DWORD dwMs);
  // One result a finished command, samples or not, in push order.
  std::vector<HRESULT> Results();

 private:
  // One queued push; fields its kind does not use hold zeros or defaults.
  struct Command {
    enum Kind { kSample, kNewSegment, kEndOfStream, kReconnection } eKind;
    HarnessInput input;
    REFERENCE_TIME tStart;
    REFERENCE_TIME tStop;
    double dRate;
  };
  void Queue(Command command);
  void ThreadProc();
  HRESULT Deliver(const HarnessInput& input, int nIndex);

  CHarnessSourcePin* const m_pPin;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<Command> m_commands;
  bool m_bBusy = false;
  bool m_bEnd = false;
  int m_nSamplesPushed = 0;
  std::vector<HRESULT> m_results;
  // Declared last: it starts in the constructor and uses the members above at once.
  std::thread m_thread;
};
