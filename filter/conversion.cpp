// The conversion routines of the filter: the engine's ConversionSlots hands out the slots of
// a pair of input frames; each slot becomes one output frame, made by the output pin's frame
// maker from a buffer of the output allocator.
#include "engine/interpolation/slot_phase.h"
#include "engine/time_arithmetic.h"
#include "filter/framerate_converter.h"

namespace {

HRESULT SelectionResult(SelectionStatus status) {
  switch (status) {
    case SelectionStatus::kOk:
      return S_OK;
    case SelectionStatus::kInvalidRate:
    case SelectionStatus::kNoFrameDuration:
      return E_INVALIDARG;
    case SelectionStatus::kFail:
      break;
  }
  return E_FAIL;
}

// Sample times read into values preset to 0: a sample without times reads as 0 and 0.
PairTimes ReadPairTimes(IMediaSample* pPrev, IMediaSample* pCurrent) {
  PairTimes t;
  REFERENCE_TIME rtStop = 0;
  pPrev->GetTime(&t.prevStart, &t.prevStop);
  pCurrent->GetTime(&t.curStart, &rtStop);
  return t;
}

}  // namespace

HRESULT CFramerateConverter::Convert(ZMCombineMode mode, IMediaSample* pPrev,
                                     IMediaSample* pCurrent, PendingType type,
                                     ConversionResult* pResult) {
  AssertLockHeld(&m_csReceive);
  if (pPrev == nullptr) return S_OK;
  if (pCurrent == nullptr) return E_POINTER;
  const PairTimes times = ReadPairTimes(pPrev, pCurrent);
  const ZMInterpolation interpolation =
      mode == ZMCOMBINE_Progressive ? m_nInterpolation.load() : ZMINTERPOLATE_None;
  if (interpolation != ZMINTERPOLATE_None) {
    // Every slot before the current frame is made between the two frames.
    ConversionSlots slots =
        ConversionSlots::Interpolated(m_fOutputFps, m_fInputFps, m_Stream.m_rtNextOutput, times);
    m_Interpolation.NewPair();
    const InterpolatedPair pair{interpolation, times.prevStart, times.curStart,
                                m_InputPin.InterpolationFormat()};
    return DeliverSlots(slots, pPrev, pCurrent, type, pResult, &pair);
  }
  ConversionSlots slots(mode, m_fOutputFps, m_fInputFps, m_Stream.m_rtNextOutput, times);
  return DeliverSlots(slots, pPrev, pCurrent, type, pResult);
}

HRESULT CFramerateConverter::DeliverSlots(ConversionSlots& slots, IMediaSample* pPrev,
                                          IMediaSample* pCurrent, PendingType type,
                                          ConversionResult* pResult,
                                          const InterpolatedPair* pInterpolated) {
  for (SlotRun run; slots.NextRun(1, &run);) {
    const REFERENCE_TIME rtStop = AddTime(run.start, run.duration);
    const OutputFrame frame =
        run.opening != kNoField
            ? OutputFrame::Woven(pPrev, pCurrent, run.start, rtStop, run.opening, run.closing,
                                 m_bDefaultFieldOrder, type)
        : pInterpolated != nullptr
            ? OutputFrame::Made(
                  pPrev, pCurrent, run.start, rtStop, &m_Interpolation,
                  pInterpolated->interpolation,
                  SlotPhase(run.start, pInterpolated->prevStart, pInterpolated->curStart),
                  pInterpolated->format, type)
            : OutputFrame::Whole(pPrev, run.start, rtStop, type);
    HRESULT hrDelivery = S_OK;
    const HRESULT hrFrame = DeliverFrame(frame, m_Stream.m_llPrevInput, &hrDelivery);
    if (FAILED(hrFrame)) return hrFrame;
    m_Stream.m_rtNextOutput = frame.rtStop;
    // A frame the downstream pin did not take ends the call: the ones after it would be made
    // only to be refused (a writer with a full disk, a stopped renderer).
    if (hrDelivery != S_OK) {
      pResult->hrDelivery = hrDelivery;
      return S_OK;
    }
  }
  pResult->bSelectionFailed = slots.status() != SelectionStatus::kOk;
  return SelectionResult(slots.status());
}

HRESULT CFramerateConverter::DeliverFrame(const OutputFrame& frame, LONGLONG llInput,
                                          HRESULT* phrDelivery) {
  ZMInterpolation nMadeBy = ZMINTERPOLATE_None;
  const HRESULT hr = m_OutputPin.MakeFrame(frame, m_InputPin.Geometry(), phrDelivery, &nMadeBy);
  if (SUCCEEDED(hr) && Taken(*phrDelivery)) {
    // The ends of a pair are its two frames, whole: phase 0 the source itself, phase one a slot
    // a tick short of the next frame's start (a grid of rounded times).
    if (nMadeBy == ZMINTERPOLATE_None || frame.phase == 0) {
      CountDelivered(frame.rtStart, frame.rtStop, llInput, frame.opening, frame.closing);
    } else if (frame.phase >= kPhaseOne) {
      CountDelivered(frame.rtStart, frame.rtStop, llInput + 1, frame.opening, frame.closing);
    } else {
      const int made = nMadeBy == frame.interpolation ? ZM_SOURCE_MADE : ZM_SOURCE_BLENDED_IN_TIME;
      CountDelivered(frame.rtStart, frame.rtStop, llInput, made, made);
    }
  }
  return hr;
}

// The clock is used through a reference of its own: SetSyncSource may let go of it meanwhile.
HRESULT CFramerateConverter::TimeBeforeStart(REFERENCE_TIME rtStart, REFERENCE_TIME* pLeft) {
  if (m_State != State_Running) return S_FALSE;
  IReferenceClock* pClock = nullptr;
  {
    CAutoLock lock(&m_csClock);
    pClock = m_pClock;
    if (pClock != nullptr) pClock->AddRef();
  }
  if (pClock == nullptr) return S_FALSE;
  REFERENCE_TIME rtNow = 0;
  const HRESULT hr = pClock->GetTime(&rtNow);
  pClock->Release();
  if (FAILED(hr)) return S_FALSE;
  *pLeft = rtStart - (rtNow - m_tStart);
  return S_OK;
}

void CFramerateConverter::CountDelivered(REFERENCE_TIME rtStart, REFERENCE_TIME rtStop,
                                         LONGLONG llInput, int opening, int closing) {
  ZMFrameSource source{};
  source.rtStart = rtStart;
  source.rtStop = rtStop;
  source.llInputFrame = llInput;
  source.nOpeningField = opening;
  source.nClosingField = closing;
  m_Statistics.OutputDelivered(source);
}
