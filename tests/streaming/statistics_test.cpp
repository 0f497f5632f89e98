// The filter's statistics through the real filter: counts of input and output frames,
// repeats and drops on both roads, and the source named for each delivered frame.
#include <tuple>

#include "tests/streaming/streaming_fixture.h"

namespace {

class StatisticsTest : public StreamingTest {
 protected:
  void SetUp() override {
    StreamingTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(filter_->NonDelegatingQueryInterface(IID_IZMFramerateStatistics,
                                                   reinterpret_cast<void**>(&statistics_)),
              S_OK);
  }
  void TearDown() override {
    if (statistics_ != nullptr) statistics_->Release();
    statistics_ = nullptr;
    StreamingTest::TearDown();
  }

  ZMFrameCounts Counts() {
    ZMFrameCounts counts{};
    EXPECT_EQ(statistics_->GetFrameCounts(&counts), S_OK);
    return counts;
  }
  // The sources of output frames 0 .. n - 1: input frame and fields.
  std::vector<std::tuple<LONGLONG, int, int>> Sources(LONGLONG n) {
    std::vector<std::tuple<LONGLONG, int, int>> sources;
    const std::vector<HarnessEvent> samples = harness_->Samples();
    for (LONGLONG k = 0; k < n; ++k) {
      ZMFrameSource s{};
      EXPECT_EQ(statistics_->GetFrameSource(k, &s), S_OK) << k;
      EXPECT_EQ(s.llOutputFrame, k);
      if (static_cast<size_t>(k) < samples.size()) {
        EXPECT_EQ(s.rtStart, samples[k].tStart) << k;
        EXPECT_EQ(s.rtStop, samples[k].tStop) << k;
      }
      sources.emplace_back(s.llInputFrame, s.nOpeningField, s.nClosingField);
    }
    return sources;
  }

  IZMFramerateStatistics* statistics_ = nullptr;
};

struct CountCase {
  const char* name;
  ZMCombineMode nMode;
  float fOutput;
  REFERENCE_TIME rtInput;
  int nFlags;                        // fill flags
  std::vector<HarnessInput> inputs;  // then end of stream
  LONGLONG in, out, repeated, dropped;
  std::vector<std::tuple<LONGLONG, int, int>> sources;
};

std::vector<HarnessInput> Frames(std::initializer_list<int> slots, REFERENCE_TIME d) {
  std::vector<HarnessInput> inputs;
  for (int n : slots) inputs.push_back(Frame(n, d));
  return inputs;
}

TEST_F(StatisticsTest, CountsAndSourcesOfEachRoad) {
  constexpr int W = ZM_SOURCE_WHOLE_FRAME;
  const CountCase cases[] = {
      // 25 to 50: every frame twice, the last one at the end of the stream.
      {"Progressive25To50",
       ZMCOMBINE_Progressive,
       50.0f,
       kFrame25,
       0,
       Frames({0, 1, 2}, kFrame25),
       3,
       6,
       3,
       0,
       {{0, W, W}, {0, W, W}, {1, W, W}, {1, W, W}, {2, W, W}, {2, W, W}}},
      // 29.97 to 23.97: frames 2 and 7 fall between slots.
      {"Progressive2997To2397",
       ZMCOMBINE_Progressive,
       23.97f,
       kFrame2997,
       0,
       Frames({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, kFrame2997),
       10,
       8,
       0,
       2,
       {{0, W, W}, {1, W, W}, {3, W, W}, {4, W, W}, {5, W, W}, {6, W, W}, {8, W, W}, {9, W, W}}},
      // 25 to 50 woven: each slot takes a new pair of fields; the second field of a pair
      // reaches into the next frame; the last frame's own fields end the stream.
      {"Field25To50",
       ZMCOMBINE_Field,
       50.0f,
       kFrame25,
       0,
       Frames({0, 1, 2}, kFrame25),
       3,
       6,
       1,
       0,
       {{0, 0, 1}, {0, 1, 2}, {1, 0, 1}, {1, 1, 2}, {2, 0, 1}, {2, 0, 1}}},
      // Pass-through with gap filling: slot 2 is filled with a repeat of frame 1; the sample
      // for the taken slot 3 is dropped.
      {"PassThroughGaps",
       ZMCOMBINE_Progressive,
       25.0f,
       kFrame25,
       ZMFILL_Gaps,
       Frames({0, 1, 3, 3}, kFrame25),
       4,
       4,
       1,
       1,
       {{0, W, W}, {1, W, W}, {1, W, W}, {2, W, W}}},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    ASSERT_EQ(settings_->SetOutputFramerate(c.fOutput), S_OK);
    ASSERT_EQ(settings_->SetCombineMode(c.nMode, 0), S_OK);
    ASSERT_EQ(fill_->SetFillFrame(c.nFlags, -1), S_OK);
    Start(c.rtInput);
    harness_->PushSamples(c.inputs);
    DrainToEndOfStream();
    const ZMFrameCounts counts = Counts();
    EXPECT_EQ(counts.llFramesIn, c.in);
    EXPECT_EQ(counts.llFramesOut, c.out);
    EXPECT_EQ(counts.llFramesRepeated, c.repeated);
    EXPECT_EQ(counts.llFramesDropped, c.dropped);
    // A weave shows two frames at once: the identity holds for whole frames.
    if (c.nMode == ZMCOMBINE_Progressive) ExpectInputIdentity(counts);
    EXPECT_EQ(Sources(c.out), c.sources);
    ZMFrameSource beyond{};
    EXPECT_EQ(statistics_->GetFrameSource(c.out, &beyond), S_FALSE);
    EXPECT_EQ(statistics_->GetFrameSource(-1, &beyond), S_FALSE);
  }
}

// The counts stay readable after a stop and start again with the next run.
TEST_F(StatisticsTest, ANewRunStartsItsCountsAfresh) {
  ASSERT_EQ(settings_->SetOutputFramerate(25.0f), S_OK);
  Start(kFrame25);
  PushFrames(3, kFrame25);
  Drain(3);
  ASSERT_EQ(harness_->Stop(), S_OK);
  EXPECT_EQ(Counts().llFramesIn, 3);
  EXPECT_EQ(Counts().llFramesOut, 3);
  ASSERT_EQ(harness_->Run(), S_OK);
  EXPECT_EQ(Counts().llFramesIn, 0);
  EXPECT_EQ(Counts().llFramesOut, 0);
  ZMFrameSource source{};
  EXPECT_EQ(statistics_->GetFrameSource(0, &source), S_FALSE);
}

// A run after a stop without a new segment goes on with the frame the stop kept: it is the
// new run's input frame 0, and the frames the new run drops are counted.
TEST_F(StatisticsTest, ARunAfterAStopNumbersTheKeptFrameFirst) {
  ASSERT_EQ(settings_->SetOutputFramerate(15.0f), S_OK);
  Start(kFrame25);
  PushFrames(20, kFrame25);
  ASSERT_TRUE(harness_->WaitStreamingIdle());
  ASSERT_EQ(harness_->Stop(), S_OK);
  harness_->ClearEvents();
  ASSERT_EQ(harness_->Run(), S_OK);
  for (int n = 20; n < 40; ++n) harness_->PushSample(Frame(n, kFrame25));
  DrainToEndOfStream();
  const ZMFrameCounts counts = Counts();
  EXPECT_EQ(counts.llFramesIn, 21);
  EXPECT_GT(counts.llFramesDropped, 0);
  ExpectInputIdentity(counts);
  ZMFrameSource first{};
  ASSERT_EQ(statistics_->GetFrameSource(0, &first), S_OK);
  EXPECT_EQ(first.llInputFrame, 0);
}

// Out counts the frames the downstream pin took: not those it refused, nor those made with
// the output unconnected. Those inputs count as dropped.
TEST_F(StatisticsTest, FramesNotTakenAreNotCountedAsOut) {
  struct Case {
    const char* name;
    float fOutput;
    bool bConnectOutput;
  } cases[] = {
      {"pass-through, refused", 25.0f, true},
      {"conversion, refused", 50.0f, true},
      {"pass-through, output unconnected", 25.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    ASSERT_EQ(settings_->SetOutputFramerate(c.fOutput), S_OK);
    harness_->SetSinkCanBlock(S_FALSE);
    TestMediaType type = Rgb32Type(kFrame25);
    if (c.bConnectOutput) {
      ASSERT_EQ(harness_->Connect(*type.get()), S_OK);
    } else {
      ASSERT_EQ(harness_->ConnectInput(*type.get()), S_OK);
    }
    ASSERT_EQ(harness_->Run(), S_OK);
    harness_->RefuseSink(S_FALSE);
    PushFrames(4, kFrame25);
    harness_->PushEndOfStream();
    ASSERT_TRUE(harness_->WaitStreamingIdle());
    const ZMFrameCounts counts = Counts();
    EXPECT_EQ(counts.llFramesIn, 4);
    EXPECT_EQ(counts.llFramesOut, 0);
    EXPECT_TRUE(harness_->Samples().empty());
    ExpectInputIdentity(counts);
  }
}

// Only the last ZM_FRAME_SOURCE_HISTORY sources are kept.
TEST_F(StatisticsTest, KeepsTheSourcesOfTheLatestFrames) {
  ASSERT_EQ(settings_->SetOutputFramerate(25.0f), S_OK);
  Start(kFrame25);
  const int n = ZM_FRAME_SOURCE_HISTORY + 10;
  PushFrames(n, kFrame25);
  Drain(n);
  ZMFrameSource source{};
  EXPECT_EQ(statistics_->GetFrameSource(9, &source), S_FALSE);
  ASSERT_EQ(statistics_->GetFrameSource(10, &source), S_OK);
  EXPECT_EQ(source.llInputFrame, 10);
  ASSERT_EQ(statistics_->GetFrameSource(n - 1, &source), S_OK);
  EXPECT_EQ(source.llInputFrame, n - 1);
  EXPECT_EQ(source.rtStart, (n - 1) * kFrame25);
  EXPECT_EQ(statistics_->GetFrameCounts(nullptr), E_POINTER);
  EXPECT_EQ(statistics_->GetFrameSource(0, nullptr), E_POINTER);
}

}  // namespace
