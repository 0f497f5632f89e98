/*
 * Runs a test's pushes on a thread of its own, so the test can go on while a delivery blocks
 * downstream. The Push methods queue commands; ThreadProc takes them one at a time, calls the pin
 * with the mutex released and appends the result. The mutex guards the queue, flags, counter and
 * results, and one condition variable serves both the thread waiting for work and WaitIdle waiting
 * for its end.
 */
#include "tests/support/harness_streamer.h"

#include <algorithm>
#include <chrono>
#include <cstring>

HarnessStreamer::HarnessStreamer(CHarnessSourcePin* pPin)
    : m_pPin(pPin), m_thread([this] { ThreadProc(); }) {}

// Blocks until the queue has drained, since ThreadProc tests for an empty queue before it returns;
// a delivery stuck downstream stalls the join.
HarnessStreamer::~HarnessStreamer() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bEnd = true;
    m_changed.notify_all();
  }
  m_thread.join();
}

void HarnessStreamer::PushSample(const HarnessInput& input) {
  Queue(Command{Command::kSample, input, 0, 0, 0.0});
}

void HarnessStreamer::PushNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
  Queue(Command{Command::kNewSegment, HarnessInput(), tStart, tStop, dRate});
}

void HarnessStreamer::PushEndOfStream() {
  Queue(Command{Command::kEndOfStream, HarnessInput(), 0, 0, 0.0});
}

void HarnessStreamer::PushReconnection(const AM_MEDIA_TYPE& mt) {
  HarnessInput input;
  input.mtAttached.Set(mt);
  Queue(Command{Command::kReconnection, input, 0, 0, 0.0});
}

void HarnessStreamer::Queue(Command command) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_commands.push_back(std::move(command));
  m_changed.notify_all();
}

bool HarnessStreamer::WaitIdle(DWORD dwMs) {
  std::unique_lock<std::mutex> lock(m_mutex);
  // A command leaves the queue before it runs, so an empty queue alone does not mean idle.
  return m_changed.wait_for(lock, std::chrono::milliseconds(dwMs),
                            [this] { return m_commands.empty() && !m_bBusy; });
}

std::vector<HRESULT> HarnessStreamer::Results() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_results;
}

void HarnessStreamer::ThreadProc() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_changed.wait(lock, [this] { return m_bEnd || !m_commands.empty(); });
    if (m_commands.empty()) return;
    Command command = std::move(m_commands.front());
    m_commands.pop_front();
    m_bBusy = true;
    // A negative nInputIndex takes the count of samples so far, which explicit indexes also
    // advance: inputs -1, 7, -1 get 0, 7, 2.
    const int nIndex =
        command.input.nInputIndex >= 0 ? command.input.nInputIndex : m_nSamplesPushed;
    if (command.eKind == Command::kSample) m_nSamplesPushed++;
    lock.unlock();

    HRESULT hr = S_OK;
    switch (command.eKind) {
      case Command::kSample:
        hr = Deliver(command.input, nIndex);
        break;
      case Command::kNewSegment:
        hr = m_pPin->DeliverNewSegment(command.tStart, command.tStop, command.dRate);
        break;
      case Command::kEndOfStream:
        hr = m_pPin->DeliverEndOfStream();
        break;
      case Command::kReconnection:
        hr = m_pPin->Reconnect(command.input.mtAttached);
        break;
    }

    lock.lock();
    // The result is stored before m_bBusy clears under the same lock, so Results after a
    // successful WaitIdle includes it.
    m_results.push_back(hr);
    m_bBusy = false;
    m_changed.notify_all();
  }
}

HRESULT HarnessStreamer::Deliver(const HarnessInput& input, int nIndex) {
  IMediaSample* pSample = nullptr;
  HRESULT hr = m_pPin->GetDeliveryBuffer(&pSample, nullptr, nullptr, 0);
  if (FAILED(hr)) return hr;

  BYTE* pb = nullptr;
  pSample->GetPointer(&pb);
  const LONG cbSize = pSample->GetSize();
  LONG lLength = cbSize;
  if (!input.contents.empty()) {
    lLength = std::min(cbSize, static_cast<LONG>(input.contents.size()));
    std::memcpy(pb, input.contents.data(), static_cast<size_t>(lLength));
  } else {
    // The index keeps 24 bits, so 0x01000005 stamps like 5; the four bytes repeat through the
    // buffer, lowest first.
    const DWORD dwStamp = kStampTag | (static_cast<DWORD>(nIndex) & 0x00FFFFFF);
    const BYTE stamp[4] = {static_cast<BYTE>(dwStamp), static_cast<BYTE>(dwStamp >> 8),
                           static_cast<BYTE>(dwStamp >> 16), static_cast<BYTE>(dwStamp >> 24)};
    for (LONG i = 0; i < cbSize; i++) pb[i] = stamp[i % 4];
  }
  // A non-negative lActual replaces the length, even by 0 or a value unlike what was written.
  pSample->SetActualDataLength(input.lActual >= 0 ? input.lActual : lLength);

  REFERENCE_TIME tStart = input.tStart;
  REFERENCE_TIME tStop = input.tStop;
  pSample->SetTime(input.bTimeSet ? &tStart : nullptr, input.bStopSet ? &tStop : nullptr);
  pSample->SetSyncPoint(input.bSyncPoint);
  pSample->SetPreroll(input.bPreroll);
  pSample->SetDiscontinuity(input.bDiscontinuity);
  if (input.bTypeAttached) pSample->SetMediaType(const_cast<CMediaType*>(&input.mtAttached));

  hr = m_pPin->Deliver(pSample);
  pSample->Release();
  return hr;
}
