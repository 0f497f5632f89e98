// The conversion road through the real filter: the worked cadences of both combination
// modes, type changes, samples without times, flags, and rates that give no frame duration.
#include "tests/streaming/streaming_fixture.h"

namespace {

// A woven slot: the input frames of output lines 0 and 1.
OutputSlot FieldSlot(REFERENCE_TIME tStart, REFERENCE_TIME d, int nFirst, int nSecond) {
  return OutputSlot{tStart, tStart + d, nFirst, nSecond};
}

struct CadenceCase {
  const char* name;
  ZMCombineMode nMode;
  REFERENCE_TIME rtInput;
  float fOutput;
  int nFrames;  // input frames n × T .. (n + 1) × T pushed
  std::vector<OutputSlot> expected;
};

void PrintTo(const CadenceCase& c, std::ostream* os) { *os << c.name; }

class CadenceTest : public StreamingTest, public ::testing::WithParamInterface<CadenceCase> {};

TEST_P(CadenceTest, DeliversTheWorkedSlots) {
  const CadenceCase& c = GetParam();
  ASSERT_EQ(settings_->SetOutputFramerate(c.fOutput), S_OK);
  ASSERT_EQ(settings_->SetCombineMode(c.nMode, 0), S_OK);
  Start(c.rtInput);
  harness_->PushNewSegment(0, MAX_TIME);
  PushFrames(c.nFrames, c.rtInput);
  Drain(c.expected.size());
  EXPECT_EQ(Slots(), c.expected);
  // Dropped frames and failed field slots do not reach the upstream filter.
  for (HRESULT hr : harness_->PushResults()) EXPECT_EQ(hr, S_OK);
}

const CadenceCase kCadenceCases[] = {
    {"Progressive2997To2397",
     ZMCOMBINE_Progressive,
     kFrame2997,
     23.97f,
     10,
     {FrameSlot(0, kFrame2397, 0), FrameSlot(417188, kFrame2397, 1),
      FrameSlot(834376, kFrame2397, 3), FrameSlot(1251564, kFrame2397, 4),
      FrameSlot(1668752, kFrame2397, 5), FrameSlot(2085940, kFrame2397, 6),
      FrameSlot(2503128, kFrame2397, 8)}},
    {"Progressive2397To2997",
     ZMCOMBINE_Progressive,
     kFrame2397,
     29.97f,
     7,
     {FrameSlot(0, kFrame2997, 0), FrameSlot(333667, kFrame2997, 1),
      FrameSlot(667334, kFrame2997, 1), FrameSlot(1001001, kFrame2997, 2),
      FrameSlot(1334668, kFrame2997, 3), FrameSlot(1668335, kFrame2997, 4),
      FrameSlot(2002002, kFrame2997, 5), FrameSlot(2335669, kFrame2997, 5)}},
    {"Progressive25To50",
     ZMCOMBINE_Progressive,
     kFrame25,
     50.0f,
     4,
     {FrameSlot(0, kFrame50, 0), FrameSlot(200000, kFrame50, 0), FrameSlot(400000, kFrame50, 1),
      FrameSlot(600000, kFrame50, 1), FrameSlot(800000, kFrame50, 2),
      FrameSlot(1000000, kFrame50, 2)}},
    {"Field2997To5994",
     ZMCOMBINE_Field,
     kFrame2997,
     59.94f,
     3,
     {FieldSlot(0, kFrame5994, 0, 0), FieldSlot(166833, kFrame5994, 0, 1),
      FieldSlot(333666, kFrame5994, 1, 1), FieldSlot(500499, kFrame5994, 1, 2),
      FieldSlot(667332, kFrame5994, 2, 2)}},
    {"Field2997To2397",
     ZMCOMBINE_Field,
     kFrame2997,
     23.97f,
     8,
     {FieldSlot(0, kFrame2397, 0, 1), FieldSlot(417188, kFrame2397, 1, 2),
      FieldSlot(834376, kFrame2397, 3, 3), FieldSlot(1251564, kFrame2397, 4, 5),
      FieldSlot(1668752, kFrame2397, 5, 6), FieldSlot(2085940, kFrame2397, 6, 7)}},
    {"Field5994To2997",
     ZMCOMBINE_Field,
     kFrame5994,
     29.97f,
     5,
     {FieldSlot(0, kFrame2997, 1, 2), FieldSlot(333667, kFrame2997, 3, 4)}},
    {"Field25To50",
     ZMCOMBINE_Field,
     kFrame25,
     50.0f,
     3,
     {FieldSlot(0, kFrame50, 0, 0), FieldSlot(200000, kFrame50, 0, 1),
      FieldSlot(400000, kFrame50, 1, 1), FieldSlot(600000, kFrame50, 1, 2)}},
};

INSTANTIATE_TEST_SUITE_P(WorkedValues, CadenceTest, ::testing::ValuesIn(kCadenceCases),
                         [](const ::testing::TestParamInfo<CadenceCase>& info) {
                           return std::string(info.param.name);
                         });

using ConversionTest = StreamingTest;

// A jump in the input times: the previous frame fills every slot up to the current frame
// (progressive), or the current frame's fields fill them (field).
TEST_F(ConversionTest, JumpInTheInputTimesFillsTheSlotsBetween) {
  for (ZMCombineMode nMode : {ZMCOMBINE_Progressive, ZMCOMBINE_Field}) {
    SCOPED_TRACE(nMode);
    Renew();
    ASSERT_EQ(settings_->SetOutputFramerate(29.97f), S_OK);
    ASSERT_EQ(settings_->SetCombineMode(nMode, 0), S_OK);
    Start(kFrame25);
    harness_->PushSamples({Frame(0, kFrame25), HarnessInput::Timed(4000000, 4400000)});
    Drain(12);
    const std::vector<OutputSlot> slots = Slots();
    ASSERT_EQ(slots.size(), 12u);
    for (size_t k = 0; k < slots.size(); ++k) {
      SCOPED_TRACE(k);
      const int nSource = nMode == ZMCOMBINE_Progressive || k == 0 ? 0 : 1;
      EXPECT_EQ(slots[k],
                FrameSlot(static_cast<REFERENCE_TIME>(k) * kFrame2997, kFrame2997, nSource));
    }
  }
}

// Output frames take the previous sample's flags; a buffer is asked for as not a sync point
// when the previous sample is not one.
TEST_F(ConversionTest, OutputFramesCarryThePreviousSamplesFlags) {
  ASSERT_EQ(settings_->SetOutputFramerate(50.0f), S_OK);
  Start(kFrame25);
  HarnessInput first = Frame(0, kFrame25);
  first.bSyncPoint = false;
  first.bPreroll = true;
  first.bDiscontinuity = true;
  harness_->PushSamples({first, Frame(1, kFrame25), Frame(2, kFrame25)});
  Drain(4);
  const std::vector<HarnessEvent> out = harness_->Samples();
  for (size_t i = 0; i < out.size(); ++i) {
    SCOPED_TRACE(i);
    const bool bFromFirst = i < 2;
    EXPECT_EQ(out[i].bSyncPoint, !bFromFirst);
    EXPECT_EQ(out[i].bPreroll, bFromFirst);
    EXPECT_EQ(out[i].bDiscontinuity, bFromFirst);
  }
}

// A type change waits for the next conversion call that makes frames, and every frame of that
// call carries it.
TEST_F(ConversionTest, TypeChangeStaysPendingUntilFramesCarryIt) {
  struct Case {
    const char* name;
    REFERENCE_TIME rtInput;
    float fOutput;
    int nFrames;
    int nTypedFrame;  // the input frame that carries the type
    size_t nOutputs;
    std::vector<int> typedOutputs;  // indices of the output frames that carry it
  };
  const Case cases[] = {
      // First sample: no pair yet; call 1 makes two frames, both typed.
      {"first sample", kFrame25, 50.0f, 3, 0, 4, {0, 1}},
      // 29.97 to 23.97: the call of frame 3 drops frame 2 and makes nothing; the type goes to
      // the frame of the next call (slot 834376, from frame 3).
      {"call that drops", kFrame2997, 23.97f, 5, 3, 3, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    ASSERT_EQ(settings_->SetOutputFramerate(c.fOutput), S_OK);
    TestMediaType type = Rgb32Type(c.rtInput);
    Connect(Rgb32Type(c.rtInput));
    ASSERT_EQ(harness_->Run(), S_OK);
    for (int n = 0; n < c.nFrames; ++n) {
      HarnessInput input = Frame(n, c.rtInput);
      if (n == c.nTypedFrame) {
        input.bTypeAttached = true;
        input.mtAttached = *type.get();
      }
      harness_->PushSample(input);
    }
    Drain(c.nOutputs);
    const std::vector<HarnessEvent> out = harness_->Samples();
    ASSERT_EQ(out.size(), c.nOutputs);
    std::vector<int> typed;
    for (size_t i = 0; i < out.size(); ++i) {
      if (out[i].bTypeAttached) {
        typed.push_back(static_cast<int>(i));
        EXPECT_TRUE(out[i].mtAttached == CMediaType(*type.get()));
      }
    }
    EXPECT_EQ(typed, c.typedOutputs);
  }
}

// A sample without times reads as 0 to 0: it is not kept, so the sample after it starts a
// new pair without a conversion call.
TEST_F(ConversionTest, SampleWithoutTimesIsNotKept) {
  ASSERT_EQ(settings_->SetOutputFramerate(50.0f), S_OK);
  Start(kFrame25);
  harness_->PushSamples({HarnessInput::Untimed(), Frame(1, kFrame25), Frame(2, kFrame25)});
  // The first pair is (frame 1, frame 2); the grid still starts at 0.
  Drain(4);
  EXPECT_EQ(Slots(), (std::vector<OutputSlot>{
                         FrameSlot(0, kFrame50, 1), FrameSlot(200000, kFrame50, 1),
                         FrameSlot(400000, kFrame50, 1), FrameSlot(600000, kFrame50, 1)}));
  for (HRESULT hr : harness_->PushResults()) EXPECT_EQ(hr, S_OK);
}

// A rate above 10,000,000 gives a frame duration of 0: the routines refuse at once, in both
// modes, and each sample is still kept for a later pair, so upstream sees S_OK.
TEST_F(ConversionTest, NoFramesWithoutAFrameDuration) {
  for (ZMCombineMode nMode : {ZMCOMBINE_Progressive, ZMCOMBINE_Field}) {
    SCOPED_TRACE(nMode);
    Renew();
    filter_->m_fOutputFps = 2.0e7f;  // the setter refuses it; the routines' own guard is shown
    ASSERT_EQ(settings_->SetCombineMode(nMode, 0), S_OK);
    Start(kFrame25);
    PushFrames(4, kFrame25);
    DrainToEndOfStream();
    EXPECT_TRUE(harness_->Samples().empty());
    for (HRESULT hr : harness_->PushResults()) EXPECT_EQ(hr, S_OK);
  }
}

// P010 is woven by its planes: luma lines at the luma pitch, then the chroma lines.
TEST_F(ConversionTest, P010FieldsAreWovenByPlanes) {
  ASSERT_EQ(settings_->SetAcceptP010(TRUE), S_OK);
  ASSERT_EQ(settings_->SetOutputFramerate(59.94f), S_OK);
  ASSERT_EQ(settings_->SetCombineMode(ZMCOMBINE_Field, 0), S_OK);
  TestMediaType type(MEDIASUBTYPE_P010, FORMAT_VideoInfo,
                     TestMediaType::FullSize(FORMAT_VideoInfo));
  type.Picture(kWidth, kHeight, 24).FrameTime(kFrame2997);
  Connect(std::move(type));
  ASSERT_EQ(harness_->Run(), S_OK);
  PushFrames(2, kFrame2997);
  Drain(3);
  // Slot 166833 weaves fields 1 (frame 0) and 2 (frame 1): line 0 of each plane from frame 0,
  // line 1 from frame 1.
  const HarnessEvent woven = harness_->Samples().at(1);
  const size_t pitch = 2 * kWidth;
  const size_t chroma = pitch * kHeight;
  ASSERT_GE(woven.data.size(), chroma + 2 * pitch);
  EXPECT_EQ(ReadStamp(&woven.data[0]), 0);
  EXPECT_EQ(ReadStamp(&woven.data[pitch]), 1);
  EXPECT_EQ(ReadStamp(&woven.data[chroma]), 0);
  EXPECT_EQ(ReadStamp(&woven.data[chroma + pitch]), 1);
}

}  // namespace
