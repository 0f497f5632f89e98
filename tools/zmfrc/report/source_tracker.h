// Names the input frame, or the input fields, that each output frame shows, by the digests of
// their pictures, while both streams run. It keeps only the last inputs (a window), so that
// its memory does not grow with the stream.
//
// Where the same picture occurs more than once (a still scene), the occurrence whose start
// lies nearest the output's start is taken, the earlier one on a tie, and of the two fields of
// one frame the top. An output is therefore named only once no input still to come can lie
// nearer: once an input has arrived that starts as far after the output as its best match lies
// from it, or at the end. An output whose picture matches no input in the window when it
// arrives is not known: its source was delivered before it, so it would be there.
//
// Inputs may arrive on one thread and outputs on another. Records reach `emit` in output
// order, one at a time, on the thread whose call made them known.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <vector>

#include "tools/zmfrc/report/conversion_report.h"
#include "tools/zmfrc/report/picture_digest.h"

class SourceTracker {
 public:
  // woven: outputs are named by their two fields, else as whole frames. window: the inputs
  // kept; maxWaiting: the outputs that may wait to be named before the oldest is named with
  // what is known (both bounds are reached only when the output times run far from the input
  // times, as with a forced input rate).
  SourceTracker(bool woven, OutputObserver emit, size_t window = 256, size_t maxWaiting = 1024);

  // Inputs and outputs in their own order; starts in 100 ns units.
  void AddInput(const PictureDigest& digest, int64_t start);
  void AddOutput(const PictureDigest& digest, int64_t start, int64_t stop);

  // Both streams ended: names the outputs still waiting, and returns the number of inputs that
  // no output shows. Rethrows what `emit` threw, if it did (no record was passed on after).
  int64_t Finish();

 private:
  struct Input {
    PictureDigest digest;
    int64_t start = 0;
    bool shown = false;
  };
  // One field (or the whole picture) of an output to find among the inputs.
  struct Lookup {
    uint64_t key = 0;
    bool unknown = false;  // nothing matched when the output arrived
  };
  struct Waiting {
    OutputRecord record;
    Lookup lookups[2];  // the whole picture in lookups[0], or the top and bottom lines
  };
  // A matching input (frame number, field) and its start.
  struct Match {
    int64_t frame = -1;
    int field = 0;
    int64_t start = 0;
  };

  size_t Lookups() const { return woven_ ? 2 : 1; }
  Input& At(int64_t frame) { return inputs_[static_cast<size_t>(frame) % inputs_.size()]; }
  // The kept input nearest in time whose picture (or a field of it) has this key.
  Match Nearest(uint64_t key, int64_t time);
  bool Settled(const Waiting& w);
  // Names the oldest waiting output with what is known now, and passes its record on.
  void NameOldest();
  void NameSettled();

  const bool woven_;
  const OutputObserver emit_;
  const size_t maxWaiting_;
  std::mutex mutex_;
  std::vector<Input> inputs_;  // a ring: frame n at n % size
  int64_t first_ = 0;          // the oldest input kept
  int64_t next_ = 0;           // the next input's frame number
  std::deque<Waiting> waiting_;
  int64_t dropped_ = 0;
  std::exception_ptr error_;
};
