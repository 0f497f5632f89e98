// The base classes in the platform's own filter graph manager, next to filters we did not
// write: our source -> Sample Grabber -> our pass-through filter -> Null Renderer, run
// without a clock to EC_COMPLETE.
#include <gtest/gtest.h>

#include <thread>

#include "tests/support/pass_through_filter.h"
#include "tests/support/graph_harness.h"
#include "tests/support/harness_source.h"

namespace {

const CLSID kClsidSampleGrabber = {
    0xC1F400A0, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
const CLSID kClsidNullRenderer = {
    0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
constexpr int kFrames = 8;
// About 33.37 ms in 100 ns units, one frame at 30000/1001 frames a second.
constexpr REFERENCE_TIME kFrame = 333667;

// The first pin of pFilter in direction dir, with a reference.
IPin* PinOf(IBaseFilter* pFilter, PIN_DIRECTION dir) {
  // The result is null if the enumeration fails or no pin has the direction. The caller releases a
  // pin it gets.
  IEnumPins* pEnum = nullptr;
  if (FAILED(pFilter->EnumPins(&pEnum))) return nullptr;
  IPin* pPin = nullptr;
  while (pEnum->Next(1, &pPin, nullptr) == S_OK) {
    PIN_DIRECTION pinDir;
    if (SUCCEEDED(pPin->QueryDirection(&pinDir)) && pinDir == dir) break;
    // Next hands out a reference with each pin. One that does not match is given back and the
    // pointer cleared, so running off the end returns null.
    pPin->Release();
    pPin = nullptr;
  }
  pEnum->Release();
  return pPin;
}

HRESULT Connect(IGraphBuilder* pGraph, IPin* pOut, IPin* pIn, const AM_MEDIA_TYPE* pmt) {
  // ConnectDirect puts no other filters in between; a null pmt leaves the type to the two pins.
  // Both pin references are given up even on failure, so results of PinOf can be passed straight
  // in.
  const HRESULT hr = pGraph->ConnectDirect(pOut, pIn, pmt);
  pOut->Release();
  pIn->Release();
  return hr;
}

TEST(RuntimeGraphTest, SamplesReachTheRendererAndTheGraphCompletes) {
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  IGraphBuilder* pGraph = nullptr;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IGraphBuilder, reinterpret_cast<void**>(&pGraph)));
  IBaseFilter* pGrabber = nullptr;
  IBaseFilter* pRenderer = nullptr;
  ASSERT_EQ(S_OK, CoCreateInstance(kClsidSampleGrabber, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IBaseFilter, reinterpret_cast<void**>(&pGrabber)));
  ASSERT_EQ(S_OK, CoCreateInstance(kClsidNullRenderer, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IBaseFilter, reinterpret_cast<void**>(&pRenderer)));
  CHarnessSource* pSource = new CHarnessSource();
  CPassThroughFilter* pPass = new CPassThroughFilter();
  // The test keeps its own references because it uses both objects directly, up to reading the
  // count of received samples after the graph has stopped.
  pSource->NonDelegatingAddRef();
  pPass->NonDelegatingAddRef();
  ASSERT_EQ(S_OK, pGraph->AddFilter(pSource, L"Source"));
  ASSERT_EQ(S_OK, pGraph->AddFilter(pGrabber, L"Grabber"));
  ASSERT_EQ(S_OK, pGraph->AddFilter(pPass, L"Pass"));
  ASSERT_EQ(S_OK, pGraph->AddFilter(pRenderer, L"Renderer"));

  const CMediaType mt = HarnessVideoType(MEDIASUBTYPE_YUY2, 16, 4, 16, kFrame);
  // The source pin needs its offered type before it is connected.
  ASSERT_EQ(S_OK, pSource->m_Pin.m_mtOffered.Set(mt));
  // Balances the Release in Connect, which would otherwise take a reference that the test does not
  // own.
  pSource->m_Pin.AddRef();
  ASSERT_EQ(S_OK, Connect(pGraph, &pSource->m_Pin, PinOf(pGrabber, PINDIR_INPUT), &mt));
  ASSERT_EQ(S_OK,
            Connect(pGraph, PinOf(pGrabber, PINDIR_OUTPUT), PinOf(pPass, PINDIR_INPUT), nullptr));
  ASSERT_EQ(S_OK,
            Connect(pGraph, PinOf(pPass, PINDIR_OUTPUT), PinOf(pRenderer, PINDIR_INPUT), nullptr));

  IMediaFilter* pMediaFilter = nullptr;
  IMediaControl* pControl = nullptr;
  IMediaEvent* pEvent = nullptr;
  ASSERT_EQ(S_OK,
            pGraph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&pMediaFilter)));
  ASSERT_EQ(S_OK, pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&pControl)));
  ASSERT_EQ(S_OK, pGraph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&pEvent)));
  // Without a clock the renderer does not wait for sample times. This is set before Run, while the
  // graph is still stopped.
  pMediaFilter->SetSyncSource(nullptr);
  ASSERT_TRUE(SUCCEEDED(pControl->Run()));

  // One slot per frame and a last one for the end of stream. The streaming thread writes them and
  // the test reads them after the join.
  HRESULT hrDeliver[kFrames + 1] = {};
  // Delivery needs its own thread, as this one waits for the completion event.
  std::thread streaming([&] {
    for (int n = 0; n < kFrames; n++) {
      IMediaSample* pSample = nullptr;
      hrDeliver[n] = pSource->m_Pin.GetDeliveryBuffer(&pSample, nullptr, nullptr, 0);
      if (FAILED(hrDeliver[n])) continue;
      // Frames follow without gaps: frame 7 runs from 2335669 to 2669336.
      REFERENCE_TIME tStart = n * kFrame;
      REFERENCE_TIME tStop = tStart + kFrame;
      pSample->SetTime(&tStart, &tStop);
      hrDeliver[n] = pSource->m_Pin.Deliver(pSample);
      // Gives back the reference from GetDeliveryBuffer, whatever Deliver returned.
      pSample->Release();
    }
    hrDeliver[kFrames] = pSource->m_Pin.DeliverEndOfStream();
  });
  long lCode = 0;
  const HRESULT hrWait = pEvent->WaitForCompletion(10000, &lCode);
  // Stop comes before join: it decommits the allocators, so a streaming thread still waiting for a
  // buffer gets an error and can finish.
  pControl->Stop();
  streaming.join();
  EXPECT_EQ(S_OK, hrWait);
  EXPECT_EQ(EC_COMPLETE, lCode);
  for (HRESULT hr : hrDeliver) EXPECT_EQ(S_OK, hr);
  // The pass-through filter must have seen all eight frames, besides the graph reporting
  // completion.
  EXPECT_EQ(kFrames, pPass->m_Input.m_cReceived);

  pEvent->Release();
  pControl->Release();
  pMediaFilter->Release();
  // The graph lets go of its filters here; the test's references to the four filters are dropped
  // after it, and COM is closed last.
  pGraph->Release();
  pGrabber->Release();
  pRenderer->Release();
  pSource->NonDelegatingRelease();
  pPass->NonDelegatingRelease();
  CoUninitialize();
}

}  // namespace
