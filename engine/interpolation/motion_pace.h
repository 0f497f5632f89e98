// How long a motion frame takes of late, for a host that must have each frame by its time: the
// largest recent cost, forgotten by an eighth with every frame made, blended ones included, so
// that after a slow motion frame (the first one starts the threads) motion is tried again.
#pragma once

#include <algorithm>
#include <cstdint>

class MotionPace {
 public:
  // True when a motion frame is unlikely to be ready within timeLeft (in the costs' unit).
  bool TooSlowFor(int64_t timeLeft) const { return timeLeft < 2 * m_cost; }
  // After each made frame: what it cost when it was a motion frame, else 0.
  void Made(int64_t cost) { m_cost = std::max(cost, m_cost - m_cost / 8); }
  void Reset() { m_cost = 0; }

 private:
  int64_t m_cost = 0;
};
