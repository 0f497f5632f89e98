// A thousand run/stop cycles with samples in flight: some still on their way through the
// filter, some queued for the output queue's worker, some blocked in the sink.
#include <cstdio>

#include "tests/stress/stress_graph.h"

namespace {

using RunStopStressTest = StressTest;

constexpr int kCycles = 1000;

TEST_F(RunStopStressTest, AThousandCyclesWithSamplesInFlightLeaveNothingHeld) {
  struct Case {
    const char* name;
    HRESULT hrSinkCanBlock;  // S_OK: the output queue has a worker thread
  } cases[] = {{"queued delivery", S_OK}, {"direct delivery", S_FALSE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    harness_->SetSinkCanBlock(c.hrSinkCanBlock);
    Start();
    int64_t nFrame = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
      // Both roads: conversion to 29.97 and pass-through at 25 with gap filling, decided
      // afresh after the new segment of every other cycle.
      ASSERT_EQ(settings_->SetOutputFramerate(cycle % 4 < 2 ? 29.97f : 25.0f), S_OK);
      ASSERT_EQ(fill_->SetFillFrame(cycle % 4 == 3 ? ZMFILL_Gaps : 0, -1), S_OK);
      if (cycle % 2 == 0) harness_->PushNewSegment(0, MAX_TIME);
      if (cycle % 3 == 0) harness_->BlockSink();
      PushFrames(nFrame, 3);
      nFrame += 3;
      ASSERT_EQ(harness_->Stop(), S_OK) << "cycle " << cycle;
      harness_->UnblockSink();
      ASSERT_LE(harness_->OutputBuffersInUse(), 0) << "cycle " << cycle;
      ASSERT_LE(harness_->InputBuffersInUse(), 1) << "only the previous sample may stay";
      ASSERT_EQ(harness_->Run(), S_OK) << "cycle " << cycle;
    }
    size_t nReceived = 0;
    for (HRESULT hr : harness_->PushResults()) nReceived += hr == S_OK;
    std::printf("%s: %zu of %lld samples taken while running, %zu delivered\n", c.name, nReceived,
                static_cast<long long>(nFrame), harness_->Samples().size());
  }
}

}  // namespace
