// StreamState: where the stream stands between two samples. The filter owns the one instance,
// guarded by its streaming lock (the streaming thread, and Stop); the pins hold none of it.
#pragma once

#include "baseclasses/streams.h"

// The largest stream time: the open end of a segment.
inline constexpr REFERENCE_TIME MAX_TIME = 0x7FFFFFFFFFFFFFFF;

struct StreamState {
  StreamState() = default;
  // Lets go of what a filter released without a Stop or an end of stream may still hold.
  ~StreamState();
  StreamState(const StreamState&) = delete;
  StreamState& operator=(const StreamState&) = delete;

  // Back to the start of a stream: the grid, the pass-through decision and the previous
  // sample; the segment, the held sample and a pending type stay.
  void Restart();
  // Lets go of m_pHeldSample, if any.
  void ReleaseHeldSample();
  // Lets go of m_pPrevSample, if any.
  void ReleasePrevSample();
  // pType (a CreateMediaType copy, now owned here) waits for the next frame made; a type
  // still pending is replaced.
  void SetPendingType(AM_MEDIA_TYPE* pType);
  // The pending type and discontinuity went out with a frame.
  void ClearPendingType();

  // Conversion road
  REFERENCE_TIME m_rtNextOutput = 0;      // start of the next slot of the conversion grid
  IMediaSample* m_pPrevSample = nullptr;  // previous input sample; one reference held
  LONGLONG m_llPrevInput = -1;            // its input frame number (statistics)
  int m_bTypeChanged = 0;                 // a media-type change waits for the next frame made
  AM_MEDIA_TYPE* m_pNewType = nullptr;    // own copy of that type (CreateMediaType)
  int m_bDiscontinuityPending = 0;        // a discontinuity waits for the next frame made

  // Pass-through road
  IMediaSample* m_pHeldSample = nullptr;  // last pass-through sample; one reference held
  LONGLONG m_llHeldInput = -1;            // its input frame number (statistics)
  REFERENCE_TIME m_rtLastOutput = -1;     // start of the last pass-through frame; -1 none
  int m_bOutputStarted = 0;               // a pass-through frame went out in this stream

  // The road, decided once per stream
  int m_bRateDecided = 0;  // pass-through decision taken for this stream
  int m_bPassThrough = 0;  // that decision

  // Segment bounds from NewSegment; before the first one: 0 to MAX_TIME, as after
  // NewSegment(0, MAX_TIME, 1.0).
  REFERENCE_TIME m_rtSegmentStart = 0;
  REFERENCE_TIME m_rtSegmentStop = MAX_TIME;
};
