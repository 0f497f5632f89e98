// The one frame maker: every output frame that the filter makes (conversion slots, gap and
// end-of-stream repeats) comes from a buffer of the output allocator here, from
// one snapshot of each pin's geometry.
#include "filter/conversion_interpolation.h"
#include "filter/input_pin.h"
#include "filter/output_pin.h"
#include "include/ZMFramerateConverterModes.h"

namespace {

// The marks of a frame of the conversion grid follow the previous frame of the pair.
void MarkConversionFrame(IMediaSample* pOut, IMediaSample* pSource, BOOL bSync) {
  pOut->SetSyncPoint(bSync);
  pOut->SetPreroll(pSource->IsPreroll() == S_OK);
  pOut->SetDiscontinuity(pSource->IsDiscontinuity() == S_OK);
}

// A fill frame is a sync point; the first of a stream carries the source's type along.
void MarkRepeatFrame(IMediaSample* pOut, IMediaSample* pSource, int bFirstFrame) {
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
}

// The repeat's copy. The block copy's room is the buffer's valid length; the line copy may
// use the whole buffer.
void CopyRepeatPicture(IMediaSample* pOut, BYTE* pOutData, const FrameGeometry& output,
                       IMediaSample* pSource, const FrameGeometry& input) {
  const bool bBlock = SameArrangement(output, input);
  const LONG cbSize = pOut->GetSize();
  const LONG cbActual = pOut->GetActualDataLength();
  const TargetPicture target{pOutData, bBlock && cbActual < cbSize ? cbActual : cbSize};
  if (CopyDeliverPicture(target, output, CFramerateConverterOutputPin::PictureOf(pSource), input)) {
    pOut->SetActualDataLength(DeliverBlockBytes(output));
  }
}

}  // namespace

HRESULT CFramerateConverterOutputPin::MakeFrame(const OutputFrame& frame,
                                                const FrameGeometry& input, HRESULT* phrDelivery,
                                                ZMInterpolation* pnMadeBy) {
  if (pnMadeBy != nullptr) *pnMadeBy = ZMINTERPOLATE_None;
  IMediaSample* pSource = frame.pSource;
  if (pSource == nullptr) return E_POINTER;
  const bool bConversion = frame.copy == FrameCopy::kConversion;
  const BOOL bSync = !bConversion || pSource->IsSyncPoint() == S_OK;
  IMediaSample* pOut = nullptr;
  BYTE* pOutData = nullptr;
  HRESULT hr = GetFrameBuffer(bSync ? 0 : AM_GBF_NOTASYNCPOINT, &pOut, &pOutData);
  if (FAILED(hr)) return hr;
  // A buffer that cannot take the frame is given back unwritten.
  hr = TakeAttachedType(pOut);
  if (FAILED(hr)) {
    pOut->Release();
    return hr;
  }

  REFERENCE_TIME rtStart = frame.rtStart;
  REFERENCE_TIME rtStop = frame.rtStop;
  pOut->SetTime(&rtStart, &rtStop);
  const FrameGeometry output = Geometry();
  if (bConversion) {
    MarkConversionFrame(pOut, pSource, bSync);
    const TargetPicture dst{pOutData, pOut->GetSize()};
    if (frame.opening == kNoField) {
      ZMInterpolation nMadeBy = ZMINTERPOLATE_None;
      if (frame.pInterpolation != nullptr) {
        // The time left is taken once the buffer is here: a renderer that holds its samples
        // until their time makes GetFrameBuffer wait.
        REFERENCE_TIME rtLeft = 0;
        const bool bDeadline = m_pSite->TimeBeforeStart(frame.rtStart, &rtLeft) == S_OK;
        nMadeBy = frame.pInterpolation->Make(frame.interpolation, frame.phase, frame.format, input,
                                             pSource, frame.pNext, dst, output,
                                             bDeadline ? rtLeft : kNoDeadline);
      }
      if (nMadeBy == ZMINTERPOLATE_None) {
        CopyProgressivePicture(dst, output, PictureOf(pSource), input);
      }
      if (pnMadeBy != nullptr) *pnMadeBy = nMadeBy;
    } else {
      WeaveFieldPicture(dst, output, PictureOf(pSource), PictureOf(frame.pNext), input,
                        frame.opening, frame.closing, frame.defaultFieldOrder);
    }
    if (frame.type.bTypeChanged) pOut->SetMediaType(frame.type.pNewType);
    if (frame.type.bDiscontinuity) pOut->SetDiscontinuity(TRUE);
  } else {
    MarkRepeatFrame(pOut, pSource, frame.bFirstFrame);
    CopyRepeatPicture(pOut, pOutData, output, pSource, input);
  }

  *phrDelivery = Deliver(pOut);
  pOut->Release();
  return S_OK;
}
