/*
 * Works out which input each output shows while holding only a window of inputs, numbered first_
 * up to next_, and a queue of outputs still waiting. An output waits until no later input could be
 * a nearer match, or until the window or the queue forces a decision. Outputs leave the queue
 * oldest first, so emit_ gets them in order. The public calls share one mutex and emit_ runs under
 * it, so the observer must not call back into the tracker.
 */
#include "tools/zmfrc/report/source_tracker.h"

namespace {

// Unsigned subtraction of the smaller from the larger cannot overflow: -5 and 3 give 8.
uint64_t Distance(int64_t a, int64_t b) {
  return a < b ? static_cast<uint64_t>(b) - static_cast<uint64_t>(a)
               : static_cast<uint64_t>(a) - static_cast<uint64_t>(b);
}

}  // namespace

SourceTracker::SourceTracker(bool woven, OutputObserver emit, size_t window, size_t maxWaiting)
    : woven_(woven),
      emit_(std::move(emit)),
      maxWaiting_(maxWaiting),
      inputs_(window < 1 ? 1 : window) {}

SourceTracker::Match SourceTracker::Nearest(uint64_t key, int64_t time) {
  Match best;
  uint64_t bestDistance = 0;
  // In frame order, and a frame's top field first: a later candidate wins only when nearer.
  for (int64_t n = first_; n < next_; ++n) {
    const Input& in = At(n);
    for (int field = 0; field < (woven_ ? 2 : 1); ++field) {
      if ((woven_ ? in.digest.field[field] : in.digest.whole) != key) continue;
      const uint64_t d = Distance(in.start, time);
      // The strict comparison keeps the earlier input on a tie: with matches at 100 and 300 and
      // time 200, the one at 100 stays.
      if (best.frame < 0 || d < bestDistance) {
        best = {n, field, in.start};
        bestDistance = d;
      }
    }
  }
  return best;
}

// Relies on inputs arriving in order of start. For an output at 200 matched at 100, a newest input
// at 250 is only 50 away, so a nearer match may still come; at 300 none can. Lookups without a
// match hold nothing up.
bool SourceTracker::Settled(const Waiting& w) {
  const int64_t time = w.record.start;
  for (size_t k = 0; k < Lookups(); ++k) {
    if (w.lookups[k].unknown) continue;
    const Match m = Nearest(w.lookups[k].key, time);
    if (m.frame < 0) continue;
    // An input still to come starts after the newest, so no nearer to `time` than it is.
    const int64_t newest = At(next_ - 1).start;
    if (newest < time || Distance(newest, time) < Distance(m.start, time)) return false;
  }
  return true;
}

void SourceTracker::NameOldest() {
  Waiting w = waiting_.front();
  waiting_.pop_front();
  for (size_t k = 0; k < Lookups(); ++k) {
    // Searched again because an input added since may be nearer. A lookup unknown on arrival stays
    // unnamed.
    const Match m = w.lookups[k].unknown ? Match{} : Nearest(w.lookups[k].key, w.record.start);
    if (m.frame >= 0) At(m.frame).shown = true;
    if (woven_) {
      w.record.fields[k] = {m.frame, m.field};
    } else {
      w.record.frame = m.frame;
    }
  }
  // After the observer has thrown, no more records go out, but inputs are still marked as shown
  // above, which keeps the dropped count right.
  if (error_) return;
  try {
    emit_(w.record);
  } catch (...) {
    error_ = std::current_exception();
  }
}

// Stops at the first unsettled output, even if later ones are settled, to keep the order.
void SourceTracker::NameSettled() {
  while (!waiting_.empty() && Settled(waiting_.front())) NameOldest();
}

void SourceTracker::AddInput(const PictureDigest& digest, int64_t start) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (next_ - first_ == static_cast<int64_t>(inputs_.size())) {
    // The oldest input leaves the window: whoever may still show it is named first.
    const Input& oldest = At(first_);
    // Becomes the number of outputs to name: all up to the last one that matches the oldest input.
    // Matches at positions 0 and 2 give 3.
    size_t name = 0;
    for (size_t i = 0; i < waiting_.size(); ++i) {
      for (size_t k = 0; k < Lookups(); ++k) {
        const Lookup& l = waiting_[i].lookups[k];
        const bool matches =
            woven_ ? (l.key == oldest.digest.field[0] || l.key == oldest.digest.field[1])
                   : l.key == oldest.digest.whole;
        if (!l.unknown && matches) name = i + 1;
      }
    }
    while (name-- > 0) NameOldest();
    // Counted only after the naming above, which may have marked this input as shown.
    if (!At(first_).shown) ++dropped_;
    ++first_;
  }
  At(next_) = Input{digest, start, false};
  ++next_;
  NameSettled();
}

void SourceTracker::AddOutput(const PictureDigest& digest, int64_t start, int64_t stop) {
  std::lock_guard<std::mutex> lock(mutex_);
  Waiting w;
  w.record.start = start;
  w.record.stop = stop;
  w.record.woven = woven_;
  for (size_t k = 0; k < Lookups(); ++k) {
    w.lookups[k].key = woven_ ? digest.field[k] : digest.whole;
    // Decided once, here, so an input must be added before the outputs that show it.
    w.lookups[k].unknown = Nearest(w.lookups[k].key, start).frame < 0;
  }
  // Past maxWaiting_ the oldest outputs take their nearest match so far, which bounds the queue.
  waiting_.push_back(w);
  while (waiting_.size() > maxWaiting_) NameOldest();
  NameSettled();
}

int64_t SourceTracker::Finish() {
  std::lock_guard<std::mutex> lock(mutex_);
  while (!waiting_.empty()) NameOldest();
  // Inputs still in the window are counted only now, when no output is left that could show them.
  for (; first_ < next_; ++first_) {
    if (!At(first_).shown) ++dropped_;
  }
  // Hands the observer's first exception to the caller once the queue is empty.
  if (error_) std::rethrow_exception(error_);
  return dropped_;
}
