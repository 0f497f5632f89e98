// Times every IMemInputPin::Receive call on one pin object: at entry, the clock's time and
// the sample's start time are recorded, then the pin's own Receive runs. The pin's method
// table entry is replaced (so every object sharing that table is timed; use one such pin
// in the process) and put back by Detach.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <vector>

struct Arrival {
  REFERENCE_TIME clock;    // the clock's time at entry (0 without a clock)
  REFERENCE_TIME counter;  // the performance counter's time at entry, 100 ns units
  REFERENCE_TIME start;    // the sample's start time (-1 without one)
};

// Wraps pin's Receive, timing it on clock when given (a reference is held until Detach).
HRESULT AttachReceiveTimer(IMemInputPin* pin, IReferenceClock* clock);
void DetachReceiveTimer();
// The arrivals recorded since the last call.
std::vector<Arrival> TakeArrivals();
