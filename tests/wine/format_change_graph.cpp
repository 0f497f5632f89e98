/*
 * Runs a scripted source, the converter and a recording sink in one filter graph and gives back
 * what the sink saw. RunFormatChanges creates both filters and holds a reference to them; RunGraph
 * adds the converter, connects the three and waits. The source's own thread paints frames,
 * reconnects the converter's input when a new picture is due, and delivers downstream. The sink
 * decodes the lines, keeps the sample and makes its stride requests from inside Receive. The end
 * of the stream sets an event that ends the wait, and the results are collected after RunGraph
 * returns.
 */
#include "tests/wine/format_change_graph.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "baseclasses/streams.h"
#include "tests/support/attaching_allocator.h"

namespace wine_suite {
namespace {

const CLSID kClsidNone = GUID_NULL;

// YUY2 width × height in a VIDEOINFOHEADER2 of the given frame time.
CMediaType PictureType(LONG width, LONG height, DWORD interlaceFlags, REFERENCE_TIME frameTime) {
  CMediaType mt;
  mt.SetType(&MEDIATYPE_Video);
  mt.SetSubtype(&MEDIASUBTYPE_YUY2);
  mt.SetFormatType(&FORMAT_VideoInfo2);
  mt.SetTemporalCompression(FALSE);
  VIDEOINFOHEADER2 vih = {};
  vih.AvgTimePerFrame = frameTime;
  vih.dwInterlaceFlags = interlaceFlags;
  vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  vih.bmiHeader.biWidth = width;
  vih.bmiHeader.biHeight = height;
  vih.bmiHeader.biPlanes = 1;
  vih.bmiHeader.biBitCount = 16;
  vih.bmiHeader.biCompression = MEDIASUBTYPE_YUY2.Data1;
  vih.bmiHeader.biSizeImage = DWORD(width * 2 * height);
  mt.SetSampleSize(vih.bmiHeader.biSizeImage);
  mt.SetFormat(reinterpret_cast<BYTE*>(&vih), sizeof vih);
  return mt;
}

// Casts without a check, so the type must hold a VIDEOINFOHEADER2 block.
const BITMAPINFOHEADER& HeaderOf(const AM_MEDIA_TYPE& mt) {
  return reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat)->bmiHeader;
}

// Frame n's line l: every 16-bit word holds n, then l.
void Paint(BYTE* data, int n, LONG width, LONG height) {
  for (LONG l = 0; l < height; ++l) {
    for (LONG x = 0; x < width; ++x) {
      data[(l * width + x) * 2] = BYTE(n);
      data[(l * width + x) * 2 + 1] = BYTE(l);
    }
  }
}

class Source : public CBaseFilter {
 public:
  Source(const FormatChangeSetup& setup, HRESULT* phr)
      : CBaseFilter(TEXT("scripted source"), nullptr, &lock_, kClsidNone), pin_(this, setup, phr) {}
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? &pin_ : nullptr; }
  std::vector<HRESULT> Reconnects() { return pin_.Reconnects(); }

 private:
  class Pin : public CBaseOutputPin {
   public:
    Pin(Source* filter, const FormatChangeSetup& setup, HRESULT* phr)
        : CBaseOutputPin(TEXT("scripted source output"), filter, &filter->lock_, phr, L"Output"),
          setup_(setup),
          type_(PictureType(setup.width, setup.height, setup.interlaceFlags, setup.frameTime)) {}

    HRESULT CheckMediaType(const CMediaType* pmt) override {
      return *pmt == type_ ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override {
      if (iPosition < 0) return E_INVALIDARG;
      if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
      return pmt->Set(type_);
    }
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) override {
      props->cbBuffer = LONG(type_.GetSampleSize());
      if (props->cBuffers < 2) props->cBuffers = 2;
      if (props->cbAlign == 0) props->cbAlign = 1;
      ALLOCATOR_PROPERTIES granted = {};
      const HRESULT hr = alloc->SetProperties(props, &granted);
      if (FAILED(hr)) return hr;
      return granted.cbBuffer < props->cbBuffer ? E_FAIL : S_OK;
    }
    // The base class commits the allocator first, since the new thread soon asks for a buffer.
    // stop_ is cleared before the thread starts, so a second run isn't cut short by the last
    // Inactive.
    HRESULT Active() override {
      const HRESULT hr = CBaseOutputPin::Active();
      if (FAILED(hr)) return hr;
      stop_ = false;
      thread_ = std::thread([this] { Stream(); });
      return S_OK;
    }
    // The order matters: stop_ ends the loop, the base class then decommits the allocator, which
    // wakes a thread blocked waiting for a buffer, and the join comes last. Joining before the
    // decommit could wait for ever.
    HRESULT Inactive() override {
      stop_ = true;
      const HRESULT hr = CBaseOutputPin::Inactive();
      if (thread_.joinable()) thread_.join();
      return hr;
    }
    std::vector<HRESULT> Reconnects() {
      std::lock_guard<std::mutex> lock(mutex_);
      return reconnects_;
    }

   private:
    // As a decoder: a new picture is a reconnection from the streaming thread, with no
    // sample held; its frames follow in the new type.
    void Stream() {
      DeliverNewSegment(0, setup_.segmentStop, 1.0);
      for (int n = 0; n < setup_.frames && !stop_; ++n) {
        // Changes due at frame n happen before its buffer is requested, so {4, 32, 16} makes frame
        // 4 the first of 32 x 16.
        for (const PictureChange& change : setup_.pictures) {
          if (change.frame != n) continue;
          CMediaType next =
              PictureType(change.width, change.height, setup_.interlaceFlags, setup_.frameTime);
          // Called on the connected pin with no disconnect, while streaming. type_ moves on only
          // at S_OK; after a refusal the frames go on in the old size, and the result is recorded
          // either way.
          const HRESULT hr = m_Connected->ReceiveConnection(this, &next);
          if (hr == S_OK) type_ = next;
          std::lock_guard<std::mutex> lock(mutex_);
          reconnects_.push_back(hr);
        }
        // Times are in 100 ns units: with a frame time of 400000, frame 3 runs from 1200000 to
        // 1600000. A list that isn't empty is indexed by n, so it needs an entry for each frame.
        REFERENCE_TIME start = setup_.starts.empty() ? n * setup_.frameTime : setup_.starts[n];
        REFERENCE_TIME stop = setup_.stops.empty() ? start + setup_.frameTime : setup_.stops[n];
        IMediaSample* sample = nullptr;
        if (FAILED(GetDeliveryBuffer(&sample, &start, &stop, 0))) return;
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        const BITMAPINFOHEADER& header = HeaderOf(type_);
        Paint(data, n, header.biWidth, header.biHeight);
        sample->SetActualDataLength(LONG(type_.GetSampleSize()));
        sample->SetTime(&start, setup_.stopTimes ? &stop : nullptr);
        sample->SetSyncPoint(TRUE);
        const HRESULT hr = Deliver(sample);
        sample->Release();
        // A result other than S_OK, S_FALSE included, means that downstream wants no more; the
        // thread leaves without sending the end of the stream.
        if (hr != S_OK) return;
      }
      if (!stop_) DeliverEndOfStream();
    }

    const FormatChangeSetup& setup_;
    CMediaType type_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<HRESULT> reconnects_;
  };

  CCritSec lock_;
  Pin pin_;
};

class Sink : public CBaseFilter {
 public:
  Sink(const FormatChangeSetup& setup, HRESULT* phr)
      : CBaseFilter(TEXT("keeping sink"), nullptr, &lock_, kClsidNone),
        pin_(this, setup, phr),
        done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Sink() override { CloseHandle(done_); }
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? &pin_ : nullptr; }
  // done_ is a manual-reset event, so an end of stream that comes before the wait starts isn't
  // lost.
  bool WaitForEnd(DWORD timeoutMs) {
    return WaitForSingleObject(done_, timeoutMs) == WAIT_OBJECT_0;
  }
  void Take(FormatChangeRun& run) { pin_.Take(run); }

 private:
  class Pin : public CBaseInputPin {
   public:
    Pin(Sink* filter, const FormatChangeSetup& setup, HRESULT* phr)
        : CBaseInputPin(TEXT("keeping sink input"), filter, &filter->lock_, phr, L"Input"),
          sink_(filter),
          setup_(setup) {}

    HRESULT CheckMediaType(const CMediaType* pmt) override {
      return IsEqualGUID(*pmt->Type(), MEDIATYPE_Video) &&
                     IsEqualGUID(*pmt->Subtype(), MEDIASUBTYPE_YUY2) &&
                     IsEqualGUID(*pmt->FormatType(), FORMAT_VideoInfo2)
                 ? S_OK
                 : VFW_E_TYPE_NOT_ACCEPTED;
    }
    // layout_ follows the negotiated type here, so a new connection type also undoes a stride
    // taken earlier from a sample.
    HRESULT SetMediaType(const CMediaType* pmt) override {
      const HRESULT hr = CBaseInputPin::SetMediaType(pmt);
      if (SUCCEEDED(hr)) layout_ = *pmt;
      return hr;
    }
    // A new type from the connected pin: the kept picture is of the old one, and goes.
    STDMETHODIMP ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* pmt) override {
      // The base class refuses a pin that is already connected, so it handles just the first
      // connection; a change while streaming is dealt with below.
      if (!IsConnected()) return CBaseInputPin::ReceiveConnection(connector, pmt);
      if (connector != m_Connected || pmt == nullptr) return VFW_E_ALREADY_CONNECTED;
      const CMediaType mt(*pmt);
      if (CheckMediaType(&mt) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
      // The kept buffer must go back before its allocator can be resized: a CMemAllocator refuses
      // new properties while a buffer is out.
      Keep(nullptr);
      return SetMediaType(&mt);
    }
    // Buffers enough to keep one and fill the next.
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) override {
      if (props == nullptr) return E_POINTER;
      *props = ALLOCATOR_PROPERTIES{3, 0, 1, 0};
      return S_OK;
    }
    STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override {
      if (ppAllocator == nullptr) return E_POINTER;
      CAutoLock lock(m_pLock);
      if (m_pAllocator == nullptr) {
        HRESULT hr = S_OK;
        allocator_ = new CAttachingAllocator<CMemAllocator>(nullptr, nullptr, &hr);
        // A new object starts with a count of zero. This temporary reference covers the query,
        // whose own reference, stored in m_pAllocator, then keeps the object alive after the
        // release below.
        allocator_->NonDelegatingAddRef();
        hr = allocator_->NonDelegatingQueryInterface(IID_IMemAllocator,
                                                     reinterpret_cast<void**>(&m_pAllocator));
        allocator_->NonDelegatingRelease();
        if (FAILED(hr)) return hr;
      }
      *ppAllocator = m_pAllocator;
      m_pAllocator->AddRef();
      return S_OK;
    }
    STDMETHODIMP Receive(IMediaSample* sample) override {
      HRESULT hr = CBaseInputPin::Receive(sample);
      if (hr != S_OK) return hr;
      AM_MEDIA_TYPE* attached = nullptr;
      const bool typed = sample->GetMediaType(&attached) == S_OK && attached != nullptr;
      if (typed) {
        // The assignment copies the format block, so the attached type can be freed. A type comes
        // on the sample where it changes, so layout_ holds for the untyped samples after it.
        layout_ = *attached;
        DeleteMediaType(attached);
      }
      Read(sample, typed);
      Keep(sample);
      ++received_;
      for (const StrideChange& change : setup_.strides) {
        // received_ already counts this sample: afterFrames 20 acts inside the 20th Receive, and 0
        // never matches. Buffers handed out earlier can still arrive without the type.
        if (change.afterFrames == received_) ChangeStride(change);
      }
      return S_OK;
    }
    STDMETHODIMP EndOfStream() override {
      SetEvent(sink_->done_);
      return S_OK;
    }
    HRESULT Inactive() override {
      // Released before the base class decommits, because an allocator can't free its memory while
      // one of its buffers is held.
      Keep(nullptr);
      return CBaseInputPin::Inactive();
    }
    void Take(FormatChangeRun& run) {
      std::lock_guard<std::mutex> lock(mutex_);
      run.queries = queries_;
      run.frames = frames_;
    }

   private:
    void Keep(IMediaSample* sample) {
      if (sample != nullptr) sample->AddRef();
      if (kept_ != nullptr) kept_->Release();
      kept_ = sample;
    }
    // Each line of the picture as the sink's type lays it out.
    void Read(IMediaSample* sample, bool typed) {
      ReadFrame frame;
      frame.typed = typed;
      frame.discontinuity = sample->IsDiscontinuity() == S_OK;
      REFERENCE_TIME stop = 0;
      sample->GetTime(&frame.start, &stop);
      // The visible size comes from the connection type, the pitch from layout_: 8 x 4 pixels in
      // lines of 24 give width 8, height 4, pitch 48. biHeight may be negative, hence the absolute
      // value.
      frame.width = HeaderOf(m_mt).biWidth;
      frame.height = std::abs(HeaderOf(m_mt).biHeight);
      frame.pitch = HeaderOf(layout_).biWidth * 2;
      BYTE* data = nullptr;
      sample->GetPointer(&data);
      const LONG size = sample->GetSize();
      for (LONG l = 0; l < frame.height; ++l) {
        int n = -1, line = -1;
        const LONG at = l * frame.pitch;
        if (at + frame.width * 2 <= size) {
          n = data[at];
          line = data[at + 1];
          for (LONG x = 1; x < frame.width; ++x) {
            // A byte can't equal -1, so one mismatch makes the later comparisons fail too and the
            // line stays marked.
            if (data[at + 2 * x] != n || data[at + 2 * x + 1] != line) n = line = -1;
          }
        }
        frame.frame.push_back(n);
        frame.line.push_back(line);
      }
      std::lock_guard<std::mutex> lock(mutex_);
      frames_.push_back(frame);
    }
    // As a video renderer whose surface needs another stride: asks, then (when it follows)
    // attaches the type to the next buffer its allocator gives.
    void ChangeStride(const StrideChange& change) {
      // Starts from the connection type, so the height stays and biWidth carries the stride: 24
      // pixels on 4 lines give a biSizeImage of 192.
      CMediaType wider(m_mt);
      VIDEOINFOHEADER2* vih = reinterpret_cast<VIDEOINFOHEADER2*>(wider.Format());
      vih->bmiHeader.biWidth = change.strideWidth;
      vih->bmiHeader.biSizeImage =
          DWORD(change.strideWidth * 2 * std::abs(vih->bmiHeader.biHeight));
      const HRESULT hr = m_Connected->QueryAccept(&wider);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        queries_.push_back(hr);
      }
      // QueryAccept merely asks, and S_FALSE is a refusal, so the test is for S_OK and not
      // SUCCEEDED. m_mt stays as it is; the switch takes effect when the typed sample arrives.
      if (hr == S_OK && change.follow && allocator_ != nullptr)
        allocator_->AttachToNextBuffer(wider);
    }

    Sink* sink_;
    const FormatChangeSetup& setup_;
    CMediaType layout_;  // the type the sink reads its samples in
    IMediaSample* kept_ = nullptr;
    int received_ = 0;
    CAttachingAllocator<CMemAllocator>* allocator_ = nullptr;  // held through m_pAllocator
    std::mutex mutex_;
    std::vector<HRESULT> queries_;
    std::vector<ReadFrame> frames_;
  };

  CCritSec lock_;
  Pin pin_;
  HANDLE done_;
};

HRESULT RunGraph(const FormatChangeSetup& setup, DWORD timeoutMs, Source* source, Sink* sink) {
  ComPtr<IGraphBuilder> graph;
  HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&graph));
  if (FAILED(hr)) return hr;
  ComPtr<IBaseFilter> converter;
  ComPtr<IZMFramerateConverter6> settings;
  if (FAILED(hr = graph->AddFilter(source, L"Source"))) return hr;
  if (FAILED(hr = graph->AddFilter(sink, L"Sink"))) return hr;
  if (FAILED(hr = CoCreateInstance(CLSID_ZMFramerateConverter, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IBaseFilter, reinterpret_cast<void**>(&converter))))
    return hr;
  if (FAILED(hr = graph->AddFilter(converter.get(), L"Converter"))) return hr;
  if (FAILED(hr = converter.As(IID_IZMFramerateConverter6, &settings))) return hr;
  if (FAILED(hr = settings->SetOutputFramerate(setup.outputFps))) return hr;
  if (FAILED(hr = settings->SetCombineMode(setup.mode, 0))) return hr;
  if (setup.fillFlags != 0) {
    ComPtr<IZMFillFrame> fill;
    if (FAILED(hr = converter.As(IID_IZMFillFrame, &fill))) return hr;
    if (FAILED(hr = fill->SetFillFrame(setup.fillFlags, -1))) return hr;
  }
  if (FAILED(hr = ConnectFilters(graph.get(), source, converter.get()))) return hr;
  if (FAILED(hr = ConnectFilters(graph.get(), converter.get(), sink))) return hr;
  ComPtr<IMediaFilter> clockless;
  if (FAILED(hr = graph.As(IID_IMediaFilter, &clockless))) return hr;
  clockless->SetSyncSource(nullptr);
  ComPtr<IMediaControl> control;
  if (FAILED(hr = graph.As(IID_IMediaControl, &control))) return hr;
  if (FAILED(hr = control->Run())) return hr;
  const bool ended = sink->WaitForEnd(timeoutMs);
  // Stopped after a timeout as well: this reaches the source's Inactive, which joins its thread,
  // so nothing still streams when the results are read.
  control->Stop();
  return ended ? S_OK : VFW_E_TIMEOUT;
}

}  // namespace

FormatChangeRun RunFormatChanges(const FormatChangeSetup& setup, DWORD timeoutMs) {
  FormatChangeRun run;
  HRESULT made = S_OK;
  Source* source = new Source(setup, &made);
  Sink* sink = new Sink(setup, &made);
  // Both objects start with a count of zero. Without these references the graph's last release
  // would delete them before their results are read.
  source->NonDelegatingAddRef();
  sink->NonDelegatingAddRef();
  run.hr = FAILED(made) ? made : RunGraph(setup, timeoutMs, source, sink);
  run.reconnects = source->Reconnects();
  sink->Take(run);
  source->NonDelegatingRelease();
  sink->NonDelegatingRelease();
  return run;
}

}  // namespace wine_suite
