/*
 * Plays a clip through the converter into a null renderer and records, for the samples that pass,
 * their times and what the first two lines show. Build makes and connects the graph and must
 * succeed before RunToCompletion, which starts it, waits and stops it; TakeFrames then hands over
 * the result. A sample grabber between converter and renderer calls Record through the nested
 * callback class while the graph streams, so the frame list is shared under a critical section.
 */
#include "tests/wine/graph_runner.h"

namespace wine_suite {
namespace {

const CLSID kClsidSampleGrabber = {
    0xC1F400A0, 0x3F08, 0x11d3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
const CLSID kClsidNullRenderer = {
    0xC1F400A4, 0x3F08, 0x11d3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

HRESULT AddFilter(IGraphBuilder* graph, REFCLSID clsid, const wchar_t* name, IBaseFilter** out) {
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(out));
  return SUCCEEDED(hr) ? graph->AddFilter(*out, name) : hr;
}

// Bits 2 and up give the first number, bit 1 the second, and bit 0 is dropped: 22 and 23 both give
// {5, 1}.
LineSource Decode(BYTE value) { return {value / 4, (value / 2) & 1}; }

}  // namespace

class ConverterGraph::Grabber : public ISampleGrabberCB {
 public:
  explicit Grabber(ConverterGraph* owner) : owner_(owner) {}
  virtual ~Grabber() = default;
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ISampleGrabberCB)) {
      *out = static_cast<ISampleGrabberCB*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Owned by the graph object, which outlives the grabber's use of it.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP SampleCB(double, IMediaSample* sample) override {
    owner_->Record(sample);
    return S_OK;
  }
  STDMETHODIMP BufferCB(double, BYTE*, long) override { return S_OK; }

 private:
  ConverterGraph* owner_;
};

ConverterGraph::ConverterGraph() : callback_(new Grabber(this)) {
  InitializeCriticalSection(&lock_);
}

ConverterGraph::~ConverterGraph() {
  // Stopping comes first so that no sample is in a callback, then the grabber lets go of callback_
  // before it is deleted. The critical section goes last, as Record uses it.
  if (control_) control_->Stop();
  if (grabber_) grabber_->SetCallback(nullptr, 0);
  seeking_.Reset();
  events_.Reset();
  control_.Reset();
  grabber_.Reset();
  fill_.Reset();
  settings_.Reset();
  converter_.Reset();
  graph_.Reset();
  delete callback_;
  DeleteCriticalSection(&lock_);
}

HRESULT ConverterGraph::Build(const std::wstring& clip, const ConverterSetup& setup) {
  HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&graph_));
  if (FAILED(hr)) return hr;
  ComPtr<IBaseFilter> source, splitter, grabber, renderer;
  if (FAILED(hr = graph_->AddSourceFilter(clip.c_str(), L"Source", &source))) return hr;
  if (FAILED(hr = AddFilter(graph_.get(), CLSID_AviSplitter, L"Splitter", &splitter))) return hr;
  if (FAILED(hr = AddFilter(graph_.get(), CLSID_ZMFramerateConverter, L"Converter", &converter_)))
    return hr;
  if (FAILED(hr = AddFilter(graph_.get(), kClsidSampleGrabber, L"Grabber", &grabber))) return hr;
  if (FAILED(hr = AddFilter(graph_.get(), kClsidNullRenderer, L"Renderer", &renderer))) return hr;
  if (FAILED(hr = converter_.As(IID_IZMFramerateConverter6, &settings_))) return hr;
  if (FAILED(hr = converter_.As(IID_IZMFillFrame, &fill_))) return hr;
  if (FAILED(hr = settings_->SetOutputFramerate(setup.outputFps))) return hr;
  if (FAILED(hr = settings_->SetCombineMode(setup.mode, 0))) return hr;
  if (FAILED(hr = fill_->SetFillFrame(setup.fillFlags, -1))) return hr;
  if (FAILED(hr = settings_->SetAcceptDecoderFormats(setup.acceptDecoderFormats))) return hr;

  if (FAILED(hr = grabber.As(IID_ISampleGrabber, &grabber_))) return hr;
  // With only the major type set, the grabber takes video of whatever subtype the converter
  // offers.
  AM_MEDIA_TYPE any = {};
  any.majortype = MEDIATYPE_Video;
  grabber_->SetMediaType(&any);
  grabber_->SetBufferSamples(FALSE);
  grabber_->SetOneShot(FALSE);
  // Method 0 selects SampleCB, which gets the sample itself with its times; BufferCB stays unused.
  grabber_->SetCallback(callback_, 0);

  // Connected from upstream down: the splitter has no output pins until its input is connected and
  // it has read the clip's headers.
  if (FAILED(hr = ConnectFilters(graph_.get(), source.get(), splitter.get()))) return hr;
  if (FAILED(hr = ConnectFilters(graph_.get(), splitter.get(), converter_.get()))) return hr;
  if (FAILED(hr = ConnectFilters(graph_.get(), converter_.get(), grabber.get()))) return hr;
  if (FAILED(hr = ConnectFilters(graph_.get(), grabber.get(), renderer.get()))) return hr;

  AM_MEDIA_TYPE mt = {};
  if (FAILED(hr = grabber_->GetConnectedMediaType(&mt))) return hr;
  if (mt.cbFormat >= sizeof(VIDEOINFOHEADER) && IsEqualGUID(mt.formattype, FORMAT_VideoInfo)) {
    const VIDEOINFOHEADER* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.pbFormat);
    const BITMAPINFOHEADER& bih = vih->bmiHeader;
    // The planar 4:2:0 layouts start with a plane of one byte a luma sample; UYVY puts a
    // chroma byte before each luma byte.
    const bool planar = bih.biBitCount == 12;
    // Packed lines are rounded up to four bytes: 5 pixels of 16 bits are 80 bits, rounded to 96,
    // so 12 bytes. For 12-bit planar layouts the bit count includes chroma, so the width itself is
    // the luma pitch.
    lumaPitch_ = planar ? bih.biWidth : ((bih.biWidth * bih.biBitCount + 31) & ~31) / 8;
    lumaOffset_ = IsEqualGUID(mt.subtype, MEDIASUBTYPE_UYVY) ? 1 : 0;
    outputFrameTime_ = vih->AvgTimePerFrame;
    outputSubtype_ = mt.subtype;
  }
  CoTaskMemFree(mt.pbFormat);
  if (mt.pUnk) mt.pUnk->Release();
  if (lumaPitch_ <= 0) return E_UNEXPECTED;

  ComPtr<IMediaFilter> clockless;
  if (FAILED(hr = graph_.As(IID_IMediaFilter, &clockless))) return hr;
  clockless->SetSyncSource(nullptr);
  graph_.As(IID_IMediaSeeking, &seeking_);
  graph_.As(IID_IMediaEvent, &events_);
  return graph_.As(IID_IMediaControl, &control_);
}

HRESULT ConverterGraph::OutputPinSeeking(IMediaSeeking** out) const {
  ComPtr<IPin> pin;
  HRESULT hr = FindPin(converter_.get(), PINDIR_OUTPUT, &pin);
  return SUCCEEDED(hr) ? pin.As(IID_IMediaSeeking, out) : hr;
}

HRESULT ConverterGraph::RunToCompletion(DWORD timeoutMs) {
  HRESULT hr = control_->Run();
  if (FAILED(hr)) return hr;
  long code = 0;
  // A timeout comes back as E_ABORT and is looked at after Stop, so the graph is stopped either
  // way. A run that ended for another reason, such as an error abort, has a code other than
  // EC_COMPLETE and gives E_FAIL.
  hr = events_->WaitForCompletion(static_cast<long>(timeoutMs), &code);
  control_->Stop();
  if (hr == E_ABORT) return VFW_E_TIMEOUT;
  if (FAILED(hr)) return hr;
  return code == EC_COMPLETE ? S_OK : E_FAIL;
}

void ConverterGraph::Record(IMediaSample* sample) {
  OutputFrame frame = {-1, -1, {-1, -1}, {-1, -1}};
  sample->GetTime(&frame.start, &frame.stop);
  BYTE* p = nullptr;
  // Both lines must fit in the buffer; otherwise their -1 values stay to show that nothing was
  // read. One luma byte from the start of a line stands for the whole line.
  if (SUCCEEDED(sample->GetPointer(&p)) && sample->GetSize() >= 2 * lumaPitch_) {
    frame.line0 = Decode(p[lumaOffset_]);
    frame.line1 = Decode(p[lumaPitch_ + lumaOffset_]);
  }
  EnterCriticalSection(&lock_);
  frames_.push_back(frame);
  LeaveCriticalSection(&lock_);
}

std::vector<OutputFrame> ConverterGraph::TakeFrames() {
  EnterCriticalSection(&lock_);
  std::vector<OutputFrame> out;
  // Swapping empties the list under the lock, so a later run starts with no old frames.
  out.swap(frames_);
  LeaveCriticalSection(&lock_);
  return out;
}

}  // namespace wine_suite
