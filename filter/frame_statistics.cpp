/*
 * Keeps the numbers behind the filter's statistics: input frames get ascending numbers from 0, and
 * each delivered output frame's source goes into a ring indexed by its output number modulo
 * ZM_FRAME_SOURCE_HISTORY. Whether an input frame was dropped is settled when it is let go,
 * against the highest input number shown so far, so OutputDelivered has to come before InputLetGo
 * for a frame that was used.
 */
#include "filter/frame_statistics.h"

void FrameStatistics::Reset() {
  CAutoLock lock(&m_csStatistics);
  m_Counts = ZMFrameCounts{};
  m_llLastShownInput = -1;
}

LONGLONG FrameStatistics::InputArrived() {
  CAutoLock lock(&m_csStatistics);
  return m_Counts.llFramesIn++;
}

void FrameStatistics::InputLetGo(LONGLONG llInput) {
  CAutoLock lock(&m_csStatistics);
  if (llInput > m_llLastShownInput) ++m_Counts.llFramesDropped;
}

// Runs inside OutputDelivered with m_csStatistics held. The mark only moves forward.
void FrameStatistics::Shown(LONGLONG llInput) {
  if (llInput > m_llLastShownInput) m_llLastShownInput = llInput;
}

void FrameStatistics::OutputDelivered(ZMFrameSource source) {
  CAutoLock lock(&m_csStatistics);
  // Both fields of the pair's second frame: that frame, whole.
  if (source.nOpeningField >= ZM_SOURCE_NEXT_FIRST_FIELD &&
      source.nClosingField >= ZM_SOURCE_NEXT_FIRST_FIELD) {
    // Input 7 with both fields of its next frame is recorded as input 8 with its own fields, so a
    // following whole copy of 8 compares equal and counts as a repeat.
    ++source.llInputFrame;
    source.nOpeningField -= 2;
    source.nClosingField -= 2;
  }
  source.llOutputFrame = m_Counts.llFramesOut;
  const bool bMade =
      source.nOpeningField == ZM_SOURCE_MADE || source.nOpeningField == ZM_SOURCE_BLENDED_IN_TIME;
  if (m_Counts.llFramesOut > 0 && !bMade) {
    const ZMFrameSource& before =
        m_History[static_cast<size_t>((m_Counts.llFramesOut - 1) % ZM_FRAME_SOURCE_HISTORY)];
    if (before.llInputFrame == source.llInputFrame &&
        before.nOpeningField == source.nOpeningField &&
        before.nClosingField == source.nClosingField) {
      ++m_Counts.llFramesRepeated;
    }
  }
  Shown(source.llInputFrame);
  // A weave that takes a field of the next frame, or a frame made between the two, shows that
  // frame too.
  if (bMade || source.nOpeningField >= ZM_SOURCE_NEXT_FIRST_FIELD ||
      source.nClosingField >= ZM_SOURCE_NEXT_FIRST_FIELD) {
    // A frame made between inputs 4 and 5 marks 5 as shown, so letting 5 go later counts no drop.
    Shown(source.llInputFrame + 1);
  }
  m_History[static_cast<size_t>(m_Counts.llFramesOut % ZM_FRAME_SOURCE_HISTORY)] = source;
  ++m_Counts.llFramesOut;
}

ZMFrameCounts FrameStatistics::Counts() const {
  CAutoLock lock(&m_csStatistics);
  return m_Counts;
}

bool FrameStatistics::Source(LONGLONG llOutputFrame, ZMFrameSource* pSource) const {
  CAutoLock lock(&m_csStatistics);
  // Older entries have been overwritten in the ring.
  if (llOutputFrame < 0 || llOutputFrame >= m_Counts.llFramesOut ||
      llOutputFrame < m_Counts.llFramesOut - ZM_FRAME_SOURCE_HISTORY) {
    return false;
  }
  *pSource = m_History[static_cast<size_t>(llOutputFrame % ZM_FRAME_SOURCE_HISTORY)];
  return true;
}
