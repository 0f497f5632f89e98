// The pass-through road through the real filter: re-timing onto the output grid, gap filling
// and dropping, samples without times, and the refusal of a rate with no frame duration.
#include "tests/streaming/streaming_fixture.h"

namespace {

using PassThroughTest = StreamingTest;

struct RetimeCase {
  REFERENCE_TIME tSegmentStart;
  REFERENCE_TIME tInputStart;
  REFERENCE_TIME tExpectedStart;
};

// 25 to 25: each input sample is delivered itself, moved to the nearest slot of a grid
// anchored at time 0 of the upstream time line.
TEST_F(PassThroughTest, RetimesEachSampleOntoTheGrid) {
  const RetimeCase cases[] = {
      {0, 1190000, 1200000},  // nearest slot
      {0, 1000000, 1200000},  // exactly two and a half frames: the later slot
      {0, 990000, 800000},
      {100000, 0, -100000},  // the grid stays anchored at upstream time 0
      {100000, 1150000, 1100000},
  };
  ASSERT_EQ(settings_->SetOutputFramerate(25.0f), S_OK);
  Start(kFrame25);
  std::vector<OutputSlot> expected;
  int n = 0;
  for (const RetimeCase& c : cases) {
    harness_->PushNewSegment(c.tSegmentStart, MAX_TIME);
    harness_->PushSample(HarnessInput::Timed(c.tInputStart, c.tInputStart + kFrame25));
    expected.push_back(FrameSlot(c.tExpectedStart, kFrame25, n++));
  }
  Drain(expected.size());
  EXPECT_EQ(Slots(), expected);
  for (HRESULT hr : harness_->PushResults()) EXPECT_EQ(hr, S_OK);
}

TEST_F(PassThroughTest, PassesTheSampleItselfWithItsProperties) {
  ASSERT_EQ(settings_->SetOutputFramerate(25.0f), S_OK);
  Start(kFrame25);
  HarnessInput input = HarnessInput::Timed(0, kFrame25);
  input.bSyncPoint = false;
  input.bPreroll = true;
  input.bDiscontinuity = true;
  harness_->PushSample(input);
  Drain(1);
  const HarnessEvent out = harness_->Samples().at(0);
  EXPECT_FALSE(out.bSyncPoint);
  EXPECT_TRUE(out.bPreroll);
  EXPECT_TRUE(out.bDiscontinuity);
  EXPECT_EQ(out.nInputIndex, 0);
}

// Rates within 0.1 of each other take the pass-through road; the input type's rate, or the
// forced input rate when one is set, decides.
TEST_F(PassThroughTest, RoadIsDecidedByTheRatesOnce) {
  struct Case {
    float fOutput;
    REFERENCE_TIME rtInputFrame;
    float fForcedInput;  // 0: none
    bool bPassThrough;
  };
  const Case cases[] = {
      {30.0f, kFrame2997, 0.0f, true},  // 29.97 and 30 differ by 0.03
      {60.0f, kFrame5994, 0.0f, true}, {30.0f, kFrame25, 0.0f, false},
      {30.0f, kFrame25, 30.0f, true},  // the forced rate replaces the format's
      {15.0f, 0, 0.0f, false},         // no input rate known
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fOutput);
    SCOPED_TRACE(c.rtInputFrame);
    Renew();
    ASSERT_EQ(settings_->SetOutputFramerate(c.fOutput), S_OK);
    if (c.fForcedInput > 0.0f) {
      ASSERT_EQ(settings_->SetInputFramerate(c.fForcedInput), S_OK);
    }
    Start(c.rtInputFrame);
    // One sample: the pass-through road delivers it at once, the conversion road keeps it.
    harness_->PushSample(HarnessInput::Timed(0, 400000));
    Drain(c.bPassThrough ? 1 : 0);
    EXPECT_EQ(harness_->Samples().size(), c.bPassThrough ? 1u : 0u);
  }
}

TEST_F(PassThroughTest, DecisionStandsUntilTheNextSegment) {
  ASSERT_EQ(settings_->SetOutputFramerate(25.0f), S_OK);
  Start(kFrame25);
  harness_->PushSample(Frame(0, kFrame25));
  Drain(1);
  // A new output rate does not switch roads in mid-stream; the slots follow the new rate.
  ASSERT_EQ(settings_->SetOutputFramerate(50.0f), S_OK);
  harness_->PushSample(Frame(1, kFrame25));
  Drain(2);
  EXPECT_EQ(Slots().back(), FrameSlot(kFrame25, kFrame50, 1));
  // After a new segment the conversion road takes the next samples: the one sample is kept,
  // and at the end of the stream it fills the two slots at 50 that it covers.
  harness_->PushNewSegment(0, MAX_TIME);
  harness_->PushSample(Frame(0, kFrame25));
  DrainToEndOfStream();
  const std::vector<OutputSlot> slots = Slots();
  ASSERT_EQ(slots.size(), 4u);
  EXPECT_EQ(slots[2], FrameSlot(0, kFrame50, 2));
  EXPECT_EQ(slots[3], FrameSlot(kFrame50, kFrame50, 2));
}

struct GapCase {
  const char* name;
  int nFillFlags;
  int nCombineMode;
  std::vector<OutputSlot> expected;
};

// 29.97, segment start 0, samples at 1001001 (slot 3), 2002002 (slot 6), 2102002 (slot 6 again).
TEST_F(PassThroughTest, GapFillingRepeatsIntoEmptySlotsAndDropsDoubles) {
  const REFERENCE_TIME d = kFrame2997;
  const GapCase cases[] = {
      {"gap filling",
       ZMFILL_Gaps,
       ZMCOMBINE_Progressive,
       {FrameSlot(0, d, 0), FrameSlot(333667, d, 0), FrameSlot(667334, d, 0),
        FrameSlot(1001001, d, 0), FrameSlot(1334668, d, 0), FrameSlot(1668335, d, 0),
        FrameSlot(2002002, d, 1)}},
      {"no gap filling",
       0,
       ZMCOMBINE_Progressive,
       {FrameSlot(1001001, d, 0), FrameSlot(2002002, d, 1), FrameSlot(2002002, d, 2)}},
      {"gap filling in field mode",
       ZMFILL_Gaps,
       ZMCOMBINE_Field,
       {FrameSlot(1001001, d, 0), FrameSlot(2002002, d, 1), FrameSlot(2002002, d, 2)}},
  };
  for (const GapCase& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    ASSERT_EQ(settings_->SetOutputFramerate(29.97f), S_OK);
    ASSERT_EQ(settings_->SetCombineMode(c.nCombineMode, 0), S_OK);
    ASSERT_EQ(fill_->SetFillFrame(c.nFillFlags, -1), S_OK);
    TestMediaType type = Rgb32Type(kFrame2997);
    Connect(Rgb32Type(kFrame2997));
    ASSERT_EQ(harness_->Run(), S_OK);
    harness_->PushNewSegment(0, MAX_TIME);
    HarnessInput first = HarnessInput::Timed(1001001, 1334668);
    first.bDiscontinuity = true;
    first.bTypeAttached = true;
    first.mtAttached = *type.get();
    harness_->PushSamples(
        {first, HarnessInput::Timed(2002002, 2335669), HarnessInput::Timed(2102002, 2435669)});
    Drain(c.expected.size());
    EXPECT_EQ(Slots(), c.expected);
    for (HRESULT hr : harness_->PushResults()) EXPECT_EQ(hr, S_OK);

    // The type and the discontinuity travel on the first frame of the stream only.
    const std::vector<HarnessEvent> out = harness_->Samples();
    for (size_t i = 0; i < out.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(out[i].bTypeAttached, i == 0);
      EXPECT_EQ(out[i].bDiscontinuity, i == 0);
      EXPECT_TRUE(out[i].bSyncPoint);
    }
  }
}

TEST_F(PassThroughTest, FirstSampleInSlotZeroHasNoRepeats) {
  ASSERT_EQ(settings_->SetOutputFramerate(25.0f), S_OK);
  ASSERT_EQ(fill_->SetFillFrame(ZMFILL_Gaps, -1), S_OK);
  Start(kFrame25);
  harness_->PushSamples({HarnessInput::Timed(150000, 550000), Frame(1, kFrame25)});
  Drain(2);
  EXPECT_EQ(Slots(),
            (std::vector<OutputSlot>{FrameSlot(0, kFrame25, 0), FrameSlot(kFrame25, kFrame25, 1)}));
}

// A segment start that puts the first slot before stream time 0: "nothing delivered yet" is
// its own state, not a negative last output time, so the first slot is not filled again.
// The gap at slot 2 is filled with a copy of frame 1; only the stream's first frame carries
// the discontinuity.
TEST_F(PassThroughTest, GapFillingWithASegmentStartingBeforeTheFirstSlot) {
  for (REFERENCE_TIME tSegmentStart : {REFERENCE_TIME{100000}, REFERENCE_TIME{10500000}}) {
    SCOPED_TRACE(tSegmentStart);
    Renew();
    ASSERT_EQ(settings_->SetOutputFramerate(25.0f), S_OK);
    ASSERT_EQ(fill_->SetFillFrame(ZMFILL_Gaps, -1), S_OK);
    Start(kFrame25);
    harness_->PushNewSegment(tSegmentStart, MAX_TIME);
    HarnessInput first = Frame(0, kFrame25);
    first.bDiscontinuity = true;
    harness_->PushSamples({first, Frame(1, kFrame25), Frame(3, kFrame25)});
    Drain(4);
    EXPECT_EQ(Slots(), (std::vector<OutputSlot>{
                           FrameSlot(-100000, kFrame25, 0), FrameSlot(300000, kFrame25, 1),
                           FrameSlot(700000, kFrame25, 1), FrameSlot(1100000, kFrame25, 2)}));
    const std::vector<HarnessEvent> out = harness_->Samples();
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i].bDiscontinuity, i == 0) << i;
  }
}

// Gap filling is bounded: a jump in the times of more than a minute is filled for a minute,
// the sample then goes out in its own slot as a discontinuity; a shorter gap is filled slot by
// slot; a first frame far from 0 is no gap.
TEST_F(PassThroughTest, GapFillingIsBounded) {
  struct Case {
    const char* name;
    REFERENCE_TIME tJump;  // start of the sample after frame 1
    size_t nRepeats;
    bool bDiscontinuity;
  };
  const Case cases[] = {
      {"two seconds", 2 * kFrame25 + 20000000, 50, false},
      {"ten hours", 2 * kFrame25 + int64_t{360000} * 1000000, 1500, true},
      {"first frame ten hours in", 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    ASSERT_EQ(settings_->SetOutputFramerate(25.0f), S_OK);
    ASSERT_EQ(fill_->SetFillFrame(ZMFILL_Gaps, -1), S_OK);
    Start(kFrame25);
    harness_->PushNewSegment(0, MAX_TIME);
    std::vector<HarnessInput> inputs;
    if (c.tJump != 0) inputs = {Frame(0, kFrame25), Frame(1, kFrame25)};
    const REFERENCE_TIME tLast = c.tJump != 0 ? c.tJump : int64_t{360000} * 1000000;
    inputs.push_back(HarnessInput::Timed(tLast, tLast + kFrame25));
    harness_->PushSamples(inputs);
    const size_t nExpected = inputs.size() + c.nRepeats;
    Drain(nExpected);
    DrainToEndOfStream();
    const std::vector<HarnessEvent> out = harness_->Samples();
    ASSERT_EQ(out.size(), nExpected);
    EXPECT_EQ(out.back().tStart, tLast);
    EXPECT_EQ(out.back().bDiscontinuity, c.bDiscontinuity);
  }
}

// A sample without times takes the slot after the last pass-through frame (stream time 0
// before the first), so it neither breaks the grid nor counts as a double.
TEST_F(PassThroughTest, SampleWithoutTimesTakesTheNextSlot) {
  for (int nFillFlags : {0, int{ZMFILL_Gaps}}) {
    SCOPED_TRACE(nFillFlags);
    Renew();
    ASSERT_EQ(settings_->SetOutputFramerate(25.0f), S_OK);
    ASSERT_EQ(fill_->SetFillFrame(nFillFlags, -1), S_OK);
    Start(kFrame25);
    HarnessInput startOnly = HarnessInput::Timed(1200000, 0);
    startOnly.bStopSet = false;
    harness_->PushSamples({HarnessInput::Untimed(), HarnessInput::Timed(400000, 800000),
                           HarnessInput::Untimed(), startOnly});
    Drain(4);
    EXPECT_EQ(Slots(),
              (std::vector<OutputSlot>{FrameSlot(0, kFrame25, 0), FrameSlot(400000, kFrame25, 1),
                                       FrameSlot(800000, kFrame25, 2),
                                       // a start without a stop is re-timed as any other
                                       FrameSlot(1200000, kFrame25, 3)}));
  }
}

// Without a NewSegment the grid is anchored as for a segment starting at 0.
TEST_F(PassThroughTest, GridBeforeTheFirstSegmentStartsAtZero) {
  ASSERT_EQ(settings_->SetOutputFramerate(25.0f), S_OK);
  Start(kFrame25);
  harness_->PushSample(HarnessInput::Timed(1190000, 1590000));
  Drain(1);
  EXPECT_EQ(Slots(), (std::vector<OutputSlot>{FrameSlot(1200000, kFrame25, 0)}));
}

}  // namespace
