// The output pin's own operations: the queue's lifetime, Deliver without a queue, the seeking
// pass-through made once, and quality messages with nowhere to go.
#include <utility>
#include <vector>

#include "tests/streaming/streaming_fixture.h"

namespace {

using OutputPinTest = StreamingTest;

TEST_F(OutputPinTest, UnconnectedPinHasNoQueueAndTakesNoReference) {
  CFramerateConverterOutputPin& pin = Output();
  EXPECT_EQ(pin.Active(), S_OK);
  EXPECT_EQ(pin.m_pOutputQueue, nullptr);
  TestSamples samples(1);
  ASSERT_NE(samples.Get(0), nullptr);
  const ULONG before = samples.References(0);
  {
    // Delivery and the forwarding of stream events run under the streaming lock.
    CAutoLock lock(Inspect().StreamingLock());
    EXPECT_EQ(pin.Deliver(samples.Get(0)), S_OK);
    EXPECT_EQ(pin.Deliver(nullptr), E_POINTER);
    // The forwarding operations do nothing without a queue.
    EXPECT_EQ(pin.DeliverNewSegment(0, 1000, 1.0), S_OK);
    EXPECT_EQ(pin.DeliverEndOfStream(), S_OK);
  }
  EXPECT_EQ(samples.References(0), before);
  EXPECT_EQ(pin.DeliverBeginFlush(), S_OK);
  EXPECT_EQ(pin.DeliverEndFlush(), S_OK);
}

TEST_F(OutputPinTest, ASecondActiveKeepsTheQueue) {
  Start(kFrame25);
  CFramerateConverterOutputPin& pin = Output();
  COutputQueue* pQueue = pin.m_pOutputQueue;
  ASSERT_NE(pQueue, nullptr);
  {
    CAutoLock lock(filter_);
    EXPECT_EQ(pin.Active(), S_OK);
  }
  EXPECT_EQ(pin.m_pOutputQueue, pQueue);
  ASSERT_EQ(harness_->Stop(), S_OK);
  EXPECT_EQ(pin.m_pOutputQueue, nullptr);
}

// Seeking asked of the output pin goes to one pass-through object, made at the first query.
TEST_F(OutputPinTest, SeekingPassThroughIsMadeOnce) {
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  Connect(kFrame25);
  IPin* pOutput = harness_->FilterOutputPin();
  IMediaSeeking* pFirst = nullptr;
  IMediaSeeking* pSecond = nullptr;
  IMediaPosition* pPosition = nullptr;
  ASSERT_EQ(pOutput->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&pFirst)), S_OK);
  IUnknown* pInner = Output().m_pPosition;
  ASSERT_NE(pInner, nullptr);
  ASSERT_EQ(pOutput->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&pSecond)), S_OK);
  ASSERT_EQ(pOutput->QueryInterface(IID_IMediaPosition, reinterpret_cast<void**>(&pPosition)),
            S_OK);
  EXPECT_EQ(pFirst, pSecond);
  EXPECT_EQ(Output().m_pPosition, pInner);
  // The pass-through is aggregated: its interfaces lead back to the pin.
  IPin* pBack = nullptr;
  ASSERT_EQ(pFirst->QueryInterface(IID_IPin, reinterpret_cast<void**>(&pBack)), S_OK);
  EXPECT_EQ(pBack, pOutput);
  pBack->Release();
  pPosition->Release();
  pSecond->Release();
  pFirst->Release();
}

TEST_F(OutputPinTest, QualityWithNowhereToGoIsNotFound) {
  Quality q{Famine, 900, -10000, 400000};
  EXPECT_EQ(Output().Notify(static_cast<IBaseFilter*>(filter_), q), VFW_E_NOT_FOUND);
}

// Records the quality messages it is given.
class QualitySink : public IQualityControl {
 public:
  STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 1; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP Notify(IBaseFilter* pSender, Quality q) override {
    messages.emplace_back(pSender, q);
    return S_OK;
  }
  STDMETHODIMP SetSink(IQualityControl*) override { return S_OK; }
  std::vector<std::pair<IBaseFilter*, Quality>> messages;
};

// A quality message from downstream goes to the sink set on the input pin, else to the
// upstream pin, each time with the filter as its sender and the message unchanged.
TEST_F(OutputPinTest, QualityGoesToTheSetSinkElseUpstream) {
  for (bool bSink : {false, true}) {
    SCOPED_TRACE(bSink ? "sink set" : "no sink");
    Renew();
    Start(kFrame25);
    QualitySink sink;
    IQualityControl* pInput = nullptr;
    ASSERT_EQ(harness_->FilterInputPin()->QueryInterface(IID_IQualityControl,
                                                         reinterpret_cast<void**>(&pInput)),
              S_OK);
    if (bSink) {
      ASSERT_EQ(pInput->SetSink(&sink), S_OK);
    }
    IQualityControl* pOutput = nullptr;
    ASSERT_EQ(harness_->FilterOutputPin()->QueryInterface(IID_IQualityControl,
                                                          reinterpret_cast<void**>(&pOutput)),
              S_OK);
    const Quality q{Famine, 900, -10000, 400000};
    EXPECT_EQ(pOutput->Notify(nullptr, q), S_OK);
    const auto upstream = harness_->UpstreamQuality();
    const auto& got = bSink ? sink.messages : upstream;
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(bSink ? upstream.empty() : sink.messages.empty());
    EXPECT_EQ(got[0].first, static_cast<IBaseFilter*>(filter_));
    EXPECT_EQ(got[0].second.Type, Famine);
    EXPECT_EQ(got[0].second.Proportion, 900);
    EXPECT_EQ(got[0].second.Late, -10000);
    EXPECT_EQ(got[0].second.TimeStamp, 400000);
    if (bSink) pInput->SetSink(nullptr);
    pOutput->Release();
    pInput->Release();
  }
}

}  // namespace
