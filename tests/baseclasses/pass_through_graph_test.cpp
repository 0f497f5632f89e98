// The graph harness around a trivial pass-through filter: samples, segments, end of
// stream, flushes, refusals and the input pin's base check, end to end.
#include <gtest/gtest.h>

#include "tests/support/pass_through_filter.h"
#include "tests/support/graph_harness.h"

namespace {

// 40 ms in the 100 ns units of REFERENCE_TIME.
constexpr REFERENCE_TIME kFrame = 400000;

// Puts a pass-through filter into the harness for each test and checks at the end that no base
// class object is left over.
class PassThroughGraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_lObjectsBefore = CBaseObject::ObjectsActive();
    m_pFilter = new CPassThroughFilter();
    // The fixture's own reference keeps the filter alive until after the harness is gone.
    m_pFilter->NonDelegatingAddRef();
    m_pHarness.reset(new GraphHarness(m_pFilter));
  }
  void TearDown() override {
    // The harness must go before the last filter reference, and both before the object count is
    // compared.
    m_pHarness.reset();
    m_pFilter->NonDelegatingRelease();
    EXPECT_EQ(m_lObjectsBefore, CBaseObject::ObjectsActive());
  }
  // Connects with 16 by 4 YUY2 at 16 bits, 128 bytes a frame, and starts the graph. A failed
  // connection is returned without running.
  HRESULT ConnectAndRun() {
    const HRESULT hr = m_pHarness->Connect(HarnessVideoType(MEDIASUBTYPE_YUY2, 16, 4, 16, kFrame));
    return FAILED(hr) ? hr : m_pHarness->Run();
  }

  LONG m_lObjectsBefore = 0;
  CPassThroughFilter* m_pFilter = nullptr;
  std::unique_ptr<GraphHarness> m_pHarness;
};

TEST_F(PassThroughGraphTest, SamplesSegmentsAndEndOfStreamArriveInOrder) {
  ASSERT_EQ(S_OK, ConnectAndRun());
  GraphHarness& h = *m_pHarness;

  HarnessInput untimed = HarnessInput::Untimed();
  HarnessInput startOnly = HarnessInput::Timed(2 * kFrame, 0);
  // Leaves only the start time valid. The sink then reads a stop of start plus one: 800000 gives
  // 800001, as the third expected row says.
  startOnly.bStopSet = false;
  HarnessInput flagged = HarnessInput::Timed(3 * kFrame, 4 * kFrame);
  flagged.bSyncPoint = false;
  flagged.bPreroll = true;
  flagged.bDiscontinuity = true;
  HarnessInput typed = HarnessInput::Timed(4 * kFrame, 5 * kFrame);
  typed.bTypeAttached = true;
  // Twice the connected width, so the attached type can be told from the connection's. The data
  // stay 16 * 4 * 2 bytes for this sample too.
  typed.mtAttached = HarnessVideoType(MEDIASUBTYPE_YUY2, 32, 4, 16, kFrame);

  h.PushNewSegment(100, 9000000, 1.0);
  h.PushSamples({HarnessInput::Timed(0, kFrame), untimed, startOnly, flagged, typed});
  h.PushEndOfStream();
  ASSERT_TRUE(h.WaitStreamingIdle());
  // One result per pushed item: the segment, five samples and the end of stream.
  EXPECT_EQ(std::vector<HRESULT>(7, S_OK), h.PushResults());

  const std::vector<HarnessEvent> events = h.Events();
  ASSERT_EQ(7u, events.size());
  EXPECT_EQ(HarnessEvent::kNewSegment, events[0].eKind);
  EXPECT_EQ(100, events[0].tSegmentStart);
  EXPECT_EQ(9000000, events[0].tSegmentStop);
  EXPECT_EQ(1.0, events[0].dRate);
  EXPECT_EQ(HarnessEvent::kEndOfStream, events[6].eKind);

  struct Expected {
    bool bTimeSet, bStopSet;
    REFERENCE_TIME tStart, tStop;
    bool bSyncPoint, bPreroll, bDiscontinuity, bTypeAttached;
  };
  const Expected expected[] = {
      {true, true, 0, kFrame, true, false, false, false},
      {false, false, 0, 0, true, false, false, false},
      {true, false, 2 * kFrame, 2 * kFrame + 1, true, false, false, false},
      {true, true, 3 * kFrame, 4 * kFrame, false, true, true, false},
      {true, true, 4 * kFrame, 5 * kFrame, true, false, false, true},
  };
  for (int i = 0; i < 5; i++) {
    SCOPED_TRACE(i);
    // Entry 0 is the segment, so sample i is event i + 1.
    const HarnessEvent& e = events[static_cast<size_t>(i) + 1];
    ASSERT_EQ(HarnessEvent::kSample, e.eKind);
    EXPECT_EQ(expected[i].bTimeSet, e.bTimeSet);
    EXPECT_EQ(expected[i].bStopSet, e.bStopSet);
    EXPECT_EQ(expected[i].tStart, e.tStart);
    EXPECT_EQ(expected[i].tStop, e.tStop);
    EXPECT_EQ(expected[i].bSyncPoint, e.bSyncPoint);
    EXPECT_EQ(expected[i].bPreroll, e.bPreroll);
    EXPECT_EQ(expected[i].bDiscontinuity, e.bDiscontinuity);
    EXPECT_EQ(expected[i].bTypeAttached, e.bTypeAttached);
    EXPECT_EQ(i, e.nInputIndex);
    EXPECT_EQ(i, e.nSecondLineIndex);
    EXPECT_EQ(16u * 4 * 2, e.data.size());
  }
  EXPECT_TRUE(events[5].mtAttached == typed.mtAttached);
  // Each input buffer must be back with its allocator once streaming is idle.
  EXPECT_EQ(0, h.InputBuffersInUse());
}

TEST_F(PassThroughGraphTest, GivenContentsAndIndexReachTheSink) {
  ASSERT_EQ(S_OK, ConnectAndRun());
  HarnessInput input = HarnessInput::Timed(0, kFrame);
  // Six bytes replace the generated frame. The sink must see just these six, and as they carry no
  // index, nInputIndex reads -1.
  input.contents = {1, 2, 3, 4, 5, 6};
  HarnessInput indexed = HarnessInput::Timed(kFrame, 2 * kFrame);
  // Overrides the running number, which would be 1 for the second sample.
  indexed.nInputIndex = 41;
  m_pHarness->PushSamples({input, indexed});
  ASSERT_TRUE(m_pHarness->WaitForEvent(HarnessEvent::kSample, 2));
  const std::vector<HarnessEvent> samples = m_pHarness->Samples();
  EXPECT_EQ(input.contents, samples[0].data);
  EXPECT_EQ(-1, samples[0].nInputIndex);
  EXPECT_EQ(41, samples[1].nInputIndex);
}

TEST_F(PassThroughGraphTest, FlushFromASecondThreadReleasesABlockedSink) {
  ASSERT_EQ(S_OK, ConnectAndRun());
  GraphHarness& h = *m_pHarness;
  h.BlockSink();
  h.PushSample(HarnessInput::Timed(0, kFrame));
  // Without this wait the flush could begin before the sample has reached the sink, and nothing
  // would be blocked.
  ASSERT_TRUE(h.WaitSinkBlocked());
  EXPECT_EQ(S_OK, h.BeginFlush());
  // The blocked push has to return while the flush is still on; that is what gives it S_FALSE
  // rather than S_OK.
  ASSERT_TRUE(h.WaitStreamingIdle());
  EXPECT_EQ(S_OK, h.EndFlush());
  // Needed before the next push, which is meant to pass through the sink.
  h.UnblockSink();

  h.PushSample(HarnessInput::Timed(kFrame, 2 * kFrame));
  ASSERT_TRUE(h.WaitStreamingIdle());
  EXPECT_EQ((std::vector<HRESULT>{S_FALSE, S_OK}), h.PushResults());
  const std::vector<HarnessEvent> events = h.Events();
  // The sample caught by the flush leaves no event, but it has used up index 0, so the one after
  // the flush carries 1.
  ASSERT_EQ(3u, events.size());
  EXPECT_EQ(HarnessEvent::kBeginFlush, events[0].eKind);
  EXPECT_EQ(HarnessEvent::kEndFlush, events[1].eKind);
  EXPECT_EQ(1, events[2].nInputIndex);
  EXPECT_EQ(0, h.InputBuffersInUse());
}

// Stopping must free the streaming thread from the blocked sink. The push ends with S_FALSE, as in
// a flush, and its buffer comes back.
TEST_F(PassThroughGraphTest, StopReleasesABlockedSink) {
  ASSERT_EQ(S_OK, ConnectAndRun());
  m_pHarness->BlockSink();
  m_pHarness->PushSample(HarnessInput::Timed(0, kFrame));
  ASSERT_TRUE(m_pHarness->WaitSinkBlocked());
  EXPECT_EQ(S_OK, m_pHarness->Stop());
  EXPECT_EQ(std::vector<HRESULT>{S_FALSE}, m_pHarness->PushResults());
  EXPECT_EQ(0, m_pHarness->InputBuffersInUse());
}

TEST_F(PassThroughGraphTest, SinkRefusalIsTheFiltersResult) {
  ASSERT_EQ(S_OK, ConnectAndRun());
  m_pHarness->RefuseSink(E_FAIL);
  m_pHarness->PushSample(HarnessInput::Timed(0, kFrame));
  // The first push must be finished before the sink is set to accept again, or it might be taken
  // as well.
  ASSERT_TRUE(m_pHarness->WaitStreamingIdle());
  m_pHarness->RefuseSink(S_OK);
  m_pHarness->PushSample(HarnessInput::Timed(kFrame, 2 * kFrame));
  ASSERT_TRUE(m_pHarness->WaitStreamingIdle());
  // The sink's error returns unchanged to the sender and does not stick: the next sample passes
  // without a flush.
  EXPECT_EQ((std::vector<HRESULT>{E_FAIL, S_OK}), m_pHarness->PushResults());
  EXPECT_EQ(1u, m_pHarness->Samples().size());
}

TEST_F(PassThroughGraphTest, StoppedFilterRefusesSamples) {
  ASSERT_EQ(S_OK, m_pHarness->Connect(HarnessVideoType(MEDIASUBTYPE_YUY2, 16, 4, 16, kFrame)));
  // The source's allocator is committed by hand: the filter itself stays stopped.
  ASSERT_EQ(S_OK, m_pHarness->InputAllocator()->Commit());
  // With the allocator committed the source can get a buffer, so the refusal comes from the
  // filter's input pin and not from the allocator.
  m_pHarness->PushSample(HarnessInput::Timed(0, kFrame));
  ASSERT_TRUE(m_pHarness->WaitStreamingIdle());
  EXPECT_EQ(std::vector<HRESULT>{VFW_E_WRONG_STATE}, m_pHarness->PushResults());
  // Undoes the commit by hand, as the graph was not run.
  EXPECT_EQ(S_OK, m_pHarness->InputAllocator()->Decommit());
}

// A sample whose attached type the input pin refuses ends the stream with a run-time
// error that later samples get until a flush ends.
TEST_F(PassThroughGraphTest, RefusedTypeChangeRaisesARuntimeErrorUntilEndFlush) {
  ASSERT_EQ(S_OK, ConnectAndRun());
  GraphHarness& h = *m_pHarness;
  HarnessInput audio = HarnessInput::Timed(0, kFrame);
  audio.bTypeAttached = true;
  // Only the major type is set; being audio is enough for the video connection to refuse it.
  audio.mtAttached.SetType(&MEDIATYPE_Audio);
  // The second sample is acceptable in itself and shows that the error state lasts beyond the
  // sample that caused it.
  h.PushSamples({audio, HarnessInput::Timed(kFrame, 2 * kFrame)});
  ASSERT_TRUE(h.WaitStreamingIdle());
  EXPECT_EQ(S_OK, h.BeginFlush());
  EXPECT_EQ(S_OK, h.EndFlush());
  h.PushSample(HarnessInput::Timed(2 * kFrame, 3 * kFrame));
  ASSERT_TRUE(h.WaitStreamingIdle());
  // Three pushes, three results: the refused type, the error state it left behind, and success
  // after the flush.
  EXPECT_EQ((std::vector<HRESULT>{VFW_E_INVALIDMEDIATYPE, VFW_E_RUNTIME_ERROR, S_OK}),
            h.PushResults());

  const std::vector<HarnessEvent> events = h.Events();
  // The first sample alone causes the end of stream and the abort event; the second adds nothing.
  // The event's parameter is VFW_E_TYPE_NOT_ACCEPTED, not the code returned to the sender.
  ASSERT_EQ(5u, events.size());
  EXPECT_EQ(HarnessEvent::kEndOfStream, events[0].eKind);
  EXPECT_EQ(HarnessEvent::kGraphEvent, events[1].eKind);
  EXPECT_EQ(EC_ERRORABORT, events[1].lEventCode);
  EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, static_cast<HRESULT>(events[1].lParam1));
  EXPECT_EQ(HarnessEvent::kBeginFlush, events[2].eKind);
  EXPECT_EQ(HarnessEvent::kEndFlush, events[3].eKind);
  // The refused samples took indexes 0 and 1.
  EXPECT_EQ(2, events[4].nInputIndex);
}

}  // namespace
