/*
 * Puts a filter under test between a scripted source and a recording sink, joined in a small
 * graph, and drives it from the test's thread. Pushes go through the streamer to the source's pin,
 * while the sink and the graph share one recorder. The recorder's mutex guards the sink's settings
 * and the recorded events, and its condition variable wakes the waits. Pause, Run and Stop go from
 * the sink upstream. A test sets buffers first, then connects, runs, pushes and waits.
 */
#include "tests/support/graph_harness.h"

#include <chrono>
#include <cstring>

#include "tests/support/harness_graph.h"
#include "tests/support/harness_recorder.h"
#include "tests/support/harness_sink.h"
#include "tests/support/harness_source.h"
#include "tests/support/harness_streamer.h"

namespace {

// The first pin of pFilter in direction dir, with a reference; null when there is none.
IPin* FindPinByDirection(IBaseFilter* pFilter, PIN_DIRECTION dir) {
  IEnumPins* pEnum = nullptr;
  if (FAILED(pFilter->EnumPins(&pEnum))) return nullptr;
  IPin* pFound = nullptr;
  IPin* pPin = nullptr;
  while (!pFound && pEnum->Next(1, &pPin, nullptr) == S_OK) {
    PIN_DIRECTION pinDir;
    if (SUCCEEDED(pPin->QueryDirection(&pinDir)) && pinDir == dir) {
      // The reference that Next gave passes to the caller, so only the pins that do not match are
      // released.
      pFound = pPin;
    } else {
      pPin->Release();
    }
  }
  pEnum->Release();
  return pFound;
}

// In use = agreed count less free count; -1 without an allocator.
LONG BuffersInUse(IMemAllocator* pAllocator) {
  // Every failed query gives -1 as well, so a result of 0 or less means none held or not known.
  // With 4 buffers agreed and 3 free the result is 1.
  if (!pAllocator) return -1;
  ALLOCATOR_PROPERTIES props;
  LONG lFree = 0;
  if (FAILED(pAllocator->GetProperties(&props))) return -1;
  IMemAllocatorCallbackTemp* pCallback = nullptr;
  if (FAILED(pAllocator->QueryInterface(IID_IMemAllocatorCallbackTemp,
                                        reinterpret_cast<void**>(&pCallback))))
    return -1;
  const HRESULT hr = pCallback->GetFreeCount(&lFree);
  pCallback->Release();
  return FAILED(hr) ? -1 : props.cBuffers - lFree;
}

// Disconnecting a pin ends only its own side, so both pins are told. The peer goes first, while
// pOutput can still name it, and the reference from ConnectedTo is given back.
void Disconnect(IPin* pOutput) {
  IPin* pConnected = nullptr;
  if (SUCCEEDED(pOutput->ConnectedTo(&pConnected)) && pConnected) {
    pConnected->Disconnect();
    pConnected->Release();
  }
  pOutput->Disconnect();
}

}  // namespace

HarnessInput HarnessInput::Timed(REFERENCE_TIME tStart, REFERENCE_TIME tStop) {
  HarnessInput input;
  input.tStart = tStart;
  input.tStop = tStop;
  return input;
}

HarnessInput HarnessInput::Untimed() {
  HarnessInput input;
  input.bTimeSet = false;
  input.bStopSet = false;
  return input;
}

CMediaType HarnessVideoType(const GUID& subtype, LONG lWidth, LONG lHeight, WORD wBitCount,
                            REFERENCE_TIME rtAvgTimePerFrame) {
  CMediaType mt;
  mt.SetType(&MEDIATYPE_Video);
  mt.SetSubtype(&subtype);
  mt.SetFormatType(&FORMAT_VideoInfo);
  mt.SetTemporalCompression(FALSE);
  VIDEOINFOHEADER* pvi =
      reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
  // The format block comes uninitialised; zeroing it clears the rectangles and rates that are not
  // set below.
  std::memset(pvi, 0, sizeof(*pvi));
  pvi->AvgTimePerFrame = rtAvgTimePerFrame;
  pvi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  pvi->bmiHeader.biWidth = lWidth;
  pvi->bmiHeader.biHeight = lHeight;
  pvi->bmiHeader.biPlanes = 1;
  pvi->bmiHeader.biBitCount = wBitCount;
  const bool bRgb =
      IsEqualGUID(subtype, MEDIASUBTYPE_RGB32) || IsEqualGUID(subtype, MEDIASUBTYPE_RGB24);
  // For a FOURCC subtype, Data1 of the GUID is the code itself; the two RGB subtypes use BI_RGB
  // instead.
  pvi->bmiHeader.biCompression = bRgb ? BI_RGB : subtype.Data1;
  // Computed from the header, so size, width, height and bit count must be set before it: 8 x 4 at
  // 32 bits gives 128 bytes.
  pvi->bmiHeader.biSizeImage = GetBitmapSize(&pvi->bmiHeader);
  mt.SetSampleSize(pvi->bmiHeader.biSizeImage);
  return mt;
}

// Needs four readable bytes, lowest first. The top byte must match the tag and the other 24 bits
// are the number, so it is never negative and -1 can only mean no stamp. Bytes 05 01 00 before the
// tag byte give 0x105, or 261.
int ReadStamp(const BYTE* pb) {
  const DWORD dwWord = static_cast<DWORD>(pb[0]) | (static_cast<DWORD>(pb[1]) << 8) |
                       (static_cast<DWORD>(pb[2]) << 16) | (static_cast<DWORD>(pb[3]) << 24);
  if ((dwWord & 0xFF000000) != kStampTag) return -1;
  return static_cast<int>(dwWord & 0x00FFFFFF);
}

// Either pin may be null, which the connect and flush calls answer with VFW_E_NOT_FOUND. Members
// are initialised in declaration order, so the recorder must be declared before the sink and the
// graph that take it.
GraphHarness::GraphHarness(IBaseFilter* pFilter)
    : m_pFilter(pFilter),
      m_pFilterInput(FindPinByDirection(pFilter, PINDIR_INPUT)),
      m_pFilterOutput(FindPinByDirection(pFilter, PINDIR_OUTPUT)),
      m_pRecorder(std::make_shared<HarnessRecorder>()),
      m_pSource(new CHarnessSource()),
      m_pSink(new CHarnessSink(m_pRecorder)),
      m_pGraph(new CHarnessGraph(m_pRecorder)) {
  m_pFilter->AddRef();
  // Base-class objects start with a count of zero; this first reference is the one the destructor
  // gives back.
  m_pSource->NonDelegatingAddRef();
  m_pSink->NonDelegatingAddRef();
  m_pSource->JoinFilterGraph(m_pGraph, L"Harness source");
  m_pFilter->JoinFilterGraph(m_pGraph, L"Filter under test");
  m_pSink->JoinFilterGraph(m_pGraph, L"Harness sink");
  m_pStreamer.reset(new HarnessStreamer(&m_pSource->m_Pin));
}

// The order matters: streaming ends first, then the streamer goes, because it points at the
// source's pin. Filters hold no reference to the graph they joined, so each leaves it before the
// graph is released.
GraphHarness::~GraphHarness() {
  Stop();
  m_pStreamer.reset();
  Disconnect(&m_pSource->m_Pin);
  if (m_pFilterOutput) Disconnect(m_pFilterOutput);
  m_pSource->JoinFilterGraph(nullptr, nullptr);
  m_pFilter->JoinFilterGraph(nullptr, nullptr);
  m_pSink->JoinFilterGraph(nullptr, nullptr);
  if (m_pFilterInput) m_pFilterInput->Release();
  if (m_pFilterOutput) m_pFilterOutput->Release();
  m_pFilter->Release();
  m_pSource->NonDelegatingRelease();
  m_pSink->NonDelegatingRelease();
  m_pGraph->Release();
}

void GraphHarness::AttachToNextSinkBuffer(const AM_MEDIA_TYPE& mt) {
  m_pSink->m_Pin.AttachToNextBuffer(mt);
}

void GraphHarness::SetSinkCanBlock(HRESULT hr) {
  std::lock_guard<std::mutex> lock(m_pRecorder->mutex);
  m_pRecorder->hrCanBlock = hr;
}

void GraphHarness::SetSinkBufferCount(LONG cBuffers) {
  std::lock_guard<std::mutex> lock(m_pRecorder->mutex);
  m_pRecorder->cSinkBuffers = cBuffers;
}

void GraphHarness::SetSinkAccept(std::function<HRESULT(const AM_MEDIA_TYPE&)> fnAccept) {
  std::lock_guard<std::mutex> lock(m_pRecorder->mutex);
  m_pRecorder->fnAccept = std::move(fnAccept);
}

void GraphHarness::SetSinkHoldsLastSample(bool bHold) {
  std::lock_guard<std::mutex> lock(m_pRecorder->mutex);
  m_pRecorder->bHoldLast = bHold;
}

void GraphHarness::SetSinkTakesReconnections(bool bTake) {
  std::lock_guard<std::mutex> lock(m_pRecorder->mutex);
  m_pRecorder->bTakeReconnections = bTake;
}

void GraphHarness::SetSinkProposedTypes(std::vector<CMediaType> types) {
  std::lock_guard<std::mutex> lock(m_pRecorder->mutex);
  m_pRecorder->proposedTypes = std::move(types);
  // Marks type enumerators already handed out as out of date, so that the new list is seen.
  m_pSink->m_Pin.IncrementTypeVersion();
}

// These go straight to the source's pin without a lock, so set them before streaming starts, as
// FilterGraphTest::SetUp does.
void GraphHarness::SetSourceBuffers(LONG cBuffers, LONG cbBuffer) {
  m_pSource->m_Pin.m_cBuffers = cBuffers;
  m_pSource->m_Pin.m_cbBuffer = cbBuffer;
}

HRESULT GraphHarness::ConnectInput(const AM_MEDIA_TYPE& mtInput) {
  if (!m_pFilterInput) return VFW_E_NOT_FOUND;
  HRESULT hr = m_pSource->m_Pin.m_mtOffered.Set(mtInput);
  if (FAILED(hr)) return hr;
  return static_cast<IPin*>(&m_pSource->m_Pin)->Connect(m_pFilterInput, &mtInput);
}

HRESULT GraphHarness::ConnectOutput(const AM_MEDIA_TYPE* pmtOutput) {
  if (!m_pFilterOutput) return VFW_E_NOT_FOUND;
  return m_pFilterOutput->Connect(&m_pSink->m_Pin, pmtOutput);
}

HRESULT GraphHarness::Connect(const AM_MEDIA_TYPE& mtInput, const AM_MEDIA_TYPE* pmtOutput) {
  const HRESULT hr = ConnectInput(mtInput);
  // A filter with no output pin counts as connected once its input is.
  if (FAILED(hr) || !m_pFilterOutput) return hr;
  return ConnectOutput(pmtOutput);
}

// Downstream first, so that the sink is ready before anything upstream can deliver. The first
// failure ends the sequence and leaves the filters already paused as they are.
HRESULT GraphHarness::Pause() {
  HRESULT hr = m_pSink->Pause();
  if (SUCCEEDED(hr)) hr = m_pFilter->Pause();
  if (SUCCEEDED(hr)) hr = m_pSource->Pause();
  return hr;
}

HRESULT GraphHarness::Run(REFERENCE_TIME tStart) {
  HRESULT hr = m_pSink->Run(tStart);
  if (SUCCEEDED(hr)) hr = m_pFilter->Run(tStart);
  if (SUCCEEDED(hr)) hr = m_pSource->Run(tStart);
  return hr;
}

HRESULT GraphHarness::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_pRecorder->mutex);
    // Raised before the filters stop, so that a delivery blocked in the sink can return; otherwise
    // a Stop could wait on a thread held there. bBlock is not touched, so the sink's block setting
    // outlasts the stop.
    m_pRecorder->bReleased = true;
    m_pRecorder->changed.notify_all();
  }
  HRESULT hr = m_pSink->Stop();
  const HRESULT hrFilter = m_pFilter->Stop();
  const HRESULT hrSource = m_pSource->Stop();
  // All three are stopped even when one fails; the first failure, in the order sink, filter,
  // source, is returned.
  if (SUCCEEDED(hr)) hr = hrFilter;
  if (SUCCEEDED(hr)) hr = hrSource;
  // Idle is awaited while bReleased is still up, so late deliveries get through too. A timeout
  // does not show in the result; a test that must know calls WaitStreamingIdle.
  if (m_pStreamer) m_pStreamer->WaitIdle(kWaitMs);
  {
    std::lock_guard<std::mutex> lock(m_pRecorder->mutex);
    m_pRecorder->bReleased = false;
  }
  return hr;
}

// Delivery happens on the streaming thread, so a push returns no result; read PushResults once
// WaitStreamingIdle has succeeded.
void GraphHarness::PushSample(const HarnessInput& input) { m_pStreamer->PushSample(input); }

void GraphHarness::PushSamples(const std::vector<HarnessInput>& inputs) {
  for (const HarnessInput& input : inputs) m_pStreamer->PushSample(input);
}

void GraphHarness::PushNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
  m_pStreamer->PushNewSegment(tStart, tStop, dRate);
}

void GraphHarness::PushEndOfStream() { m_pStreamer->PushEndOfStream(); }

void GraphHarness::PushReconnection(const AM_MEDIA_TYPE& mt) { m_pStreamer->PushReconnection(mt); }

bool GraphHarness::WaitStreamingIdle(DWORD dwMs) { return m_pStreamer->WaitIdle(dwMs); }

std::vector<HRESULT> GraphHarness::PushResults() { return m_pStreamer->Results(); }

// Called on the filter's pin directly from the test's thread, not queued behind earlier pushes, so
// it can overtake them.
HRESULT GraphHarness::BeginFlush() {
  return m_pFilterInput ? m_pFilterInput->BeginFlush() : VFW_E_NOT_FOUND;
}

HRESULT GraphHarness::EndFlush() {
  return m_pFilterInput ? m_pFilterInput->EndFlush() : VFW_E_NOT_FOUND;
}

void GraphHarness::BlockSink() {
  std::lock_guard<std::mutex> lock(m_pRecorder->mutex);
  m_pRecorder->bBlock = true;
}

void GraphHarness::UnblockSink() {
  std::lock_guard<std::mutex> lock(m_pRecorder->mutex);
  m_pRecorder->bBlock = false;
  m_pRecorder->changed.notify_all();
}

bool GraphHarness::WaitSinkBlocked(DWORD dwMs) {
  std::unique_lock<std::mutex> lock(m_pRecorder->mutex);
  // The condition is tested under the mutex before sleeping, so a block that began before this
  // call is not missed. False means the time ran out.
  return m_pRecorder->changed.wait_for(lock, std::chrono::milliseconds(dwMs),
                                       [this] { return m_pRecorder->nBlocked > 0; });
}

void GraphHarness::RefuseSink(HRESULT hr) {
  std::lock_guard<std::mutex> lock(m_pRecorder->mutex);
  m_pRecorder->hrRefuse = hr;
}

std::vector<std::pair<IBaseFilter*, Quality>> GraphHarness::UpstreamQuality() {
  return m_pSource->m_Pin.QualityMessages();
}

bool GraphHarness::WaitSinkRefused(size_t nCount, DWORD dwMs) {
  std::unique_lock<std::mutex> lock(m_pRecorder->mutex);
  return m_pRecorder->changed.wait_for(lock, std::chrono::milliseconds(dwMs),
                                       [&] { return m_pRecorder->nRefused >= nCount; });
}

std::vector<HarnessEvent> GraphHarness::Events() {
  std::lock_guard<std::mutex> lock(m_pRecorder->mutex);
  return m_pRecorder->events;
}

std::vector<HarnessEvent> GraphHarness::Samples() {
  std::vector<HarnessEvent> samples;
  // Events returns a copy, so moving entries out of it leaves the recorder's list whole.
  for (HarnessEvent& event : Events())
    if (event.eKind == HarnessEvent::kSample) samples.push_back(std::move(event));
  return samples;
}

// Counts events already recorded as well as new ones, and uses none up: after one end of stream, a
// second wait for one returns at once. Call ClearEvents before waiting for the next.
bool GraphHarness::WaitForEvent(HarnessEvent::Kind eKind, size_t nCount, DWORD dwMs) {
  std::unique_lock<std::mutex> lock(m_pRecorder->mutex);
  return m_pRecorder->changed.wait_for(lock, std::chrono::milliseconds(dwMs), [&] {
    size_t n = 0;
    for (const HarnessEvent& event : m_pRecorder->events)
      if (event.eKind == eKind) n++;
    return n >= nCount;
  });
}

// Drops only the events; the sink's settings and its refusal count stay.
void GraphHarness::ClearEvents() {
  std::lock_guard<std::mutex> lock(m_pRecorder->mutex);
  m_pRecorder->events.clear();
}

LONG GraphHarness::InputBuffersInUse() { return BuffersInUse(InputAllocator()); }

LONG GraphHarness::OutputBuffersInUse() { return BuffersInUse(OutputAllocator()); }

// BuffersInUse never releases this pointer, so it is treated as borrowed from the pin; null gives
// -1 there.
IMemAllocator* GraphHarness::InputAllocator() { return m_pSource->m_Pin.Allocator(); }

IMemAllocator* GraphHarness::OutputAllocator() { return m_pSink->m_Pin.Allocator(); }
