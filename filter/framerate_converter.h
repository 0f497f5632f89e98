// CFramerateConverter: the filter object. It embeds both pins, owns the filter lock
// (its CCritSec base) and the streaming lock, and keeps the settings and the timing
// state that the pins and the conversion routines share.
#pragma once

#include "baseclasses/streams.h"
#include "include/ZMFramerateConverter.h"
#include "filter/input_pin.h"
#include "filter/output_pin.h"

// The largest stream time: the open end of a segment.
inline constexpr REFERENCE_TIME MAX_TIME = 0x7FFFFFFFFFFFFFFF;

class CFramerateConverter : public CBaseFilter,
                            public CCritSec,
                            public IZMFramerateConverter5,
                            public ISpecifyPropertyPages,
                            public CPersistStream,
                            public IZMFillFrame {
  friend class CFramerateConverterInputPin;
  friend class CFramerateConverterOutputPin;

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

  // Stream state: back to the start of a stream (caller holds m_csReceive).
  HRESULT ResetStreamState();
  // Lets go of m_pHeldSample, if any.
  HRESULT ReleaseHeldSample();
  // The one acceptance test of both pins, with the P010/Y210 switches.
  HRESULT CheckVideoType(const AM_MEDIA_TYPE* pmt);

  // Conversion routines, on the streaming thread under m_csReceive.
  HRESULT ConvertProgressive(IMediaSample* pPrev, IMediaSample* pCurrent, int bTypeChanged,
                             AM_MEDIA_TYPE* pNewType);
  HRESULT ConvertFields(IMediaSample* pPrev, IMediaSample* pCurrent, int bTypeChanged,
                        AM_MEDIA_TYPE* pNewType);
  // Fill frames of the pass-through road; *pbSkip = 1: the sample's slot is taken.
  HRESULT PassThroughFill(IMediaSample* pSample, int* pbSkip);
  HRESULT FillAtEndOfStream();
  // The pass-through decision, taken once per stream (caller holds m_csReceive).
  void DecidePassThrough();
  // A sample's start for the pass-through grid; a sample without times takes the slot after
  // the last pass-through frame (stream time 0 before the first).
  REFERENCE_TIME PassThroughStart(IMediaSample* pSample);

  // IZMFramerateConverter .. IZMFramerateConverter5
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

  // IZMFillFrame
  STDMETHODIMP SetFillFrame(int nFlags, REFERENCE_TIME rtFillTime) override;

  // ISpecifyPropertyPages
  STDMETHODIMP GetPages(CAUUID* pPages) override;

  // CPersistStream
  int SizeMax() override;
  HRESULT WriteToStream(IStream* pStream) override;
  HRESULT ReadFromStream(IStream* pStream) override;

  // Pins, in pin order.
  CFramerateConverterInputPin m_InputPin;
  CFramerateConverterOutputPin m_OutputPin;
  // Streaming lock: Receive, EndOfStream and NewSegment end to end. Order: filter lock first.
  CCritSec m_csReceive;

  // Set from the input format.
  std::atomic<REFERENCE_TIME> m_rtInputFrameTime;  // input frame duration (100 ns)
  std::atomic<float> m_fInputFps;     // 10,000,000 / m_rtInputFrameTime; 0 until known
  // Settings and run-time state, read without a lock (each written whole).
  std::atomic<float> m_fOutputFps;    // output frame rate
  REFERENCE_TIME m_rtNextOutput;      // start of the next slot of the conversion grid
  std::atomic<int> m_nCombineMode;    // a ZMCombineMode
  std::atomic<int> m_bDefaultFieldOrder;  // field order of the weave; cleared by some inputs
  std::atomic<int> m_nFillFlags;      // ZMFillFlags
  IMediaSample* m_pHeldSample;        // last pass-through sample; one reference held
  // Segment bounds from NewSegment; before the first one: 0 to MAX_TIME, as after
  // NewSegment(0, MAX_TIME, 1.0).
  REFERENCE_TIME m_rtSegmentStart;
  REFERENCE_TIME m_rtSegmentStop;
  REFERENCE_TIME m_rtLastOutput;      // start of the last pass-through frame; -1 none
  std::atomic<REFERENCE_TIME> m_rtFillTime;  // end of the end-of-stream fill; -1 none
  std::atomic<float> m_fInputFpsOverride;  // forced input rate; <= 0 none
  int m_bRateDecided;                 // pass-through decision taken for this stream
  int m_bPassThrough;                 // that decision
  int m_nClientValue;                 // kept for the caller only
  int m_bClientValueSet;
  std::atomic<int> m_bAcceptP010;     // non-zero: P010 input accepted
  std::atomic<int> m_bAcceptY210;     // non-zero: Y210 input accepted
};
