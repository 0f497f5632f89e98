// Fill frames of the pass-through road: repeats of the last frame into empty grid slots, the
// drop of a sample whose slot is taken, and the repeats at the end of the stream.
#include "engine/frame_duration.h"
#include "engine/passthrough_grid.h"
#include "engine/time_arithmetic.h"
#include "filter/framerate_converter.h"

// One fill frame: a copy of pSource in the slot starting at rtStart. Gives S_OK only when it
// was made and delivered: otherwise the next ones would fare no better while m_csReceive is
// held (no held sample, no buffer) or would be discarded (a flush, or a downstream filter that
// takes no more), and the fill ends. *pbMade tells whether the frame was made (and so took
// pSource's type on a first frame).
HRESULT CFramerateConverter::DeliverRepeat(IMediaSample* pSource, LONGLONG llInput,
                                           REFERENCE_TIME rtStart, int64_t d, int bFirstFrame,
                                           bool* pbMade) {
  const OutputFrame frame = OutputFrame::Repeat(pSource, rtStart, AddTime(rtStart, d), bFirstFrame);
  HRESULT hrDelivery = S_OK;
  const HRESULT hr = DeliverFrame(frame, llInput, &hrDelivery);
  *pbMade = SUCCEEDED(hr);
  return FAILED(hr) ? hr : hrDelivery;
}

REFERENCE_TIME CFramerateConverter::PassThroughStart(IMediaSample* pSample) {
  AssertLockHeld(&m_csReceive);
  REFERENCE_TIME rtStart = 0;
  REFERENCE_TIME rtStop = 0;
  if (pSample->GetTime(&rtStart, &rtStop) != VFW_E_SAMPLE_TIME_NOT_SET) return rtStart;
  if (!m_Stream.m_bOutputStarted) return 0;
  return AddTime(m_Stream.m_rtLastOutput, FrameDuration(m_fOutputFps));
}

HRESULT CFramerateConverter::PassThroughFill(IMediaSample* pSample, int* pbSkip) {
  AssertLockHeld(&m_csReceive);
  if ((m_nFillFlags & ZMFILL_Gaps) == 0 || m_nCombineMode != ZMCOMBINE_Progressive ||
      pSample == nullptr) {
    return E_INVALIDARG;
  }
  if (pbSkip == nullptr) return E_POINTER;
  *pbSkip = 0;
  const int64_t d = FrameDuration(m_fOutputFps);
  const GridSlot current = PassThroughSlot(PassThroughStart(pSample), m_Stream.m_rtSegmentStart, d);
  if (current.status != SelectionStatus::kOk) return E_INVALIDARG;

  // Repeats for the slots first .. end - 1. When one fails the fill ends with
  // m_Stream.m_rtLastOutput on the slot before the current one, where going on would have left it.
  // Nothing delivered yet is a state of its own: a first frame may sit before time 0.
  const bool bFirst = !m_Stream.m_bOutputStarted;
  const int64_t first =
      bFirst
          ? PassThroughSlot(0, m_Stream.m_rtSegmentStart, d).slot
          : int64_t{PassThroughSlot(m_Stream.m_rtLastOutput, m_Stream.m_rtSegmentStart, d).slot} +
                1;
  if (!bFirst && first > current.slot) {
    *pbSkip = 1;
    return S_OK;
  }
  // A gap longer than the bound (a long drop-out, a jump in the times) is filled up to the
  // bound; the sample then goes out in its own slot, marked as a discontinuity, since the rest
  // of the gap stays empty. A stream starting far from 0 has no gap to fill.
  int64_t end = current.slot;
  if (GapBeyondFillLimit(first - 1, current.slot, d)) {
    pSample->SetDiscontinuity(TRUE);
    if (bFirst) return S_OK;
    end = first + GapFillSlotCap(d);
  }
  // Before the first frame the sample itself fills: the input frame counted last.
  const LONGLONG llSource = bFirst ? m_Statistics.Counts().llFramesIn - 1 : m_Stream.m_llHeldInput;
  for (int64_t q = first; q < end; ++q) {
    const REFERENCE_TIME rtStart =
        PassThroughSlotStart(static_cast<int32_t>(q), m_Stream.m_rtSegmentStart, d);
    bool bMade = false;
    const HRESULT hr = DeliverRepeat(bFirst ? pSample : m_Stream.m_pHeldSample, llSource, rtStart,
                                     d, bFirst && q == first ? 1 : 0, &bMade);
    // The first repeat of a stream took the sample's type and discontinuity: the sample itself
    // follows without them. A sample whose repeat could not be made keeps them.
    if (bFirst && bMade) {
      pSample->SetDiscontinuity(FALSE);
      pSample->SetMediaType(nullptr);
    }
    if (hr != S_OK) {
      m_Stream.m_rtLastOutput =
          PassThroughSlotStart(current.slot - 1, m_Stream.m_rtSegmentStart, d);
      break;
    }
    m_Stream.m_rtLastOutput = rtStart;
  }
  return S_OK;
}

HRESULT CFramerateConverter::FillAtEndOfStream() {
  AssertLockHeld(&m_csReceive);
  if ((m_nFillFlags & ZMFILL_EndOfStream) == 0) return S_OK;
  if (m_Stream.m_pHeldSample == nullptr) return S_OK;
  DecidePassThrough();
  if (!m_Stream.m_bPassThrough || m_nCombineMode != ZMCOMBINE_Progressive) return S_OK;

  // An open-ended end (no fill time, a segment without a stop) gives nothing to fill up to.
  const REFERENCE_TIME rtFillTime = m_rtFillTime;
  if ((rtFillTime != -1 ? rtFillTime : m_Stream.m_rtSegmentStop) == MAX_TIME) return S_OK;

  const int64_t d = FrameDuration(m_fOutputFps);
  REFERENCE_TIME rtHeldStart = 0;
  REFERENCE_TIME rtHeldStop = 0;
  m_Stream.m_pHeldSample->GetTime(&rtHeldStart, &rtHeldStop);
  const EndOfStreamFill plan = PlanEndOfStreamFill(d, rtHeldStart, m_Stream.m_rtSegmentStart,
                                                   m_Stream.m_rtSegmentStop, rtFillTime);
  if (plan.status != SelectionStatus::kOk) return S_OK;

  // Ends early when a repeat fails: once the graph stops no buffer can be had (the output
  // allocator is decommitted), and a flush discards the repeats, so neither waits for them.
  for (uint64_t k = 0; k < plan.count; ++k) {
    bool bMade = false;
    if (DeliverRepeat(m_Stream.m_pHeldSample, m_Stream.m_llHeldInput,
                      EndOfStreamRepeatStart(plan, k, d, m_Stream.m_rtSegmentStart), d, 0,
                      &bMade) != S_OK) {
      break;
    }
  }
  return S_OK;
}
