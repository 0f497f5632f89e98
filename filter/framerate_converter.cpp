/*
 * Builds the filter object, hands out its interfaces and its two pins, and takes it through Stop
 * and Pause; the pins call back into it to check media types, record input timing and let go of
 * samples. Where several locks are needed, the filter lock comes first and the streaming or clock
 * lock second. The stream state is touched here under m_csReceive, so a Receive in progress
 * finishes before its samples are released.
 */
#include "filter/framerate_converter.h"

#include <new>

#include "formats/frame_time_rule.h"
#include "formats/video_subtypes.h"
#include "formats/video_type_check.h"

// *phr is S_OK, or the first failure of the construction (the object is then the caller's to
// release), or E_OUTOFMEMORY without an object.
CUnknown* WINAPI CFramerateConverter::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
  // The constructor passes phr on to CPersistStream and both pins, so it must hold S_OK before the
  // object is built.
  if (phr != nullptr) *phr = S_OK;
  CFramerateConverter* pFilter = new (std::nothrow) CFramerateConverter(pUnk, phr);
  if (pFilter == nullptr && phr != nullptr) *phr = E_OUTOFMEMORY;
  return pFilter;
}

// Members are built in the order of their declaration: both pins come before the settings and the
// stream state, so a pin constructor must not read those through its site.
CFramerateConverter::CFramerateConverter(LPUNKNOWN pUnk, HRESULT* phr)
    : CBaseFilter(nullptr, pUnk, this, CLSID_ZMFramerateConverter),
      CCritSec(),
      CPersistStream(pUnk, phr),
      m_InputPin(this, this, static_cast<CCritSec*>(this), phr),
      m_OutputPin(this, this, static_cast<CCritSec*>(this), phr),
      m_csReceive(),
      m_fOutputFps(15.0f),
      m_nCombineMode(ZMCOMBINE_Progressive),
      m_nFillFlags(0),
      m_rtFillTime(-1),
      m_fInputFpsOverride(0.0f),
      m_bAcceptP010(0),
      m_bAcceptY210(0),
      m_bAcceptDecoderFormats(0),
      m_nInterpolation(ZMINTERPOLATE_None),
      m_nClientValue(0),
      m_bClientValueSet(0),
      m_rtInputFrameTime(0),
      m_fInputFps(0.0f),
      m_bDefaultFieldOrder(1),
      m_bFlushed(0) {}

// A graph stops a filter before releasing it; what a filter released otherwise still holds
// goes with its stream state.
CFramerateConverter::~CFramerateConverter() = default;

STDMETHODIMP CFramerateConverter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  // One pointer answers all seven versions, because IZMFramerateConverter7 carries the methods of
  // the earlier ones.
  if (riid == IID_IZMFramerateConverter || riid == IID_IZMFramerateConverter2 ||
      riid == IID_IZMFramerateConverter3 || riid == IID_IZMFramerateConverter4 ||
      riid == IID_IZMFramerateConverter5 || riid == IID_IZMFramerateConverter6 ||
      riid == IID_IZMFramerateConverter7) {
    return GetInterface(static_cast<IZMFramerateConverter7*>(this), ppv);
  }
  if (riid == IID_ISpecifyPropertyPages) {
    return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
  }
  if (riid == IID_IPersistStream) {
    return GetInterface(static_cast<IPersistStream*>(this), ppv);
  }
  if (riid == IID_IZMFillFrame) {
    return GetInterface(static_cast<IZMFillFrame*>(this), ppv);
  }
  if (riid == IID_IZMFramerateStatistics) {
    return GetInterface(static_cast<IZMFramerateStatistics*>(this), ppv);
  }
  // IPersist is reachable through both CBaseFilter and CPersistStream; the cast to IBaseFilter
  // settles which one a client gets.
  if (riid == IID_IBaseFilter || riid == IID_IMediaFilter || riid == IID_IPersist) {
    return GetInterface(static_cast<IBaseFilter*>(this), ppv);
  }
  if (riid == IID_IAMovieSetup) {
    return GetInterface(static_cast<IAMovieSetup*>(this), ppv);
  }
  // This goes straight to CUnknown, past CBaseFilter's own query, so an interface missing from the
  // tests above is refused.
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

int CFramerateConverter::GetPinCount() { return 2; }

CBasePin* CFramerateConverter::GetPin(int n) {
  switch (static_cast<unsigned>(n)) {
    case 0:
      return &m_InputPin;
    case 1:
      return &m_OutputPin;
    default:
      return nullptr;
  }
}

STDMETHODIMP CFramerateConverter::GetClassID(CLSID* pClsid) {
  if (pClsid == nullptr) return E_POINTER;
  *pClsid = m_clsid;
  return S_OK;
}

// Deactivates both pins on every call; the stream state stays as it is.
STDMETHODIMP CFramerateConverter::Stop() {
  CAutoLock filterLock(this);
  // Done before m_csReceive is requested: a Receive in progress holds that lock to its end, and
  // Stop waits for it on the next line.
  m_InputPin.Inactive();
  CAutoLock receiveLock(&m_csReceive);
  // Releases the pass-through sample; the conversion road's previous sample stays in m_Stream for
  // the next Pause.
  LetGoOfHeldSample();
  m_OutputPin.Inactive();
  m_State = State_Stopped;
  return S_OK;
}

// A run of the graph starts its statistics afresh; a previous frame that Stop kept is the new
// run's first input frame.
STDMETHODIMP CFramerateConverter::Pause() {
  CAutoLock filterLock(this);
  // A Pause from Running skips this block and keeps the counts. After the reset, the kept sample
  // needs a number from the new count, or its later accounting would refer to the old run.
  if (m_State == State_Stopped) {
    CAutoLock receiveLock(&m_csReceive);
    m_Statistics.Reset();
    if (m_Stream.m_pPrevSample != nullptr) m_Stream.m_llPrevInput = m_Statistics.InputArrived();
  }
  // By now the streaming lock is free again and the counters are reset, so samples that arrive
  // once the base class activates the pins are counted in the new run.
  return CBaseFilter::Pause();
}

STDMETHODIMP CFramerateConverter::SetSyncSource(IReferenceClock* pClock) {
  CAutoLock filterLock(this);
  CAutoLock clockLock(&m_csClock);
  return CBaseFilter::SetSyncSource(pClock);
}

void CFramerateConverter::ResetStreamState() {
  AssertLockHeld(&m_csReceive);
  // Released before Restart, while the state still has the sample's input number for the drop
  // count.
  LetGoOfPrevSample();
  m_Stream.Restart();
}

void CFramerateConverter::LetGoOfHeldPictures() {
  CAutoLock lock(&m_csReceive);
  // The order matters: samples from before a flush go first, so that ConvertLastFrame cannot
  // deliver them. It then fills the slots the previous sample still claims, which needs that
  // sample, and the releases come last.
  ForgetFlushedSamples();
  ConvertLastFrame();
  LetGoOfHeldSample();
  LetGoOfPrevSample();
}

void CFramerateConverter::ForgetPendingType() {
  CAutoLock lock(&m_csReceive);
  m_Stream.ClearPendingType();
}

HRESULT CFramerateConverter::CheckVideoType(const AM_MEDIA_TYPE* pmt) {
  if (pmt == nullptr) return E_POINTER;
  return IsAcceptedVideoType(*pmt, m_bAcceptP010 != 0, m_bAcceptY210 != 0,
                             m_bAcceptDecoderFormats != 0)
             ? S_OK
             : VFW_E_TYPE_NOT_ACCEPTED;
}

bool CFramerateConverter::SubtypeSwitchedOn(const GUID& subtype) {
  const PixelFormatInfo* pInfo = FindPixelFormat(subtype);
  // False for an unknown subtype and also for one accepted without a switch; true means that a
  // switch governs the subtype and is on.
  return pInfo != nullptr && pInfo->switchedOnBy != FormatSwitch::kNone &&
         IsSwitchedOn(*pInfo, m_bAcceptP010 != 0, m_bAcceptY210 != 0, m_bAcceptDecoderFormats != 0);
}

void CFramerateConverter::TakeInputTiming(const AM_MEDIA_TYPE* pmt) {
  // The rule starts from the timing known so far, and its result replaces all three values. A
  // frame time of 400,000 units of 100 ns, for example, goes with 25 fps.
  InputFrameTiming timing;
  timing.frameTime = m_rtInputFrameTime;
  timing.fps = m_fInputFps;
  timing.defaultFieldOrder = m_bDefaultFieldOrder;
  timing = ApplyFrameTimeRule(pmt, timing);
  m_rtInputFrameTime = timing.frameTime;
  m_fInputFps = timing.fps;
  m_bDefaultFieldOrder = timing.defaultFieldOrder;
}

STDMETHODIMP CFramerateConverter::GetFrameCounts(ZMFrameCounts* pCounts) {
  if (pCounts == nullptr) return E_POINTER;
  *pCounts = m_Statistics.Counts();
  return S_OK;
}

STDMETHODIMP CFramerateConverter::GetFrameSource(LONGLONG llOutputFrame, ZMFrameSource* pSource) {
  if (pSource == nullptr) return E_POINTER;
  // S_FALSE passes SUCCEEDED, so a caller must compare with S_OK before using *pSource.
  return m_Statistics.Source(llOutputFrame, pSource) ? S_OK : S_FALSE;
}
