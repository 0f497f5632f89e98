// CFramerateConverter: the filter object. It embeds both pins, owns the filter lock
// (its CCritSec base) and the streaming lock, and keeps the settings, what the connection
// decided, the stream state and the statistics, each group under the lock its comment
// names. The pins reach the filter through PinSite only.
#pragma once

#include <atomic>

#include "baseclasses/streams.h"
#include "engine/conversion_slots.h"
#include "filter/conversion_interpolation.h"
#include "filter/frame_statistics.h"
#include "filter/input_pin.h"
#include "filter/output_pin.h"
#include "filter/pin_site.h"
#include "filter/stream_state.h"
#include "include/ZMFramerateConverter.h"

struct PersistedSettings;

class CFramerateConverter : public CBaseFilter,
                            public CCritSec,
                            public IZMFramerateConverter7,
                            public ISpecifyPropertyPages,
                            public CPersistStream,
                            public IZMFillFrame,
                            public IZMFramerateStatistics,
                            private PinSite {
 public:
  static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
  CFramerateConverter(LPUNKNOWN pUnk, HRESULT* phr);
  ~CFramerateConverter() override;

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  // CBaseFilter
  int GetPinCount() override;
  CBasePin* GetPin(int n) override;
  STDMETHODIMP GetClassID(CLSID* pClsid) override;
  STDMETHODIMP Stop() override;
  STDMETHODIMP Pause() override;
  // Also under m_csClock, so that the streaming thread can take its own reference.
  STDMETHODIMP SetSyncSource(IReferenceClock* pClock) override;

  // The one acceptance test of both pins, with the P010/Y210 switches.
  HRESULT CheckVideoType(const AM_MEDIA_TYPE* pmt) override;

  // IZMFramerateConverter .. IZMFramerateConverter6
  STDMETHODIMP SetOutputFramerate(float fRate) override;
  STDMETHODIMP GetOutputFramerate(float* pfRate) override;
  STDMETHODIMP SetCombineMode(int nMode, int nUnused) override;
  STDMETHODIMP GetCombineMode(int* pnMode, int nUnused) override;
  STDMETHODIMP SetInputFramerate(float fRate) override;
  STDMETHODIMP GetInputFramerate(float* pfRate) override;
  STDMETHODIMP SetClientValue(int nValue) override;
  STDMETHODIMP GetClientValue(int* pnValue) override;
  STDMETHODIMP SetAcceptP010(BOOL bAccept) override;
  STDMETHODIMP GetAcceptP010(BOOL* pbAccept) override;
  STDMETHODIMP SetAcceptY210(BOOL bAccept) override;
  STDMETHODIMP GetAcceptY210(BOOL* pbAccept) override;
  STDMETHODIMP SetAcceptDecoderFormats(BOOL bAccept) override;
  STDMETHODIMP GetAcceptDecoderFormats(BOOL* pbAccept) override;
  // IZMFramerateConverter7
  STDMETHODIMP SetFrameInterpolation(int nInterpolation) override;
  STDMETHODIMP GetFrameInterpolation(int* pnInterpolation) override;

  // IZMFillFrame
  STDMETHODIMP SetFillFrame(int nFlags, REFERENCE_TIME rtFillTime) override;

  // IZMFramerateStatistics
  STDMETHODIMP GetFrameCounts(ZMFrameCounts* pCounts) override;
  STDMETHODIMP GetFrameSource(LONGLONG llOutputFrame, ZMFrameSource* pSource) override;

  // ISpecifyPropertyPages
  STDMETHODIMP GetPages(CAUUID* pPages) override;

  // CPersistStream
  int SizeMax() override;
  DWORD GetSoftwareVersion() override;
  HRESULT WriteToStream(IStream* pStream) override;
  HRESULT ReadFromStream(IStream* pStream) override;
  HRESULT WriteVersionedData(IStream* pStream) override;

 private:
  // The tests' one read-only view of what is private here (tests/support/filter_inspector.h).
  friend class FilterInspector;

  // Pins, in pin order.
  CFramerateConverterInputPin m_InputPin;
  CFramerateConverterOutputPin m_OutputPin;
  // Streaming lock: Receive, EndOfStream and NewSegment end to end. Order: filter lock first.
  // Pause from Stopped takes it too (after the filter lock), to reset the statistics while no
  // stream event counts into them.
  CCritSec m_csReceive;
  // Guards m_pClock against SetSyncSource for the streaming thread, which must not take the
  // filter lock. Taken last, held for no call out.
  CCritSec m_csClock;

  // Settings: written by applications (the settings interfaces, Load), read by any thread.
  // No lock: each is atomic and written whole.
  std::atomic<float> m_fOutputFps;  // output frame rate
  std::atomic<ZMCombineMode> m_nCombineMode;
  std::atomic<int> m_nFillFlags;                  // ZMFillFlags
  std::atomic<REFERENCE_TIME> m_rtFillTime;       // end of the end-of-stream fill; -1 none
  std::atomic<float> m_fInputFpsOverride;         // forced input rate; <= 0 none
  std::atomic<int> m_bAcceptP010;                 // non-zero: P010 input accepted
  std::atomic<int> m_bAcceptY210;                 // non-zero: Y210 input accepted
  std::atomic<int> m_bAcceptDecoderFormats;       // non-zero: NV12, YV12, IYUV, I420, UYVY accepted
  std::atomic<ZMInterpolation> m_nInterpolation;  // made frames of the progressive road
  int m_nClientValue;                             // kept for the caller only
  int m_bClientValueSet;

  // What the connection decided: written by the input pin's SetMediaType under the filter
  // lock, read by the streaming thread. No lock: each is atomic.
  std::atomic<REFERENCE_TIME> m_rtInputFrameTime;  // input frame duration (100 ns)
  std::atomic<float> m_fInputFps;                  // 10,000,000 / m_rtInputFrameTime; 0 until known
  std::atomic<int> m_bDefaultFieldOrder;  // 1: the input's top field first, 0: bottom first

  // Stream state: guarded by m_csReceive (the streaming thread, and Stop). After the pins: a
  // sample it holds goes back to its allocator before the pins go.
  StreamState m_Stream;
  // The made frames of the conversion road while m_nInterpolation is on.
  ConversionInterpolation m_Interpolation;
  // Set by BeginFlush (filter lock only), taken under m_csReceive by the next stream event.
  std::atomic<int> m_bFlushed;
  // Raised by BeginFlush after the input pin is flushing; a sample whose checks began before
  // the raise is from before the flush.
  std::atomic<unsigned> m_nFlushGeneration{0};

  // Statistics: written on the streaming thread, read by clients; their own lock inside.
  FrameStatistics m_Statistics;

  // PinSite
  CCritSec* StreamingLock() override { return &m_csReceive; }
  bool SubtypeSwitchedOn(const GUID& subtype) override;
  void LetGoOfHeldPictures() override;
  void ForgetPendingType() override;
  void TakeInputTiming(const AM_MEDIA_TYPE* pmt) override;
  float OutputFramerate() override { return m_fOutputFps; }
  ZMInterpolation FrameInterpolation() override { return m_nInterpolation; }
  HRESULT TimeBeforeStart(REFERENCE_TIME rtStart, REFERENCE_TIME* pLeft) override;
  unsigned FlushGeneration() override { return m_nFlushGeneration; }
  HRESULT ReceiveSample(IMediaSample* pSample, unsigned nGeneration) override;
  HRESULT EndOfInputStream() override;
  HRESULT NewInputSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;
  void BeginInputFlush() override;
  CFramerateConverterInputPin& InputPin() override { return m_InputPin; }
  CFramerateConverterOutputPin& OutputPin() override { return m_OutputPin; }

  // Back to the start of a stream, the previous sample let go (caller holds m_csReceive).
  void ResetStreamState();
  // The pass-through decision, taken once per stream (caller holds m_csReceive).
  void DecidePassThrough();
  // A sample's start for the pass-through grid; a sample without times takes the slot after
  // the last pass-through frame (stream time 0 before the first).
  REFERENCE_TIME PassThroughStart(IMediaSample* pSample);
  // Fill frames of the pass-through road; *pbSkip = 1: the sample's slot is taken. The caller
  // holds m_csReceive.
  HRESULT PassThroughFill(IMediaSample* pSample, int* pbSkip);
  HRESULT FillAtEndOfStream();
  // The settings a Save writes, each read once.
  PersistedSettings SettingsToPersist();
  // The two roads of a sample (caller holds m_csReceive).
  HRESULT ReceivePassThrough(IMediaSample* pSample, LONGLONG llInput);
  HRESULT ReceiveConversion(IMediaSample* pSample, LONGLONG llInput);
  // A sample's start and end (FrameEnd: a missing stop is made good); false without times
  // (both 0 then, the end as for a missing stop).
  bool TimesOf(IMediaSample* pSample, REFERENCE_TIME* pStart, REFERENCE_TIME* pEnd);
  // Lets go of the held pass-through sample, counted as dropped when nothing showed it.
  void LetGoOfHeldSample();
  // Lets go of the previous sample, counted as dropped when nothing showed it.
  void LetGoOfPrevSample();
  // The slots of one conversion call, each made into a frame and delivered. A frame that
  // cannot be made (no buffer, or no address) ends the call with that failure, the grid
  // staying at the failing slot; a frame the downstream pin does not take (any result but
  // S_OK) ends it with S_OK and that result in hrDelivery, the grid after that slot. Otherwise
  // the call gives the selection's result (E_FAIL for a dropped frame or a field slot without
  // its fields).
  struct ConversionResult {
    HRESULT hrDelivery = S_OK;      // the delivery result that was not S_OK
    bool bSelectionFailed = false;  // the call's result is the selection's failure
  };
  HRESULT Convert(ZMCombineMode mode, IMediaSample* pPrev, IMediaSample* pCurrent, PendingType type,
                  ConversionResult* pResult);
  // The pair of a call whose slots are made between its frames.
  struct InterpolatedPair {
    ZMInterpolation interpolation;  // other than ZMINTERPOLATE_None
    REFERENCE_TIME prevStart;       // the two frames' start times
    REFERENCE_TIME curStart;
    std::optional<PixelFormat> format;  // InterpolationFormatOf the input subtype
  };
  HRESULT DeliverSlots(ConversionSlots& slots, IMediaSample* pPrev, IMediaSample* pCurrent,
                       PendingType type, ConversionResult* pResult,
                       const InterpolatedPair* pInterpolated = nullptr);
  // The slots that the previous sample still claims at the end of a stream or a segment, or
  // before a jump.
  void ConvertLastFrame();
  // After a flush: lets go of the held and the previous sample.
  void ForgetFlushedSamples();
  // A fill frame: pSource (input frame llInput) in the slot [rtStart, rtStart + d).
  HRESULT DeliverRepeat(IMediaSample* pSource, LONGLONG llInput, REFERENCE_TIME rtStart, int64_t d,
                        int bFirstFrame, bool* pbMade);
  // Makes one frame from one snapshot of the input geometry and counts it when delivered.
  HRESULT DeliverFrame(const OutputFrame& frame, LONGLONG llInput, HRESULT* phrDelivery);
  // A delivery that the downstream pin took: S_OK on a connected output (a frame refused, or
  // discarded by a flushing queue, or with nowhere to go, is not counted as out).
  bool Taken(HRESULT hrDelivery) { return hrDelivery == S_OK && m_OutputPin.IsConnected(); }
  // Counts a delivered frame of input llInput.
  void CountDelivered(REFERENCE_TIME rtStart, REFERENCE_TIME rtStop, LONGLONG llInput, int opening,
                      int closing);
};
