// The filter's side of the sample flow: each sample on the pass-through or the conversion
// road, end of stream and new segments. The input pin takes m_csReceive once at each entry;
// everything here runs under it.
#include "engine/frame_duration.h"
#include "engine/passthrough_grid.h"
#include "engine/stream_bounds.h"
#include "engine/wide_time.h"
#include "filter/framerate_converter.h"

namespace {

PendingType PendingTypeOf(const StreamState& stream) {
  return PendingType{stream.m_bTypeChanged, stream.m_pNewType, stream.m_bDiscontinuityPending};
}

}  // namespace

HRESULT CFramerateConverter::ReceiveSample(IMediaSample* pSample, unsigned nGeneration) {
  AssertLockHeld(&m_csReceive);
  ForgetFlushedSamples();
  // It passed the checks just before a flush began: nothing from before a flush goes on.
  if (nGeneration != m_nFlushGeneration) return S_FALSE;
  const LONGLONG llInput = m_Statistics.InputArrived();
  DecidePassThrough();
  if (m_Stream.m_bPassThrough) return ReceivePassThrough(pSample, llInput);
  return ReceiveConversion(pSample, llInput);
}

void CFramerateConverter::DecidePassThrough() {
  AssertLockHeld(&m_csReceive);
  if (m_Stream.m_bRateDecided) return;
  const float fInput = EffectiveInputFramerate(m_fInputFpsOverride, m_fInputFps);
  m_Stream.m_bPassThrough = RatesWithinPassThrough(fInput, m_fOutputFps) ? 1 : 0;
  m_Stream.m_bRateDecided = 1;
}

// The pass-through road: fill frames first, then the sample itself re-timed onto the grid.
HRESULT CFramerateConverter::ReceivePassThrough(IMediaSample* pSample, LONGLONG llInput) {
  int bSkip = 0;
  const HRESULT hrFill = PassThroughFill(pSample, &bSkip);
  if (SUCCEEDED(hrFill) && bSkip == 1) {
    // Its slot is taken: its type and discontinuity go out with the next sample.
    AM_MEDIA_TYPE* pType = nullptr;
    if (pSample->GetMediaType(&pType) == S_OK && pType != nullptr) m_Stream.SetPendingType(pType);
    if (pSample->IsDiscontinuity() == S_OK) m_Stream.m_bDiscontinuityPending = 1;
    m_Statistics.InputLetGo(llInput);
    return S_OK;
  }
  const RetimedSample slot = RetimePassThrough(PassThroughStart(pSample), m_Stream.m_rtSegmentStart,
                                               FrameDuration(m_fOutputFps));
  if (slot.status != SelectionStatus::kOk) {  // no usable frame duration
    m_Statistics.InputLetGo(llInput);
    return E_INVALIDARG;
  }
  LetGoOfHeldSample();
  REFERENCE_TIME start = slot.start;
  REFERENCE_TIME stop = slot.stop;
  m_Stream.m_rtLastOutput = start;
  m_Stream.m_bOutputStarted = 1;
  pSample->SetTime(&start, &stop);
  if (m_Stream.m_bTypeChanged || m_Stream.m_bDiscontinuityPending) {
    // A type of the sample's own supersedes the pending one.
    AM_MEDIA_TYPE* pOwn = nullptr;
    if (pSample->GetMediaType(&pOwn) == S_OK && pOwn != nullptr) {
      DeleteMediaType(pOwn);
    } else if (m_Stream.m_bTypeChanged) {
      pSample->SetMediaType(m_Stream.m_pNewType);
    }
    if (m_Stream.m_bDiscontinuityPending) pSample->SetDiscontinuity(TRUE);
    m_Stream.ClearPendingType();
  }
  pSample->AddRef();
  m_Stream.m_pHeldSample = pSample;
  m_Stream.m_llHeldInput = llInput;
  const HRESULT hr = m_OutputPin.Deliver(pSample);
  if (Taken(hr)) CountDelivered(start, stop, llInput, kNoField, kNoField);
  return hr;
}

// The conversion road: the pair (previous, current) goes to the routine of the combination
// mode; the current sample is kept while it can still reach a slot. A type that arrives on a
// sample describes that sample and the ones after it: the frames of this call show the
// previous sample, so it becomes pending after the call, as the output type (the output frame
// duration), and goes out with the frames of the next call that makes any (a call that makes
// none, a dropped frame or no buffer, leaves it pending).
//
// A frame lasts until the next one starts, so a frame without a stop, or in progressive mode
// any timed frame (its stop may come before the next start, as in a variable-rate stream), is
// kept for the next call; the rule then drops it if it claims no slot. A
// jump in the times (JumpBeyondFillLimit) ends the previous frame as at the end of a stream
// and starts the grid afresh at the new frame, which goes out marked as a discontinuity.
HRESULT CFramerateConverter::ReceiveConversion(IMediaSample* pSample, LONGLONG llInput) {
  REFERENCE_TIME tStart = 0;
  REFERENCE_TIME tStop = 0;
  const HRESULT hrTime = pSample->GetTime(&tStart, &tStop);
  AM_MEDIA_TYPE* pArrived = nullptr;
  if (pSample->GetMediaType(&pArrived) != S_OK) pArrived = nullptr;

  if (m_Stream.m_pPrevSample != nullptr && hrTime != VFW_E_SAMPLE_TIME_NOT_SET) {
    REFERENCE_TIME prevStart = 0;
    REFERENCE_TIME prevEnd = 0;
    if (TimesOf(m_Stream.m_pPrevSample, &prevStart, &prevEnd) &&
        JumpBeyondFillLimit(prevStart, prevEnd, tStart)) {
      ConvertLastFrame();
      LetGoOfPrevSample();
      m_Stream.m_rtNextOutput = tStart;
      pSample->SetDiscontinuity(TRUE);
    }
  }

  HRESULT hr = S_OK;
  ConversionResult result;
  if (m_Stream.m_pPrevSample != nullptr) {
    const REFERENCE_TIME rtGridBefore = m_Stream.m_rtNextOutput;
    hr = Convert(m_nCombineMode, m_Stream.m_pPrevSample, pSample, PendingTypeOf(m_Stream), &result);
    if (m_Stream.m_rtNextOutput != rtGridBefore) m_Stream.ClearPendingType();
  }
  if (pArrived != nullptr) {
    m_OutputPin.StampOutputFrameDuration(pArrived);
    m_Stream.SetPendingType(pArrived);  // the sample's copy is ours to keep
  }
  // Like the type, a discontinuity goes out with the next frames made, so that it is not lost
  // with a sample the rules drop.
  if (pSample->IsDiscontinuity() == S_OK) m_Stream.m_bDiscontinuityPending = 1;

  LetGoOfPrevSample();
  // A sample without times reads as [0, 0): kept only while the grid is before 0.
  const bool bKept = hrTime == VFW_S_NO_STOP_TIME ||
                     (hrTime == VFW_E_SAMPLE_TIME_NOT_SET
                          ? tStop > m_Stream.m_rtNextOutput
                          : KeptForNextCall(m_nCombineMode, tStop, m_Stream.m_rtNextOutput));
  if (bKept) {
    pSample->AddRef();
    m_Stream.m_pPrevSample = pSample;
    m_Stream.m_llPrevInput = llInput;
  } else {
    m_Statistics.InputLetGo(llInput);
  }
  // A delivery that did not go through tells the upstream filter, as on the pass-through road.
  // A frame that the rules drop is no failure; a frame that could not be made is absorbed
  // while the sample is kept (its slots come with the next call).
  if (result.hrDelivery != S_OK) return result.hrDelivery;
  return bKept || result.bSelectionFailed ? S_OK : hr;
}

bool CFramerateConverter::TimesOf(IMediaSample* pSample, REFERENCE_TIME* pStart,
                                  REFERENCE_TIME* pEnd) {
  REFERENCE_TIME tStop = 0;
  *pStart = 0;
  const HRESULT hr = pSample->GetTime(pStart, &tStop);
  *pEnd = FrameEnd(*pStart, tStop, hr != VFW_S_NO_STOP_TIME, m_rtInputFrameTime,
                   FrameDuration(m_fOutputFps));
  return hr != VFW_E_SAMPLE_TIME_NOT_SET;
}

void CFramerateConverter::LetGoOfHeldSample() {
  AssertLockHeld(&m_csReceive);
  if (m_Stream.m_pHeldSample != nullptr) m_Statistics.InputLetGo(m_Stream.m_llHeldInput);
  m_Stream.ReleaseHeldSample();
}

void CFramerateConverter::LetGoOfPrevSample() {
  AssertLockHeld(&m_csReceive);
  if (m_Stream.m_pPrevSample != nullptr) m_Statistics.InputLetGo(m_Stream.m_llPrevInput);
  m_Stream.ReleasePrevSample();
}

// The last frame of the conversion road still claims the slots up to its own end: they are
// made before the end of stream goes on (there is no next frame to make them). A stop inside
// a finite segment is trusted whole (a still, a slideshow's last slide); any other counts for
// at most kLastFrameLimit.
void CFramerateConverter::ConvertLastFrame() {
  if (m_Stream.m_pPrevSample == nullptr) return;
  REFERENCE_TIME tStart = 0;
  REFERENCE_TIME tStop = 0;
  TimesOf(m_Stream.m_pPrevSample, &tStart, &tStop);
  const bool bTrusted =
      m_Stream.m_rtSegmentStop != MAX_TIME &&
      WideTime{tStop} <= WideTime{m_Stream.m_rtSegmentStop} - m_Stream.m_rtSegmentStart;
  ConversionSlots slots =
      ConversionSlots::LastFrame(m_nCombineMode, m_fOutputFps, m_fInputFps, m_Stream.m_rtNextOutput,
                                 tStart, tStop, bTrusted ? INT64_MAX : kLastFrameLimit);
  const REFERENCE_TIME rtGridBefore = m_Stream.m_rtNextOutput;
  ConversionResult result;
  DeliverSlots(slots, m_Stream.m_pPrevSample, m_Stream.m_pPrevSample, PendingTypeOf(m_Stream),
               &result);
  if (m_Stream.m_rtNextOutput != rtGridBefore) m_Stream.ClearPendingType();
}

// Nothing from before a flush is shown after it: the held and the previous sample go with
// the next stream event (the flush itself must not wait for the streaming lock).
void CFramerateConverter::ForgetFlushedSamples() {
  if (!m_bFlushed.exchange(0)) return;
  LetGoOfHeldSample();
  LetGoOfPrevSample();
}

void CFramerateConverter::BeginInputFlush() {
  m_bFlushed = 1;
  ++m_nFlushGeneration;
}

HRESULT CFramerateConverter::EndOfInputStream() {
  AssertLockHeld(&m_csReceive);
  ForgetFlushedSamples();
  ConvertLastFrame();
  FillAtEndOfStream();
  LetGoOfHeldSample();
  ResetStreamState();
  return m_OutputPin.DeliverEndOfStream();
}

HRESULT CFramerateConverter::NewInputSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop,
                                             double dRate) {
  AssertLockHeld(&m_csReceive);
  ForgetFlushedSamples();
  // The old segment's last frame still gets its slots, before the new segment goes on; a
  // frame of the old segment is not repeated in the new one.
  ConvertLastFrame();
  LetGoOfHeldSample();
  ResetStreamState();
  m_Stream.m_rtSegmentStart = tStart;
  m_Stream.m_rtSegmentStop = tStop;
  return m_OutputPin.DeliverNewSegment(tStart, tStop, dRate);
}
