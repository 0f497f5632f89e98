// What Receive tells the upstream filter: a downstream pin's answer on both roads and with
// queued or direct delivery, and a sample that arrives while the filter flushes.
#include "tests/streaming/streaming_fixture.h"

namespace {

class DeliveryResultTest : public StreamingTest {
 protected:
  // The output queue has nothing queued and nothing being delivered (bounded wait).
  bool WaitOutputQueueIdle() {
    for (int i = 0; i < 1000; ++i) {
      COutputQueue* pQueue = Output().m_pOutputQueue;
      if (pQueue && pQueue->IsIdle()) return true;
      Sleep(5);
    }
    return false;
  }
};

// Queued delivery: the output queue's worker keeps the sink's answer a moment after the sink
// gave it, so a Receive in that moment still sees S_OK; once the answer shows, every later
// Receive gives it.
constexpr HRESULT kEither = 1;

struct DeliveryCase {
  const char* name;
  HRESULT hrSink;      // what the sink answers every sample
  float fOutput;       // 25: pass-through (a frame a sample); 50: conversion (two from the second)
  HRESULT hrCanBlock;  // S_OK: queued delivery; S_FALSE: direct
  std::vector<HRESULT> results;  // of Receive for frames 0 .. 3
};

// A delivery that fails reaches the upstream filter from the Receive that made it (and, as
// the output queue keeps the answer, from every later one); a sink that takes every sample,
// or a frame kept for the next call, gives S_OK.
TEST_F(DeliveryResultTest, TheSinksAnswerReachesUpstreamOnBothRoads) {
  const DeliveryCase cases[] = {
      {"accepted, pass-through, queued", S_OK, 25.0f, S_OK, {S_OK, S_OK, S_OK, S_OK}},
      {"accepted, conversion, direct", S_OK, 50.0f, S_FALSE, {S_OK, S_OK, S_OK, S_OK}},
      {"refused, pass-through, direct",
       S_FALSE,
       25.0f,
       S_FALSE,
       {S_FALSE, S_FALSE, S_FALSE, S_FALSE}},
      {"refused, pass-through, queued", S_FALSE, 25.0f, S_OK, {S_OK, kEither, kEither, S_FALSE}},
      {"refused, conversion, direct", S_FALSE, 50.0f, S_FALSE, {S_OK, S_FALSE, S_FALSE, S_FALSE}},
      {"refused, conversion, queued", S_FALSE, 50.0f, S_OK, {S_OK, kEither, kEither, S_FALSE}},
      {"failed, pass-through, direct", E_FAIL, 25.0f, S_FALSE, {E_FAIL, E_FAIL, E_FAIL, E_FAIL}},
      {"failed, pass-through, queued", E_FAIL, 25.0f, S_OK, {S_OK, kEither, kEither, E_FAIL}},
      {"failed, conversion, direct", E_FAIL, 50.0f, S_FALSE, {S_OK, E_FAIL, E_FAIL, E_FAIL}},
      {"failed, conversion, queued", E_FAIL, 50.0f, S_OK, {S_OK, kEither, kEither, E_FAIL}},
  };
  for (const DeliveryCase& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    harness_->SetSinkCanBlock(c.hrCanBlock);
    ASSERT_EQ(settings_->SetOutputFramerate(c.fOutput), S_OK);
    Start(kFrame25);
    harness_->RefuseSink(c.hrSink);
    bool bDelivered = false;
    for (int n = 0; n < 4; ++n) {
      harness_->PushSample(Frame(n, kFrame25));
      ASSERT_TRUE(harness_->WaitStreamingIdle());
      bDelivered |= c.fOutput == 25.0f || n > 0;
      // The sink has answered before the next sample comes.
      if (c.hrSink != S_OK && bDelivered) {
        ASSERT_TRUE(harness_->WaitSinkRefused(1));
        // The queue's worker keeps the answer before it goes idle; wait for that before the
        // last sample, so that the last Receive sees it however loaded the machine is.
        if (c.hrCanBlock == S_OK && n == 2) {
          ASSERT_TRUE(WaitOutputQueueIdle());
        }
      }
    }
    const std::vector<HRESULT> results = harness_->PushResults();
    ASSERT_EQ(results.size(), c.results.size());
    for (size_t i = 0; i < results.size(); ++i) {
      SCOPED_TRACE(i);
      if (c.results[i] == kEither) {
        const bool bAnswered = i > 0 && results[i - 1] == c.hrSink;
        EXPECT_TRUE(results[i] == c.hrSink || (results[i] == S_OK && !bAnswered))
            << std::hex << results[i];
      } else {
        EXPECT_EQ(results[i], c.results[i]) << std::hex << results[i];
      }
    }
  }
}

// While flushing a sample is refused with S_FALSE and goes no further: nothing is delivered
// or kept from it, on either road.
TEST_F(DeliveryResultTest, SampleWhileFlushingIsRefusedAndNotKept) {
  for (float fOutput : {25.0f, 50.0f}) {
    SCOPED_TRACE(fOutput);
    Renew();
    ASSERT_EQ(settings_->SetOutputFramerate(fOutput), S_OK);
    Start(kFrame25);
    ASSERT_EQ(harness_->BeginFlush(), S_OK);
    harness_->PushSample(Frame(0, kFrame25));
    ASSERT_TRUE(harness_->WaitStreamingIdle());
    EXPECT_EQ(harness_->PushResults(), (std::vector<HRESULT>{S_FALSE}));
    EXPECT_EQ(harness_->InputBuffersInUse(), 0) << "the flushed sample is still held";
    ASSERT_EQ(harness_->EndFlush(), S_OK);
    DrainToEndOfStream();
    EXPECT_TRUE(harness_->Samples().empty());
  }
}

}  // namespace
