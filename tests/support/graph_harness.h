// GraphHarness: one filter under test between a scripted source and a recording sink.
//
//   GraphHarness h(pFilter);                 // the filter's first input and output pins
//   h.Connect(mtIn);                         // source proposes mtIn; sink takes what it is offered
//   h.Run();
//   h.PushSample(HarnessInput::Timed(0, 400000));   // on the source's streaming thread
//   h.PushEndOfStream();
//   ASSERT_TRUE(h.WaitForEvent(HarnessEvent::kEndOfStream));
//   for (const HarnessEvent& e : h.Samples()) ... e.tStart, e.nInputIndex ...
//   h.Stop();
//
// Pushes run in order on one streaming thread of the source: each sample takes a buffer
// from the allocator the input connection agreed (the filter's own when it offers one),
// is stamped with its input index (every 32-bit word of the picture holds
// kStampTag | index) unless contents are given, and goes to the filter's Receive. The
// sink records samples, new segments, end of stream, flushes and the graph's events in
// arrival order. Every wait is bounded (kWaitMs unless given).
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "baseclasses/streams.h"

inline constexpr DWORD kWaitMs = 10000;
inline constexpr DWORD kStampTag = 0x5A000000;  // high byte of a stamped word

// One sample for the source to push.
struct HarnessInput {
  bool bTimeSet = true;  // SetTime is called
  bool bStopSet = true;  // ... with a stop time
  REFERENCE_TIME tStart = 0;
  REFERENCE_TIME tStop = 0;
  bool bSyncPoint = true;
  bool bPreroll = false;
  bool bDiscontinuity = false;
  bool bTypeAttached = false;  // mtAttached is attached to the sample
  CMediaType mtAttached;
  int nInputIndex = -1;        // stamped; -1: the number of samples pushed before
  std::vector<BYTE> contents;  // when not empty: copied into the buffer instead of the stamp
  LONG lActual = -1;           // actual data length; -1: the whole buffer (or contents)

  static HarnessInput Timed(REFERENCE_TIME tStart, REFERENCE_TIME tStop);
  static HarnessInput Untimed();
};

// One thing that reached the sink (or the graph).
struct HarnessEvent {
  enum Kind {
    kSample,
    kNewSegment,
    kEndOfStream,
    kBeginFlush,
    kEndFlush,
    kGraphEvent,
    kReconnection
  };
  Kind eKind = kSample;

  // kSample
  const IMediaSample* pSample = nullptr;  // identity only, no reference held
  bool bTimeSet = false;                  // GetTime gave S_OK or VFW_S_NO_STOP_TIME
  bool bStopSet = false;                  // GetTime gave S_OK
  REFERENCE_TIME tStart = 0;
  REFERENCE_TIME tStop = 0;
  bool bSyncPoint = false;
  bool bPreroll = false;
  bool bDiscontinuity = false;
  bool bTypeAttached = false;
  CMediaType mtAttached;      // kSample: the attached type; kReconnection: the sink's new type
  int nInputIndex = -1;       // stamp of the first word of the picture; -1 none
  int nSecondLineIndex = -1;  // stamp at the start of the second line in memory; -1 none
  std::vector<BYTE> data;     // the actual data

  // kNewSegment
  REFERENCE_TIME tSegmentStart = 0;
  REFERENCE_TIME tSegmentStop = 0;
  double dRate = 0.0;

  // kGraphEvent (IMediaEventSink::Notify)
  long lEventCode = 0;
  LONG_PTR lParam1 = 0;
  LONG_PTR lParam2 = 0;
};

class CHarnessSource;
class CHarnessSink;
class CHarnessGraph;
class HarnessStreamer;
struct HarnessRecorder;

class GraphHarness {
 public:
  // Wraps pFilter (a reference is held); it joins a recording graph with the source and sink.
  explicit GraphHarness(IBaseFilter* pFilter);
  // Stops, disconnects and releases everything.
  ~GraphHarness();
  GraphHarness(const GraphHarness&) = delete;
  GraphHarness& operator=(const GraphHarness&) = delete;

  // Sink behaviour; set before connecting.
  // What the sink's ReceiveCanBlock answers (S_OK at first).
  void SetSinkCanBlock(HRESULT hr);
  // cBuffers of the sink's GetAllocatorRequirements; 0 (at first): E_NOTIMPL.
  void SetSinkBufferCount(LONG cBuffers);
  // The sink's CheckMediaType; at first it accepts every type.
  void SetSinkAccept(std::function<HRESULT(const AM_MEDIA_TYPE&)> fnAccept);
  // A connected sink takes ReceiveConnection with a type its CheckMediaType accepts, and
  // records a kReconnection (at first it refuses, as a base-class input pin does).
  void SetSinkTakesReconnections(bool bTake);
  // The sink keeps the last sample it received until the next one arrives, a reconnection
  // gives it a new type (its picture is of the old one), a flush or Stop: as a renderer
  // keeps the picture it shows.
  void SetSinkHoldsLastSample(bool bHold);
  // Types the sink enumerates (none at first).
  void SetSinkProposedTypes(std::vector<CMediaType> types);
  // The sink's allocator attaches mt to the next buffer it gives, as a renderer switches its
  // stride or surface after the filter's QueryAccept (may be called while streaming).
  void AttachToNextSinkBuffer(const AM_MEDIA_TYPE& mt);
  // Source behaviour: the count it asks of the allocator (1 at first) and the buffer size
  // (0 at first: the picture size of the type, else its lSampleSize).
  void SetSourceBuffers(LONG cBuffers, LONG cbBuffer = 0);

  // The source offers mtInput (only that type) to the filter's input pin.
  HRESULT ConnectInput(const AM_MEDIA_TYPE& mtInput);
  // The filter's output pin connects to the sink, with pmtOutput or by negotiation.
  HRESULT ConnectOutput(const AM_MEDIA_TYPE* pmtOutput = nullptr);
  // Both; the first failure.
  HRESULT Connect(const AM_MEDIA_TYPE& mtInput, const AM_MEDIA_TYPE* pmtOutput = nullptr);

  // State changes, downstream first; the first failure. Stop also releases a blocked sink
  // and waits for the streaming thread to finish what was pushed.
  HRESULT Pause();
  HRESULT Run(REFERENCE_TIME tStart = 0);
  HRESULT Stop();

  // Streaming, queued in order on the source's streaming thread.
  void PushSample(const HarnessInput& input);
  void PushSamples(const std::vector<HarnessInput>& inputs);
  void PushNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate = 1.0);
  void PushEndOfStream();
  // The source reconnects the filter's input pin with mt (ReceiveConnection from the
  // streaming thread, as a decoder changing format does) and takes mt as its own type
  // when the filter accepts; the result is the filter's. Samples pushed after it come from
  // the input allocator as the filter left it.
  void PushReconnection(const AM_MEDIA_TYPE& mt);
  // Every push has been done.
  bool WaitStreamingIdle(DWORD dwMs = kWaitMs);
  // The filter's result for each push, in push order (a buffer failure for a sample that
  // got no buffer).
  std::vector<HRESULT> PushResults();

  // Flushing of the filter's input pin from the calling thread (the streaming thread may
  // be blocked in the filter or the sink meanwhile).
  HRESULT BeginFlush();
  HRESULT EndFlush();

  // From now on every sample blocks in the sink until UnblockSink, a flush or Stop.
  void BlockSink();
  void UnblockSink();
  // A sample is blocked in the sink.
  bool WaitSinkBlocked(DWORD dwMs = kWaitMs);
  // The sink's Receive gives hr (S_OK: records again) without recording the sample.
  void RefuseSink(HRESULT hr);
  // The sink has refused at least nCount samples so far.
  bool WaitSinkRefused(size_t nCount, DWORD dwMs = kWaitMs);

  // What came out, in arrival order.
  std::vector<HarnessEvent> Events();
  std::vector<HarnessEvent> Samples();
  // At least nCount events of kind eKind have arrived.
  bool WaitForEvent(HarnessEvent::Kind eKind, size_t nCount = 1, DWORD dwMs = kWaitMs);
  void ClearEvents();

  // Quality messages the source's pin received from the filter, with their sender.
  std::vector<std::pair<IBaseFilter*, Quality>> UpstreamQuality();

  // Samples of the input connection's allocator in use (0 when nothing is held); -1
  // without an allocator. The same for the output connection's.
  LONG InputBuffersInUse();
  LONG OutputBuffersInUse();

  // The filter's pins (no reference added), and the allocators agreed on each connection.
  IPin* FilterInputPin() const { return m_pFilterInput; }
  IPin* FilterOutputPin() const { return m_pFilterOutput; }
  IMemAllocator* InputAllocator();
  IMemAllocator* OutputAllocator();

 private:
  IBaseFilter* m_pFilter;
  IPin* m_pFilterInput;
  IPin* m_pFilterOutput;
  std::shared_ptr<HarnessRecorder> m_pRecorder;
  CHarnessSource* m_pSource;
  CHarnessSink* m_pSink;
  CHarnessGraph* m_pGraph;
  std::unique_ptr<HarnessStreamer> m_pStreamer;
};

// A complete FORMAT_VideoInfo type: MEDIATYPE_Video, subtype, a VIDEOINFOHEADER with
// the picture header (biCompression from the subtype's FOURCC, BI_RGB for RGB32 and RGB24;
// negative height: top-down) and the sample size of one picture.
CMediaType HarnessVideoType(const GUID& subtype, LONG lWidth, LONG lHeight, WORD wBitCount,
                            REFERENCE_TIME rtAvgTimePerFrame);

// The stamp of the 32-bit word at pb (little-endian): its index, or -1 when unstamped.
int ReadStamp(const BYTE* pb);
