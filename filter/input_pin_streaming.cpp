// The input pin's sample flow: Receive on the pass-through or the conversion road, end of
// stream, new segments and flushing passed through to the output pin.
#include "engine/frame_duration.h"
#include "engine/passthrough_grid.h"
#include "filter/framerate_converter.h"
#include "filter/input_pin.h"

namespace {

// The pass-through road: fill frames first, then the sample itself re-timed onto the grid.
// Precondition: m_csReceive is held.
HRESULT ReceivePassThrough(CFramerateConverter& filter, IMediaSample* pSample) {
  int bSkip = 0;
  const HRESULT hrFill = filter.PassThroughFill(pSample, &bSkip);
  if (SUCCEEDED(hrFill) && bSkip == 1) return S_OK;

  CAutoLock lock(&filter.m_csReceive);
  const RetimedSample slot =
      RetimePassThrough(filter.PassThroughStart(pSample), filter.m_rtSegmentStart,
                        FrameDuration(filter.m_fOutputFps));
  if (slot.status != SelectionStatus::kOk) return E_INVALIDARG;  // no usable frame duration
  filter.ReleaseHeldSample();
  REFERENCE_TIME start = slot.start;
  REFERENCE_TIME stop = slot.stop;
  filter.m_rtLastOutput = start;
  pSample->SetTime(&start, &stop);
  pSample->AddRef();
  filter.m_pHeldSample = pSample;
  return filter.m_OutputPin.Deliver(pSample);
}

// The conversion road: the pair (previous, current) goes to the routine of the combination
// mode; the current sample is kept while it can still reach a slot. A type change waits until
// a call has made a frame to carry it: a call that makes none (a dropped frame, no buffer)
// leaves it pending. Precondition: m_csReceive is held.
HRESULT ReceiveConversion(CFramerateConverterInputPin& pin, IMediaSample* pSample,
                          REFERENCE_TIME tStop, HRESULT hrBase) {
  CFramerateConverter& filter = *pin.m_pFilter;
  AM_MEDIA_TYPE* pType = nullptr;
  if (pSample->GetMediaType(&pType) == S_OK && pType != nullptr) {
    if (pin.m_pNewType != nullptr) DeleteMediaType(pin.m_pNewType);
    pin.m_pNewType = pType;  // the sample's copy is ours to keep
    pin.m_bTypeChanged = 1;
  }

  HRESULT hr = hrBase;
  const int nMode = filter.m_nCombineMode;
  if (pin.m_pPrevSample != nullptr && (nMode == ZMCOMBINE_Progressive || nMode == ZMCOMBINE_Field)) {
    const REFERENCE_TIME rtGridBefore = filter.m_rtNextOutput;
    hr = nMode == ZMCOMBINE_Progressive
             ? filter.ConvertProgressive(pin.m_pPrevSample, pSample, pin.m_bTypeChanged,
                                         pin.m_pNewType)
             : filter.ConvertFields(pin.m_pPrevSample, pSample, pin.m_bTypeChanged, pin.m_pNewType);
    if (filter.m_rtNextOutput != rtGridBefore) {
      pin.m_bTypeChanged = 0;
      if (pin.m_pNewType != nullptr) {
        DeleteMediaType(pin.m_pNewType);
        pin.m_pNewType = nullptr;
      }
    }
  }

  pin.ReleasePrevSample();
  if (tStop > filter.m_rtNextOutput) {
    pSample->AddRef();
    pin.m_pPrevSample = pSample;
    hr = S_OK;
  }
  return hr;
}

}  // namespace

void CFramerateConverter::DecidePassThrough() {
  CAutoLock lock(&m_csReceive);
  if (m_bRateDecided) return;
  const float fInput = EffectiveInputFramerate(m_fInputFpsOverride, m_fInputFps);
  m_bPassThrough = RatesWithinPassThrough(fInput, m_fOutputFps) ? 1 : 0;
  m_bRateDecided = 1;
}

STDMETHODIMP CFramerateConverterInputPin::Receive(IMediaSample* pSample) {
  if (m_pFilter == nullptr) return E_UNEXPECTED;
  CAutoLock lock(&m_pFilter->m_csReceive);
  if (pSample == nullptr) return E_INVALIDARG;

  REFERENCE_TIME tStart = 0;
  REFERENCE_TIME tStop = 0;
  pSample->GetTime(&tStart, &tStop);

  const HRESULT hrBase = CBaseInputPin::Receive(pSample);
  if (FAILED(hrBase)) return hrBase;

  m_pFilter->DecidePassThrough();
  if (m_pFilter->m_bPassThrough) return ReceivePassThrough(*m_pFilter, pSample);
  return ReceiveConversion(*this, pSample, tStop, hrBase);
}

HRESULT CFramerateConverterInputPin::ReleasePrevSample() {
  CAutoLock lock(&m_pFilter->m_csReceive);
  if (m_pPrevSample != nullptr) {
    m_pPrevSample->Release();
    m_pPrevSample = nullptr;
  }
  return S_OK;
}

STDMETHODIMP CFramerateConverterInputPin::EndOfStream() {
  if (m_pFilter == nullptr) return E_UNEXPECTED;
  CAutoLock lock(&m_pFilter->m_csReceive);
  m_pFilter->FillAtEndOfStream();
  m_pFilter->ReleaseHeldSample();
  m_pFilter->ResetStreamState();
  return m_pFilter->m_OutputPin.DeliverEndOfStream();
}

STDMETHODIMP CFramerateConverterInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop,
                                                     double dRate) {
  if (m_pFilter == nullptr) return E_UNEXPECTED;
  CAutoLock lock(&m_pFilter->m_csReceive);
  const HRESULT hr = CBasePin::NewSegment(tStart, tStop, dRate);
  if (FAILED(hr)) return hr;
  m_pFilter->ResetStreamState();
  m_pFilter->m_rtSegmentStart = tStart;
  m_pFilter->m_rtSegmentStop = tStop;
  return m_pFilter->m_OutputPin.DeliverNewSegment(tStart, tStop, dRate);
}

// Flushing takes only the filter lock: it must get through while a Receive waits downstream.
STDMETHODIMP CFramerateConverterInputPin::BeginFlush() {
  if (m_pFilter == nullptr) return E_UNEXPECTED;
  CAutoLock lock(m_pLock);
  HRESULT hr = CBaseInputPin::BeginFlush();
  if (SUCCEEDED(hr)) hr = m_pFilter->m_OutputPin.DeliverBeginFlush();
  return hr;
}

STDMETHODIMP CFramerateConverterInputPin::EndFlush() {
  if (m_pFilter == nullptr) return E_UNEXPECTED;
  CAutoLock lock(m_pLock);
  HRESULT hr = m_pFilter->m_OutputPin.DeliverEndFlush();
  if (SUCCEEDED(hr)) hr = CBaseInputPin::EndFlush();
  return hr;
}
