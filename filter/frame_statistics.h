// The filter's statistics: counts of input and output frames and the sources of the last
// ZM_FRAME_SOURCE_HISTORY output frames. The streaming thread writes them (under m_csReceive);
// clients read them under the record's own small lock, so that a reader never waits for a
// Receive that is blocked downstream.
#pragma once

#include <array>

#include "baseclasses/streams.h"
#include "include/ZMFramerateConverter.h"

class FrameStatistics {
 public:
  // Back to nothing counted (a new run of the graph).
  void Reset();

  // An input sample taken by Receive; gives its number.
  LONGLONG InputArrived();
  // Input frame llInput let go: counted as dropped unless an output frame showed it.
  void InputLetGo(LONGLONG llInput);
  // An output frame handed downstream, made from `source` (its llOutputFrame is filled in).
  void OutputDelivered(ZMFrameSource source);

  ZMFrameCounts Counts() const;
  bool Source(LONGLONG llOutputFrame, ZMFrameSource* pSource) const;

 private:
  void Shown(LONGLONG llInput);

  mutable CCritSec m_csStatistics;
  ZMFrameCounts m_Counts{};
  LONGLONG m_llLastShownInput = -1;  // the latest input frame an output frame showed
  std::array<ZMFrameSource, ZM_FRAME_SOURCE_HISTORY> m_History{};
};
