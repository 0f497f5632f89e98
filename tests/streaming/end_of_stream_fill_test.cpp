// The end-of-stream fill of the pass-through road through the real filter: repeats of the
// last frame up to the fill time or the segment's stop, on the slots of the grid, and the
// bounds of an open-ended or far end.
#include "tests/streaming/streaming_fixture.h"

namespace {

struct EndFillCase {
  const char* name;
  float fRate;
  REFERENCE_TIME d;
  REFERENCE_TIME tHeldStart;    // start of the last sample (already on the grid)
  REFERENCE_TIME tSegmentStop;  // MAX_TIME: open-ended
  REFERENCE_TIME tFillTime;     // -1: the segment's stop
  std::vector<REFERENCE_TIME> repeats;
};

void PrintTo(const EndFillCase& c, std::ostream* os) { *os << c.name; }

class EndOfStreamFillTest : public StreamingTest,
                            public ::testing::WithParamInterface<EndFillCase> {};

// Segment start 0; the last sample, frame 0 of the stream, is followed by its repeats.
TEST_P(EndOfStreamFillTest, RepeatsTheLastFrameUpToTheEnd) {
  const EndFillCase& c = GetParam();
  ASSERT_EQ(settings_->SetOutputFramerate(c.fRate), S_OK);
  ASSERT_EQ(fill_->SetFillFrame(ZMFILL_EndOfStream, c.tFillTime), S_OK);
  Start(c.d);
  harness_->PushNewSegment(0, c.tSegmentStop);
  harness_->PushSample(HarnessInput::Timed(c.tHeldStart, c.tHeldStart + c.d));
  DrainToEndOfStream();

  std::vector<OutputSlot> expected{FrameSlot(c.tHeldStart, c.d, 0)};
  for (REFERENCE_TIME t : c.repeats) expected.push_back(FrameSlot(t, c.d, 0));
  EXPECT_EQ(Slots(), expected);
  // The end of stream follows the repeats; repeats are sync points and no discontinuity.
  EXPECT_EQ(harness_->Events().back().eKind, HarnessEvent::kEndOfStream);
  const std::vector<HarnessEvent> out = harness_->Samples();
  for (size_t i = 1; i < out.size(); ++i) {
    EXPECT_TRUE(out[i].bSyncPoint);
    EXPECT_FALSE(out[i].bDiscontinuity);
    EXPECT_FALSE(out[i].bPreroll);
  }
}

const EndFillCase kEndFillCases[] = {
    {"StopAt2000000", 25.0f, kFrame25, 1200000, 2000000, -1, {1600000}},
    {"StopAt2300000", 25.0f, kFrame25, 1200000, 2300000, -1, {1600000, 2000000}},
    {"FillTimeBeyondTheStop", 25.0f, kFrame25, 1200000, 2000000, 2300000, {1600000, 2000000}},
    {"FillTimeBeforeTheStop", 25.0f, kFrame25, 1200000, 2300000, 2000000, {1600000}},
    // The next slot plus half a frame: no repeat.
    {"FillTimeAtTheNextSlot", 25.0f, kFrame25, 1200000, 2300000, 1800000, {}},
    // Slot 999: the repeats take the next slots of the integer grid.
    {"Slot999At25", 25.0f, kFrame25, 999 * kFrame25, MAX_TIME, 400600001, {400000000, 400400000}},
    {"Slot999At2997",
     29.97f,
     kFrame2997,
     999 * kFrame2997,
     MAX_TIME,
     334167509,
     {333667000, 334000667}},
    {"Slot999At5994",
     59.94f,
     kFrame5994,
     999 * kFrame5994,
     MAX_TIME,
     167250587,
     {166833000, 166999833, 167166666}},
    // No fill time and a segment without an end: nothing to fill up to.
    {"OpenEndedSegment", 25.0f, kFrame25, 1200000, MAX_TIME, -1, {}},
    // Held frame at slot 216,000 (one hour at 60 fps) and 432,000: the first repeat starts at
    // the next slot.
    {"Slot216000At60",
     60.0f,
     166666,
     216000 * int64_t{166666},
     216002 * int64_t{166666},
     -1,
     {216001 * int64_t{166666}}},
    {"Slot432000At60",
     60.0f,
     166666,
     432000 * int64_t{166666},
     432002 * int64_t{166666},
     -1,
     {432001 * int64_t{166666}}},
    {"Slot216000At24",
     24.0f,
     416666,
     216000 * int64_t{416666},
     216002 * int64_t{416666},
     -1,
     {216001 * int64_t{416666}}},
    {"Slot432000At15",
     15.0f,
     666666,
     432000 * int64_t{666666},
     432002 * int64_t{666666},
     -1,
     {432001 * int64_t{666666}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, EndOfStreamFillTest, ::testing::ValuesIn(kEndFillCases),
                         [](const ::testing::TestParamInfo<EndFillCase>& info) {
                           return std::string(info.param.name);
                         });

using EndOfStreamFillRulesTest = StreamingTest;

// Nothing from before a flush or a new segment is repeated after it: an end of stream with
// no sample since then ends the stream without repeats (the old frame would have been given
// times of the new segment).
TEST_F(EndOfStreamFillRulesTest, NoRepeatOfAFrameFromBeforeAFlushOrANewSegment) {
  struct Case {
    const char* name;
    bool bFlush;
    bool bNewSegment;
  };
  const Case cases[] = {{"flush, then a new segment", true, true},
                        {"new segment", false, true},
                        {"flush", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    ASSERT_EQ(settings_->SetOutputFramerate(25.0f), S_OK);
    ASSERT_EQ(fill_->SetFillFrame(ZMFILL_EndOfStream, -1), S_OK);
    Start(kFrame25);
    harness_->PushNewSegment(0, 80000000);
    PushFrames(3, kFrame25);
    Drain(3);
    if (c.bFlush) {
      ASSERT_EQ(harness_->BeginFlush(), S_OK);
      ASSERT_EQ(harness_->EndFlush(), S_OK);
    }
    if (c.bNewSegment) harness_->PushNewSegment(50000000, 80000000);
    DrainToEndOfStream();
    EXPECT_EQ(harness_->Samples().size(), 3u);
    EXPECT_EQ(harness_->InputBuffersInUse(), 0);
  }
}

// A segment start that is not 0: the repeats lie on the grid anchored at upstream time 0,
// given in stream time, up to the segment's stop.
TEST_F(EndOfStreamFillRulesTest, RepeatsWithASegmentStart) {
  ASSERT_EQ(settings_->SetOutputFramerate(25.0f), S_OK);
  ASSERT_EQ(fill_->SetFillFrame(ZMFILL_EndOfStream, -1), S_OK);
  Start(kFrame25);
  harness_->PushNewSegment(100000, 2100000);
  harness_->PushSample(Frame(0, kFrame25));
  DrainToEndOfStream();
  EXPECT_EQ(Slots(), (std::vector<OutputSlot>{
                         FrameSlot(-100000, kFrame25, 0), FrameSlot(300000, kFrame25, 0),
                         FrameSlot(700000, kFrame25, 0), FrameSlot(1100000, kFrame25, 0),
                         FrameSlot(1500000, kFrame25, 0)}));
}

// Before any NewSegment the segment is open-ended: only a fill time gives repeats.
TEST_F(EndOfStreamFillRulesTest, WithoutASegmentOnlyAFillTimeEndsTheFill) {
  for (REFERENCE_TIME tFillTime : {REFERENCE_TIME{-1}, REFERENCE_TIME{2000000}}) {
    SCOPED_TRACE(tFillTime);
    Renew();
    ASSERT_EQ(settings_->SetOutputFramerate(25.0f), S_OK);
    ASSERT_EQ(fill_->SetFillFrame(ZMFILL_EndOfStream, tFillTime), S_OK);
    Start(kFrame25);
    harness_->PushSample(HarnessInput::Timed(1200000, 1600000));
    DrainToEndOfStream();
    EXPECT_EQ(harness_->Samples().size(), tFillTime == -1 ? 1u : 2u);
  }
}

// The fill belongs to the pass-through road in the progressive mode only.
TEST_F(EndOfStreamFillRulesTest, NoRepeatsOnTheConversionRoadOrInFieldMode) {
  struct Case {
    float fRate;
    ZMCombineMode nMode;
  };
  for (const Case& c : {Case{50.0f, ZMCOMBINE_Progressive}, Case{25.0f, ZMCOMBINE_Field}}) {
    SCOPED_TRACE(c.nMode);
    Renew();
    ASSERT_EQ(settings_->SetOutputFramerate(c.fRate), S_OK);
    ASSERT_EQ(settings_->SetCombineMode(c.nMode, 0), S_OK);
    ASSERT_EQ(fill_->SetFillFrame(ZMFILL_EndOfStream, 4000000), S_OK);
    Start(kFrame25);
    PushFrames(3, kFrame25);
    DrainToEndOfStream();
    for (const OutputSlot& s : Slots()) EXPECT_LT(s.tStart, 3 * kFrame25);
  }
}

}  // namespace
