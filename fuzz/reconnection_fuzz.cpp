// The input pin's reconnection with arbitrary media types while connected and streaming,
// followed by samples through whatever geometry the new type left.
//
// Input: a settings byte, then records of a type byte, a 16-bit little-endian block length
// and that many bytes of format block (cut to what is left). Settings byte: bits 0-1 the
// first subtype (RGB32, YUY2, P010, Y210), bit 2 VIDEOINFOHEADER2, bit 3 output connected,
// bit 4 field combination, bit 5 pass-through with fill frames, bit 6 top-down, bit 7 the
// P010 and Y210 switches on. Type byte: bits 0-2 the subtype (the four, then RGB24), bit 3
// VIDEOINFOHEADER2, bit 4 no format type, bit 5 an audio major type, bit 6 a type attached
// to the next sample instead of a reconnection, bit 7 (without bit 6) the type proposed to
// the output pin's QueryAccept and, when accepted, attached to the next output buffer, as a
// renderer does to change the stride.
//
// Every picture buffer on both connections is its own heap block, so a copy that leaves one
// is caught. Checked: an accepted reconnection leaves the input pin with the new type and the
// output pin with it at the output frame duration; the filter stops and lets go of every
// object it made.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/frame_duration.h"
#include "filter/framerate_converter.h"
#include "formats/bitmap_header.h"
#include "formats/frame_time_rule.h"
#include "formats/video_subtypes.h"
#include "tests/formats/media_type_builder.h"
#include "tests/support/attaching_allocator.h"
#include "tests/support/fake_pins.h"
#include "tests/support/heap_allocator.h"

namespace {

void Require(bool bHolds) {
  if (!bHolds) std::abort();
}

constexpr LONG kBufferLimit = 4 << 20;  // keeps the fuzzer fast; larger buffers are refused
constexpr REFERENCE_TIME kFrame = 400000;
constexpr int kSamplesPerStep = 3;

const GUID* const kSubtypes[] = {&MEDIASUBTYPE_RGB32, &MEDIASUBTYPE_YUY2,  &MEDIASUBTYPE_P010,
                                 &MEDIASUBTYPE_Y210,  &MEDIASUBTYPE_RGB24, &MEDIASUBTYPE_RGB24,
                                 &MEDIASUBTYPE_RGB24, &MEDIASUBTYPE_RGB24};
const uint16_t kBitCounts[] = {32, 16, 24, 32};

using CFuzzAllocator = CAttachingAllocator<CHeapAllocator>;

CFuzzAllocator* NewAllocator() {
  HRESULT hr = S_OK;
  auto* pAllocator = new CFuzzAllocator(&hr, kBufferLimit);
  Require(SUCCEEDED(hr));
  pAllocator->AddRef();
  return pAllocator;
}

class Session {
 public:
  explicit Session(uint8_t settings)
      : m_pInputAllocator(NewAllocator()),
        m_pOutputAllocator(NewAllocator()),
        m_Downstream(m_pOutputAllocator) {
    HRESULT hr = E_FAIL;
    CUnknown* pUnknown = CFramerateConverter::CreateInstance(nullptr, &hr);
    Require(SUCCEEDED(hr) && pUnknown != nullptr);
    pUnknown->NonDelegatingAddRef();
    m_pFilter = static_cast<CFramerateConverter*>(pUnknown);

    m_pFilter->SetAcceptP010(settings & 0x80 ? TRUE : FALSE);
    m_pFilter->SetAcceptY210(settings & 0x80 ? TRUE : FALSE);
    m_pFilter->SetCombineMode(settings & 0x10 ? ZMCOMBINE_Field : ZMCOMBINE_Progressive, 0);
    if (settings & 0x20) {
      m_fOutputFps = 25.0f;
      m_bFillTimeBounded = true;
      m_pFilter->SetFillFrame(ZMFILL_Gaps | ZMFILL_EndOfStream, 0);
    }
    m_pFilter->SetOutputFramerate(m_fOutputFps);

    const int nSubtype = settings & 3;
    const GUID& formattype = settings & 4 ? FORMAT_VideoInfo2 : FORMAT_VideoInfo;
    TestMediaType first(*kSubtypes[nSubtype], formattype, TestMediaType::FullSize(formattype));
    first.Picture(64, settings & 0x40 ? -48 : 48, kBitCounts[nSubtype]);
    first.FrameTime(kFrame);
    m_bConnected = Input().ReceiveConnection(&m_Upstream, first.get()) == S_OK;
    if (!m_bConnected) return;  // P010 or Y210 while switched off
    if (settings & 8) Require(Output().Connect(&m_Downstream, first.get()) == S_OK);

    ALLOCATOR_PROPERTIES request{1, static_cast<LONG>(GetBitmapSize(GetBitmapHeader(first.get()))),
                                 1, 0};
    ALLOCATOR_PROPERTIES granted{};
    Require(m_pInputAllocator->SetProperties(&request, &granted) == S_OK);
    Require(Input().NotifyAllocator(m_pInputAllocator, FALSE) == S_OK);
    Require(m_pInputAllocator->Commit() == S_OK);
    Require(m_pFilter->Pause() == S_OK);
    Require(Input().NewSegment(0, MAX_TIME, 1.0) == S_OK);
  }

  ~Session() {
    if (m_bConnected) {
      // The end-of-stream fill ends at the fill time, a few frames after the last sample.
      if (m_bFillTimeBounded)
        m_pFilter->SetFillFrame(ZMFILL_Gaps | ZMFILL_EndOfStream, (m_nSamples + 3) * kFrame);
      Input().EndOfStream();
    }
    m_pFilter->Stop();
    m_pInputAllocator->Decommit();
    Input().Disconnect();
    Output().Disconnect();
    m_pFilter->NonDelegatingRelease();
    m_pInputAllocator->Release();
    m_pOutputAllocator->Release();
  }

  bool Connected() const { return m_bConnected; }

  void Reconnect(const AM_MEDIA_TYPE& mt) {
    if (Input().ReceiveConnection(&m_Upstream, &mt) != S_OK) return;
    CMediaType input, output;
    Require(Input().ConnectionMediaType(&input) == S_OK);
    Require(input == CMediaType(mt));
    if (Output().IsConnected()) {
      Require(Output().ConnectionMediaType(&output) == S_OK);
      RequireOutputTypeOf(output, mt);
    }
  }

  // The output type is the input type with the output frame duration (at byte 40 of both
  // video blocks) and, in a VIDEOINFOHEADER2, the input's field order named at that frame
  // duration; nothing else changed.
  void RequireOutputTypeOf(const AM_MEDIA_TYPE& output, const AM_MEDIA_TYPE& input) {
    constexpr ULONG kAt = 40;
    constexpr ULONG kFlagsAt = offsetof(VIDEOINFOHEADER2, dwInterlaceFlags);
    Require(output.majortype == input.majortype && output.subtype == input.subtype &&
            output.formattype == input.formattype && output.cbFormat == input.cbFormat);
    std::vector<BYTE> expected(input.pbFormat, input.pbFormat + input.cbFormat);
    if (input.cbFormat >= kAt + sizeof(REFERENCE_TIME)) {
      REFERENCE_TIME rtInput = 0;
      std::memcpy(&rtInput, input.pbFormat + kAt, sizeof rtInput);
      const REFERENCE_TIME rtFrame = FrameDuration(m_fOutputFps);
      std::memcpy(expected.data() + kAt, &rtFrame, sizeof rtFrame);
      if (input.formattype == FORMAT_VideoInfo2 && input.cbFormat >= kFlagsAt + sizeof(DWORD)) {
        DWORD flags = 0;
        std::memcpy(&flags, input.pbFormat + kFlagsAt, sizeof flags);
        flags = InterlaceFlagsAtFrameTime(flags, rtInput, rtFrame);
        std::memcpy(expected.data() + kFlagsAt, &flags, sizeof flags);
      }
    }
    Require(input.cbFormat == 0 ||
            std::memcmp(output.pbFormat, expected.data(), input.cbFormat) == 0);
  }

  void ProposeOutput(const AM_MEDIA_TYPE& mt) {
    if (Output().QueryAccept(&mt) == S_OK) m_pOutputAllocator->AttachToNextBuffer(mt);
  }

  // Samples at the input frame rate, the first carrying pmtAttached when it is given.
  void Stream(const AM_MEDIA_TYPE* pmtAttached) {
    for (int i = 0; i < kSamplesPerStep; ++i) {
      IMediaSample* pSample = nullptr;
      if (m_pInputAllocator->GetBuffer(&pSample, nullptr, nullptr, AM_GBF_NOWAIT) != S_OK) return;
      BYTE* pData = nullptr;
      pSample->GetPointer(&pData);
      std::memset(pData, m_nSamples & 0xFF, static_cast<size_t>(pSample->GetSize()));
      REFERENCE_TIME rtStart = m_nSamples * kFrame;
      REFERENCE_TIME rtStop = rtStart + kFrame;
      pSample->SetTime(&rtStart, &rtStop);
      if (i == 0 && pmtAttached != nullptr)
        pSample->SetMediaType(const_cast<AM_MEDIA_TYPE*>(pmtAttached));
      Input().Receive(pSample);
      pSample->Release();
      ++m_nSamples;
    }
  }

 private:
  CFramerateConverterInputPin& Input() {
    return *static_cast<CFramerateConverterInputPin*>(m_pFilter->GetPin(0));
  }
  CFramerateConverterOutputPin& Output() {
    return *static_cast<CFramerateConverterOutputPin*>(m_pFilter->GetPin(1));
  }

  CFuzzAllocator* m_pInputAllocator;
  CFuzzAllocator* m_pOutputAllocator;
  FakeUpstreamPin m_Upstream;
  FakeDownstreamPin m_Downstream;
  CFramerateConverter* m_pFilter = nullptr;
  bool m_bConnected = false;
  bool m_bFillTimeBounded = false;
  float m_fOutputFps = 29.97f;
  int64_t m_nSamples = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const LONG nObjectsBefore = CBaseObject::ObjectsActive();
  {
    Session session(data[0]);
    size_t pos = 1;
    if (session.Connected()) session.Stream(nullptr);
    while (session.Connected() && pos + 3 <= size) {
      const uint8_t choice = data[pos];
      const size_t cbBlock = std::min<size_t>(data[pos + 1] | data[pos + 2] << 8, size - pos - 3);
      pos += 3;
      const GUID& formattype = choice & 0x10 ? GUID_NULL
                               : choice & 8  ? FORMAT_VideoInfo2
                                             : FORMAT_VideoInfo;
      TestMediaType mt(*kSubtypes[choice & 7], formattype, static_cast<ULONG>(cbBlock));
      if (cbBlock > 0) std::memcpy(mt.get()->pbFormat, data + pos, cbBlock);
      if (cbBlock == 0) mt.get()->pbFormat = nullptr;
      if (choice & 0x20) mt.get()->majortype = MEDIATYPE_Audio;
      pos += cbBlock;
      if (choice & 0x40) {
        session.Stream(mt.get());
      } else if (choice & 0x80) {
        session.ProposeOutput(*mt.get());
        session.Stream(nullptr);
      } else {
        session.Reconnect(*mt.get());
        session.Stream(nullptr);
      }
    }
  }
  Require(CBaseObject::ObjectsActive() == nObjectsBefore);
  return 0;
}
