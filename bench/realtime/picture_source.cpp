#include "bench/realtime/picture_source.h"

#include <atomic>

namespace {
const CLSID kClsidPictureSource = {
    0x6b3c4a51, 0x1f0e, 0x4d2a, {0x9b, 0x7e, 0x51, 0x2c, 0x8e, 0x40, 0x11, 0x7a}};
}  // namespace

class PictureSource::OutputPin : public CBaseOutputPin {
 public:
  OutputPin(PictureSource* filter, const GUID& subtype, int width, int height, HRESULT* phr)
      : CBaseOutputPin(TEXT("picture source output"), filter, &filter->lock_, phr, L"Output"),
        source_(filter) {
    const PanScene& scene = filter->scene_;
    VIDEOINFOHEADER vih = {};
    vih.AvgTimePerFrame = filter->FrameStart(1);
    vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih.bmiHeader.biWidth = width;
    vih.bmiHeader.biHeight = height;
    vih.bmiHeader.biPlanes = 1;
    vih.bmiHeader.biBitCount = WORD(scene.BytesPerPixel() * 8);
    vih.bmiHeader.biCompression = IsEqualGUID(subtype, MEDIASUBTYPE_RGB32) ? BI_RGB : subtype.Data1;
    vih.bmiHeader.biSizeImage = DWORD(scene.ImageBytes());
    type_.SetType(&MEDIATYPE_Video);
    type_.SetSubtype(&subtype);
    type_.SetFormatType(&FORMAT_VideoInfo);
    type_.SetTemporalCompression(FALSE);
    type_.SetSampleSize(vih.bmiHeader.biSizeImage);
    type_.SetFormat(reinterpret_cast<BYTE*>(&vih), sizeof(vih));
  }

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
  HRESULT Active() override {
    const HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr)) return hr;
    stop_ = false;
    thread_ = std::thread([this] { Stream(); });
    return S_OK;
  }
  // The thread may wait for a buffer (freed by the decommit) or in downstream's Receive
  // (which returns once downstream is stopped, as the graph stops renderers first).
  HRESULT Inactive() override {
    stop_ = true;
    const HRESULT hr = CBaseOutputPin::Inactive();
    if (thread_.joinable()) thread_.join();
    return hr;
  }

 private:
  void Stream() {
    DeliverNewSegment(0, MAXLONGLONG, 1.0);
    for (int n = 0; n < source_->frames_ && !stop_; ++n) {
      REFERENCE_TIME start = source_->FrameStart(n), stop = source_->FrameStart(n + 1);
      IMediaSample* sample = nullptr;
      if (FAILED(GetDeliveryBuffer(&sample, &start, &stop, 0))) return;
      BYTE* data = nullptr;
      sample->GetPointer(&data);
      source_->scene_.Paint(n, data);
      sample->SetActualDataLength(LONG(type_.GetSampleSize()));
      sample->SetTime(&start, &stop);
      sample->SetSyncPoint(TRUE);
      sample->SetDiscontinuity(n == 0);
      const HRESULT hr = Deliver(sample);
      sample->Release();
      if (hr != S_OK) return;
    }
    if (!stop_) DeliverEndOfStream();
  }

  PictureSource* source_;
  CMediaType type_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

PictureSource::PictureSource(const PanScene& scene, const GUID& subtype, int width, int height,
                             LONGLONG rateNumerator, LONGLONG rateDenominator, int frames,
                             HRESULT* phr)
    : CBaseFilter(TEXT("picture source"), nullptr, &lock_, kClsidPictureSource),
      scene_(scene),
      rateNumerator_(rateNumerator),
      rateDenominator_(rateDenominator),
      frames_(frames),
      pin_(new OutputPin(this, subtype, width, height, phr)) {}

PictureSource::~PictureSource() { delete pin_; }

CBasePin* PictureSource::GetPin(int n) { return n == 0 ? pin_ : nullptr; }
