// Fill frames of the pass-through road: repeats of the last frame into empty grid slots, the
// drop of a sample whose slot is taken, the repeats at the end of the stream, and DeliverCopy,
// which makes each repeat.
#include "engine/frame_duration.h"
#include "engine/passthrough_grid.h"
#include "engine/picture_copy.h"
#include "engine/time_arithmetic.h"
#include "filter/framerate_converter.h"

namespace {

// DeliverCopy's work. A frame that cannot be made (no source, no buffer) gives that failure and
// nothing is delivered; otherwise S_OK, with the delivery's result in *phrDelivery.
HRESULT CopyAndDeliver(CFramerateConverterOutputPin& pin, IMediaSample* pSource, int bInputBottomUp,
                       int nInputLines, int nInputStride, REFERENCE_TIME rtStart,
                       REFERENCE_TIME rtStop, int bFirstFrame, HRESULT* phrDelivery) {
  if (pSource == nullptr) return E_POINTER;
  IMediaSample* pOut = nullptr;
  BYTE* pOutData = nullptr;
  const HRESULT hr = pin.GetFrameBuffer(0, &pOut, &pOutData);
  if (FAILED(hr)) return hr;

  pOut->SetTime(&rtStart, &rtStop);
  pOut->SetSyncPoint(TRUE);
  pOut->SetPreroll(FALSE);
  if (bFirstFrame) {
    AM_MEDIA_TYPE* pType = nullptr;
    if (SUCCEEDED(pSource->GetMediaType(&pType)) && pType != nullptr) {
      pOut->SetMediaType(pType);
      pSource->SetMediaType(nullptr);
      DeleteMediaType(pType);
    }
  }
  pOut->SetDiscontinuity(bFirstFrame ? TRUE : FALSE);

  FrameGeometry input = pin.m_pFilter->m_InputPin.Geometry();
  input.height = nInputLines;
  input.stride = nInputStride;
  input.bottomUp = bInputBottomUp;
  const FrameGeometry output = pin.Geometry();
  // The block copy's room is the buffer's valid length; the line copy may use the whole buffer.
  const bool bBlock = output.stride == input.stride && output.bottomUp == input.bottomUp;
  const LONG cbSize = pOut->GetSize();
  const LONG cbActual = pOut->GetActualDataLength();
  const TargetPicture target{pOutData, bBlock && cbActual < cbSize ? cbActual : cbSize};
  if (CopyDeliverPicture(target, output, CFramerateConverterOutputPin::PictureOf(pSource), input)) {
    pOut->SetActualDataLength(static_cast<LONG>(static_cast<uint32_t>(output.stride) *
                                                static_cast<uint32_t>(output.height)));
  }

  *phrDelivery = pin.Deliver(pOut);
  pOut->Release();
  return S_OK;
}

// One fill frame: a copy of pSource in the slot starting at rtStart, from one snapshot of the
// input geometry. Gives S_OK only when it was made and delivered: otherwise the next ones
// would fare no better while m_csReceive is held (no held sample, no buffer) or would be
// discarded (a flush, or a downstream filter that takes no more), and the fill ends.
// *pbMade tells whether the frame was made (and so took pSource's type on a first frame).
HRESULT DeliverRepeat(CFramerateConverter& filter, IMediaSample* pSource, REFERENCE_TIME rtStart,
                      int64_t d, int bFirstFrame, bool* pbMade) {
  const FrameGeometry input = filter.m_InputPin.Geometry();
  HRESULT hrDelivery = S_OK;
  const HRESULT hr =
      CopyAndDeliver(filter.m_OutputPin, pSource, input.bottomUp, input.height, input.stride,
                     rtStart, AddTime(rtStart, d), bFirstFrame, &hrDelivery);
  *pbMade = SUCCEEDED(hr);
  return FAILED(hr) ? hr : hrDelivery;
}

}  // namespace

REFERENCE_TIME CFramerateConverter::PassThroughStart(IMediaSample* pSample) {
  REFERENCE_TIME rtStart = 0;
  REFERENCE_TIME rtStop = 0;
  if (pSample->GetTime(&rtStart, &rtStop) != VFW_E_SAMPLE_TIME_NOT_SET) return rtStart;
  if (m_rtLastOutput < 0) return 0;
  return AddTime(m_rtLastOutput, FrameDuration(m_fOutputFps));
}

HRESULT CFramerateConverter::PassThroughFill(IMediaSample* pSample, int* pbSkip) {
  CAutoLock lock(&m_csReceive);
  if ((m_nFillFlags & ZMFILL_Gaps) == 0 || m_nCombineMode != ZMCOMBINE_Progressive || pSample == nullptr) {
    return E_INVALIDARG;
  }
  if (pbSkip == nullptr) return E_POINTER;
  *pbSkip = 0;
  const int64_t d = FrameDuration(m_fOutputFps);
  const GridSlot current = PassThroughSlot(PassThroughStart(pSample), m_rtSegmentStart, d);
  if (current.status != SelectionStatus::kOk) return E_INVALIDARG;

  // Repeats for the slots first .. current - 1. When one fails the fill ends with
  // m_rtLastOutput on the slot before the current one, where going on would have left it.
  const bool bFirst = m_rtLastOutput < 0;
  const int64_t first =
      bFirst ? PassThroughSlot(0, m_rtSegmentStart, d).slot
             : int64_t{PassThroughSlot(m_rtLastOutput, m_rtSegmentStart, d).slot} + 1;
  if (!bFirst && first > current.slot) {
    *pbSkip = 1;
    return S_OK;
  }
  for (int64_t q = first; q < current.slot; ++q) {
    const REFERENCE_TIME rtStart =
        PassThroughSlotStart(static_cast<int32_t>(q), m_rtSegmentStart, d);
    bool bMade = false;
    const HRESULT hr = DeliverRepeat(*this, bFirst ? pSample : m_pHeldSample, rtStart, d,
                                     bFirst && q == first ? 1 : 0, &bMade);
    // The first repeat of a stream took the sample's type and discontinuity: the sample itself
    // follows without them. A sample whose repeat could not be made keeps them.
    if (bFirst && bMade) {
      pSample->SetDiscontinuity(FALSE);
      pSample->SetMediaType(nullptr);
    }
    if (hr != S_OK) {
      m_rtLastOutput = PassThroughSlotStart(current.slot - 1, m_rtSegmentStart, d);
      break;
    }
    m_rtLastOutput = rtStart;
  }
  return S_OK;
}

HRESULT CFramerateConverter::FillAtEndOfStream() {
  if ((m_nFillFlags & ZMFILL_EndOfStream) == 0) return S_OK;
  CAutoLock lock(&m_csReceive);
  if (m_pHeldSample == nullptr) return S_OK;
  DecidePassThrough();
  if (!m_bPassThrough || m_nCombineMode != ZMCOMBINE_Progressive) return S_OK;

  // An open-ended end (no fill time, a segment without a stop) gives nothing to fill up to.
  const REFERENCE_TIME rtFillTime = m_rtFillTime;
  if ((rtFillTime != -1 ? rtFillTime : m_rtSegmentStop) == MAX_TIME) return S_OK;

  const int64_t d = FrameDuration(m_fOutputFps);
  REFERENCE_TIME rtHeldStart = 0;
  REFERENCE_TIME rtHeldStop = 0;
  m_pHeldSample->GetTime(&rtHeldStart, &rtHeldStop);
  const EndOfStreamFill plan = PlanEndOfStreamFill(m_fOutputFps, d, rtHeldStart, m_rtSegmentStart,
                                                   m_rtSegmentStop, rtFillTime);
  if (plan.status != SelectionStatus::kOk) return S_OK;

  // Ends early when a repeat fails: once the graph stops no buffer can be had (the output
  // allocator is decommitted), and a flush discards the repeats, so neither waits for them.
  for (uint64_t k = 0; k < plan.count; ++k) {
    bool bMade = false;
    if (DeliverRepeat(*this, m_pHeldSample, EndOfStreamRepeatStart(plan, k, d, m_rtSegmentStart), d,
                      0, &bMade) != S_OK) {
      break;
    }
  }
  return S_OK;
}

HRESULT CFramerateConverterOutputPin::DeliverCopy(IMediaSample* pSource, int bInputBottomUp,
                                                  int nInputLines, int nInputStride,
                                                  REFERENCE_TIME rtStart, REFERENCE_TIME rtStop,
                                                  int bFirstFrame) {
  HRESULT hrDelivery = S_OK;  // not used: a failed delivery is not the copy's failure
  return CopyAndDeliver(*this, pSource, bInputBottomUp, nInputLines, nInputStride, rtStart, rtStop,
                        bFirstFrame, &hrDelivery);
}
