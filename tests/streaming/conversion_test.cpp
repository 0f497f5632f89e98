// The conversion road through the real filter: the golden cadences of both combination
// modes, type changes, samples without times, flags, and rates that give no frame duration.
#include <cctype>
#include <cstdlib>
#include <string>

#include "engine/frame_duration.h"
#include "tests/golden/golden_slots.h"
#include "tests/streaming/streaming_fixture.h"

namespace {

// A golden slot as the harness sees it: the input frames of output lines 0 and 1 (first
// fields on the even lines), at the output frame duration.
OutputSlot SlotOf(const GoldenSlot& g, REFERENCE_TIME d) {
  if (g.opening < 0) return FrameSlot(g.start, d, g.frame);
  return OutputSlot{g.start, g.start + d, g.frame + (g.opening >= 2 ? 1 : 0),
                    g.frame + (g.closing >= 2 ? 1 : 0)};
}

class GoldenCadenceTest : public StreamingTest, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(GoldenCadenceTest, DeliversTheGoldenSlots) {
  const GoldenCase& c = GetParam();
  std::vector<OutputSlot> expected;
  for (const GoldenSlot& g : ReadGolden(c.file)) {
    expected.push_back(SlotOf(g, FrameDuration(c.outputFps)));
  }
  ASSERT_EQ(settings_->SetOutputFramerate(c.outputFps), S_OK);
  ASSERT_EQ(settings_->SetCombineMode(c.mode, 0), S_OK);
  Start(c.t);
  harness_->PushNewSegment(0, MAX_TIME);
  PushFrames(c.frames, c.t);
  DrainToEndOfStream();
  EXPECT_EQ(Slots(), expected);
  // Dropped frames and failed field slots do not reach the upstream filter.
  for (HRESULT hr : harness_->PushResults()) EXPECT_EQ(hr, S_OK);
}

INSTANTIATE_TEST_SUITE_P(WorkedValues, GoldenCadenceTest, ::testing::ValuesIn(kGoldenCases),
                         GoldenCaseName);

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

struct LastFrameCase {
  const char* name;
  ZMCombineMode nMode;
  REFERENCE_TIME rtInput;
  float fOutput;
  int nFrames;
  size_t nOutputs;  // FFmpeg's fps filter gives the same counts
};

// At the end of the stream the last frame fills the slots it still claims (covers at least
// half of), so the output lasts as long as the input: its last stop is the stream's end on the
// output grid. In field mode the last frame's own two fields make those slots.
TEST_F(ConversionTest, EndOfStreamDeliversTheLastFramesSlots) {
  const LastFrameCase cases[] = {
      {"300 frames 29.97 to 23.976", ZMCOMBINE_Progressive, kFrame2997, 23.976f, 300, 240},
      {"300 frames 29.97 to 59.94", ZMCOMBINE_Progressive, kFrame2997, 59.94f, 300, 600},
      {"100 frames 25i to 50 woven", ZMCOMBINE_Field, kFrame25, 50.0f, 100, 200},
      {"one frame 25 to 50", ZMCOMBINE_Progressive, kFrame25, 50.0f, 1, 2},
      {"one frame 25 to 50 woven", ZMCOMBINE_Field, kFrame25, 50.0f, 1, 2},
  };
  for (const LastFrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    ASSERT_EQ(settings_->SetOutputFramerate(c.fOutput), S_OK);
    ASSERT_EQ(settings_->SetCombineMode(c.nMode, 0), S_OK);
    Start(c.rtInput);
    PushFrames(c.nFrames, c.rtInput);
    DrainToEndOfStream();
    const std::vector<OutputSlot> slots = Slots();
    ASSERT_EQ(slots.size(), c.nOutputs);
    const REFERENCE_TIME d = FrameDuration(c.fOutput);
    const REFERENCE_TIME tEnd = c.nFrames * c.rtInput;
    EXPECT_LE(std::llabs(slots.back().tStop - tEnd), d / 2) << slots.back().tStop;
    // The last output shows the last frame, whole.
    EXPECT_EQ(slots.back().nFirstLine, c.nFrames - 1);
    EXPECT_EQ(slots.back().nSecondLine, c.nFrames - 1);
    // The end of stream comes after them.
    EXPECT_EQ(harness_->Events().back().eKind, HarnessEvent::kEndOfStream);
  }
}

// A last frame whose stop lies far off (a damaged stamp) fills at most a minute of slots, and
// the end of stream follows.
TEST_F(ConversionTest, LastFrameWithAFarStopIsBounded) {
  ASSERT_EQ(settings_->SetOutputFramerate(50.0f), S_OK);
  Start(kFrame25);
  harness_->PushSample(HarnessInput::Timed(0, MAX_TIME));
  DrainToEndOfStream();
  const std::vector<OutputSlot> slots = Slots();
  ASSERT_EQ(slots.size(), 3000u);
  EXPECT_EQ(slots.back().tStop, kLastFrameLimit);
}

// A new output rate in mid-stream: the grid goes on from its next slot with the new frame
// duration; the road stays as it was decided.
TEST_F(ConversionTest, OutputRateChangedInMidStream) {
  ASSERT_EQ(settings_->SetOutputFramerate(50.0f), S_OK);
  Start(kFrame25);
  PushFrames(2, kFrame25);
  Drain(2);
  ASSERT_EQ(settings_->SetOutputFramerate(100.0f), S_OK);
  harness_->PushSample(Frame(2, kFrame25));
  Drain(6);
  const REFERENCE_TIME d = 100000;
  EXPECT_EQ(Slots(),
            (std::vector<OutputSlot>{FrameSlot(0, kFrame50, 0), FrameSlot(200000, kFrame50, 0),
                                     FrameSlot(400000, d, 1), FrameSlot(500000, d, 1),
                                     FrameSlot(600000, d, 1), FrameSlot(700000, d, 1)}));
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

// A type that arrives on a sample goes out with the frames shown from that sample on: with the
// next conversion call that makes frames, every frame of that call carrying it, at the output
// frame duration.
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
      // The call of frame 2 shows frame 1 in its two frames; the type goes with frame 2's.
      {"call that shows the frame before", kFrame25, 50.0f, 4, 2, 6, {4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    ASSERT_EQ(settings_->SetOutputFramerate(c.fOutput), S_OK);
    TestMediaType type = Rgb32Type(c.rtInput);
    TestMediaType output = Rgb32Type(FrameDuration(c.fOutput));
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
        EXPECT_TRUE(out[i].mtAttached == CMediaType(*output.get()));
        EXPECT_GE(out[i].nInputIndex, c.nTypedFrame) << "a frame shown from before the type";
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
