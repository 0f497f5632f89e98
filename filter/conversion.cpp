// The conversion routines of the filter: the engine chooses the slots of a pair of input
// frames; each slot becomes one output frame, made here from a buffer of the output allocator
// and handed to the output pin.
#include "engine/picture_copy.h"
#include "engine/slot_selection.h"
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

// What one slot's frame is made from: the previous frame, or fields of the pair.
struct SlotPicture {
  IMediaSample* pPrev = nullptr;
  IMediaSample* pCurrent = nullptr;  // field weave only
  int opening = kNoField;            // kNoField: progressive copy of pPrev
  int closing = kNoField;
};

// One output frame. A failure to get a buffer (or its address) ends the routine with that
// failure: *phrDelivery is then untouched and nothing is delivered for the slot. Otherwise the
// frame is delivered and *phrDelivery holds the delivery's result.
HRESULT MakeFrame(CFramerateConverter& filter, REFERENCE_TIME rtStart, REFERENCE_TIME rtStop,
                  const SlotPicture& picture, int bTypeChanged, AM_MEDIA_TYPE* pNewType,
                  HRESULT* phrDelivery) {
  IMediaSample* pPrev = picture.pPrev;
  const BOOL bSync = pPrev->IsSyncPoint() == S_OK;
  IMediaSample* pOut = nullptr;
  BYTE* pOutData = nullptr;
  const HRESULT hr =
      filter.m_OutputPin.GetFrameBuffer(bSync ? 0 : AM_GBF_NOTASYNCPOINT, &pOut, &pOutData);
  if (FAILED(hr)) return hr;

  pOut->SetTime(&rtStart, &rtStop);
  pOut->SetSyncPoint(bSync);
  pOut->SetPreroll(pPrev->IsPreroll() == S_OK);
  pOut->SetDiscontinuity(pPrev->IsDiscontinuity() == S_OK);

  const TargetPicture dst{pOutData, pOut->GetSize()};
  const FrameGeometry outGeometry = filter.m_OutputPin.Geometry();
  const FrameGeometry inGeometry = filter.m_InputPin.Geometry();
  if (picture.opening == kNoField) {
    CopyProgressivePicture(dst, outGeometry, CFramerateConverterOutputPin::PictureOf(pPrev),
                           inGeometry);
  } else {
    WeaveFieldPicture(dst, outGeometry, CFramerateConverterOutputPin::PictureOf(pPrev),
                      CFramerateConverterOutputPin::PictureOf(picture.pCurrent), inGeometry,
                      picture.opening, picture.closing, filter.m_bDefaultFieldOrder);
  }

  if (bTypeChanged) pOut->SetMediaType(pNewType);
  *phrDelivery = filter.m_OutputPin.Deliver(pOut);
  pOut->Release();
  return S_OK;
}

}  // namespace

HRESULT CFramerateConverter::ConvertProgressive(IMediaSample* pPrev, IMediaSample* pCurrent,
                                                int bTypeChanged, AM_MEDIA_TYPE* pNewType) {
  CAutoLock lock(&m_csReceive);
  if (pPrev == nullptr) return S_OK;
  if (pCurrent == nullptr) return E_POINTER;
  const ProgressiveSelection selection =
      SelectProgressive(m_fOutputFps, m_fInputFps, m_rtNextOutput, ReadPairTimes(pPrev, pCurrent));
  if (selection.status != SelectionStatus::kOk) return SelectionResult(selection.status);

  const int64_t d = selection.frameDuration;
  SlotPicture picture;
  picture.pPrev = pPrev;
  HRESULT hr = S_OK;
  for (uint64_t k = 0; k < selection.count; ++k) {
    const REFERENCE_TIME rtStart = m_rtNextOutput;
    const HRESULT hrFrame =
        MakeFrame(*this, rtStart, AddTime(rtStart, d), picture, bTypeChanged, pNewType, &hr);
    if (FAILED(hrFrame)) return hrFrame;
    m_rtNextOutput = AddTime(rtStart, d);
  }
  return hr;
}

HRESULT CFramerateConverter::ConvertFields(IMediaSample* pPrev, IMediaSample* pCurrent,
                                           int bTypeChanged, AM_MEDIA_TYPE* pNewType) {
  CAutoLock lock(&m_csReceive);
  if (pPrev == nullptr) return S_OK;
  if (pCurrent == nullptr) return E_POINTER;
  const PairTimes times = ReadPairTimes(pPrev, pCurrent);
  const FieldCall call = BeginFieldCall(m_fOutputFps, m_fInputFps, m_rtNextOutput, times);
  if (!call.hasSlots) return SelectionResult(call.status);

  const int64_t d = call.frameDuration;
  SlotPicture picture;
  picture.pPrev = pPrev;
  picture.pCurrent = pCurrent;
  HRESULT hr = S_OK;
  while (m_rtNextOutput < times.curStart) {
    const REFERENCE_TIME rtStart = m_rtNextOutput;
    const FieldPair fields = SelectFields(rtStart, d, times, call.fieldDuration);
    if (fields.opening == kNoField || fields.closing == kNoField) return E_FAIL;
    picture.opening = fields.opening;
    picture.closing = fields.closing;
    const HRESULT hrFrame =
        MakeFrame(*this, rtStart, AddTime(rtStart, d), picture, bTypeChanged, pNewType, &hr);
    if (FAILED(hrFrame)) return hrFrame;
    m_rtNextOutput = AddTime(rtStart, d);
  }
  return hr;
}
