// What the harness's sink and graph share with the test: the sink's configured behaviour
// and the record of what arrived, under one mutex.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "tests/support/graph_harness.h"

struct HarnessRecorder {
  std::mutex mutex;
  std::condition_variable changed;  // notified on every change below

  std::vector<HarnessEvent> events;

  // Sink behaviour.
  HRESULT hrCanBlock = S_OK;
  LONG cSinkBuffers = 0;
  std::function<HRESULT(const AM_MEDIA_TYPE&)> fnAccept;
  std::vector<CMediaType> proposedTypes;
  bool bTakeReconnections = false;  // a connected sink takes ReceiveConnection
  // The sink keeps the last sample it received, as a renderer keeps the picture it shows,
  // until the next one, a new type, a flush or Stop (pHeld: one reference).
  bool bHoldLast = false;
  IMediaSample* pHeld = nullptr;
  HRESULT hrRefuse = S_OK;
  size_t nRefused = 0;     // samples the sink answered with hrRefuse
  bool bBlock = false;     // samples wait in the sink
  bool bReleased = false;  // a flush or Stop lets waiting samples go
  int nBlocked = 0;        // samples waiting in the sink

  void Add(HarnessEvent event) {
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back(std::move(event));
    changed.notify_all();
  }
};
