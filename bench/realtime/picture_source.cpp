/*
 * Streams the pictures of a PanScene through one output pin. The pin settles its media type once,
 * in its constructor, and its overrides then give the push base class that type, the buffer size,
 * the frame times and the painted pixels. Scene, rate and frame count stay in the filter, which
 * the pin reads back through its pointer.
 */
#include "bench/realtime/picture_source.h"

namespace {
const CLSID kClsidPictureSource = {
    0x6b3c4a51, 0x1f0e, 0x4d2a, {0x9b, 0x7e, 0x51, 0x2c, 0x8e, 0x40, 0x11, 0x7a}};
}  // namespace

class CPictureSource::COutputPin : public CPushSourcePin {
 public:
  COutputPin(CPictureSource* pSource, const GUID& subtype, int width, int height, HRESULT* phr)
      : CPushSourcePin(TEXT("picture source output"), pSource, &pSource->m_Lock, phr, L"Output", 2),
        m_pSource(pSource) {
    const PanScene& scene = pSource->m_Scene;
    VIDEOINFOHEADER vih = {};
    // The start of frame 1 is also the length of a frame: 10000000 * 1001 / 24000 = 417083 units
    // of 100 ns.
    vih.AvgTimePerFrame = pSource->FrameStart(1);
    vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih.bmiHeader.biWidth = width;
    vih.bmiHeader.biHeight = height;
    vih.bmiHeader.biPlanes = 1;
    vih.bmiHeader.biBitCount = WORD(scene.BytesPerPixel() * 8);
    // A FOURCC subtype such as YUY2 carries its code in Data1; RGB32 has no such code and is
    // described by BI_RGB.
    vih.bmiHeader.biCompression = IsEqualGUID(subtype, MEDIASUBTYPE_RGB32) ? BI_RGB : subtype.Data1;
    vih.bmiHeader.biSizeImage = DWORD(scene.ImageBytes());
    m_mt.SetType(&MEDIATYPE_Video);
    m_mt.SetSubtype(&subtype);
    m_mt.SetFormatType(&FORMAT_VideoInfo);
    m_mt.SetTemporalCompression(FALSE);
    m_mt.SetSampleSize(vih.bmiHeader.biSizeImage);
    m_mt.SetFormat(reinterpret_cast<BYTE*>(&vih), sizeof(vih));
  }

 protected:
  HRESULT OfferedType(CMediaType* pmt) override { return pmt->Set(m_mt); }
  long SampleBytes() override { return LONG(m_mt.GetSampleSize()); }
  // Both times are computed from n, so a frame stops exactly where the next starts and rounding
  // doesn't add up.
  bool FrameTimes(LONGLONG n, REFERENCE_TIME* prtStart, REFERENCE_TIME* prtStop) override {
    *prtStart = m_pSource->FrameStart(n);
    *prtStop = m_pSource->FrameStart(n + 1);
    return n < m_pSource->m_nFrames;
  }
  HRESULT FillFrame(LONGLONG n, BYTE* pData, long, REFERENCE_TIME*, REFERENCE_TIME*) override {
    m_pSource->m_Scene.Paint(int(n), pData);
    return S_OK;
  }

 private:
  CPictureSource* const m_pSource;
  CMediaType m_mt;
};

// The scene is kept by reference and must outlive the filter.
CPictureSource::CPictureSource(const PanScene& scene, const GUID& subtype, int width, int height,
                               LONGLONG rateNumerator, LONGLONG rateDenominator, int frames,
                               HRESULT* phr)
    : CBaseFilter(TEXT("picture source"), nullptr, &m_Lock, kClsidPictureSource),
      m_Scene(scene),
      m_nRateNumerator(rateNumerator),
      m_nRateDenominator(rateDenominator),
      m_nFrames(frames),
      m_pPin(new COutputPin(this, subtype, width, height, phr)) {}

CPictureSource::~CPictureSource() { delete m_pPin; }

CBasePin* CPictureSource::GetPin(int n) { return n == 0 ? m_pPin : nullptr; }
