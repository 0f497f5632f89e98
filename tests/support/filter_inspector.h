// FilterInspector: the tests' one view of what a CFramerateConverter keeps private, for what
// no interface shows (the stream state, the fill setting, what the connection decided, the
// pins as the classes they are, the streaming lock). Reads only; read while nothing streams (after
// the harness's WaitStreamingIdle, or with no streaming thread at all).
#pragma once

#include "filter/framerate_converter.h"

class FilterInspector {
 public:
  explicit FilterInspector(CFramerateConverter* pFilter) : m_pFilter(pFilter) {}

  const StreamState& Stream() const { return m_pFilter->m_Stream; }
  int FillFlags() const { return m_pFilter->m_nFillFlags; }
  REFERENCE_TIME FillTime() const { return m_pFilter->m_rtFillTime; }
  float InputFpsOverride() const { return m_pFilter->m_fInputFpsOverride; }
  REFERENCE_TIME InputFrameTime() const { return m_pFilter->m_rtInputFrameTime; }
  float InputFps() const { return m_pFilter->m_fInputFps; }
  int DefaultFieldOrder() const { return m_pFilter->m_bDefaultFieldOrder; }
  CFramerateConverterInputPin& InputPin() const { return m_pFilter->m_InputPin; }
  CFramerateConverterOutputPin& OutputPin() const { return m_pFilter->m_OutputPin; }
  // For a test that calls a pin's streaming side itself, which runs under this lock.
  CCritSec* StreamingLock() const { return &m_pFilter->m_csReceive; }

 private:
  CFramerateConverter* m_pFilter;
};
