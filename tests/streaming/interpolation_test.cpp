// Made frames on the conversion road: the frame interpolation through the real filter.
#include <cstdint>
#include <vector>

#include "tests/streaming/streaming_fixture.h"
#include "tests/support/test_clock.h"

namespace {

constexpr size_t kPictureBytes = kWidth * kHeight * 4;

// Input frame n: every byte of its picture base + step × n, the frames growing brighter.
struct Shading {
  int base, step;
};
constexpr Shading kSteep{10, 20};

HarnessInput ShadedFrame(int n, REFERENCE_TIME d, Shading s = kSteep) {
  HarnessInput input = Frame(n, d);
  input.contents.assign(kPictureBytes, static_cast<BYTE>(s.base + s.step * n));
  return input;
}

class InterpolationTest : public StreamingTest {
 protected:
  static constexpr int kNotSet = -1;
  IZMFramerateConverter7* Interpolation() {
    if (interpolation_ == nullptr) {
      EXPECT_EQ(filter_->NonDelegatingQueryInterface(IID_IZMFramerateConverter7,
                                                     reinterpret_cast<void**>(&interpolation_)),
                S_OK);
    }
    return interpolation_;
  }
  void TearDown() override {
    if (interpolation_ != nullptr) interpolation_->Release();
    interpolation_ = nullptr;
    StreamingTest::TearDown();
  }
  // Converts `frames` shaded frames of input duration dIn to fOutputFps, the interpolation set
  // unless kNotSet; the pictures out.
  std::vector<std::vector<BYTE>> Convert(ZMCombineMode mode, int interpolation, float fOutputFps,
                                         REFERENCE_TIME dIn, int frames, Shading shading = kSteep) {
    EXPECT_EQ(settings_->SetOutputFramerate(fOutputFps), S_OK);
    EXPECT_EQ(settings_->SetCombineMode(mode, 0), S_OK);
    if (interpolation != kNotSet) {
      EXPECT_EQ(Interpolation()->SetFrameInterpolation(interpolation), S_OK);
    }
    Start(dIn);
    harness_->PushNewSegment(0, MAX_TIME);
    for (int n = 0; n < frames; ++n) harness_->PushSample(ShadedFrame(n, dIn, shading));
    DrainToEndOfStream();
    std::vector<std::vector<BYTE>> pictures;
    for (const HarnessEvent& e : harness_->Samples()) pictures.push_back(e.data);
    return pictures;
  }

  IZMFramerateConverter7* interpolation_ = nullptr;
};

// A picture of one repeated byte value.
std::vector<BYTE> Shade(int value) {
  return std::vector<BYTE>(kPictureBytes, static_cast<BYTE>(value));
}

TEST_F(InterpolationTest, BlendMakesEachSlotAtItsPositionBetweenTheTwoFrames) {
  // 25 -> 50: a kept frame, then half way to the next; the last frame stays as it is.
  const std::vector<std::vector<BYTE>> half =
      Convert(ZMCOMBINE_Progressive, ZMINTERPOLATE_Blend, 50.0f, kFrame25, 4);
  const std::vector<std::vector<BYTE>> expectHalf = {Shade(10), Shade(20), Shade(30), Shade(40),
                                                     Shade(50), Shade(60), Shade(70), Shade(70)};
  EXPECT_EQ(half, expectHalf);
  // 25 -> 60: slots at 0, 0.417, 0.833 of the pair, then 0.25, 0.667 of the next, ...
  Renew();
  const std::vector<std::vector<BYTE>> fifths =
      Convert(ZMCOMBINE_Progressive, ZMINTERPOLATE_Blend, 60.0f, kFrame25, 3);
  ASSERT_GE(fifths.size(), 5u);
  EXPECT_EQ(fifths[0], Shade(10));
  EXPECT_EQ(fifths[1], Shade(18));  // 10 + 20 × 107 / 256, rounded
  EXPECT_EQ(fifths[2], Shade(27));  // 10 + 20 × 213 / 256
  EXPECT_EQ(fifths[3], Shade(35));  // 30 + 20 × 64 / 256
  EXPECT_EQ(fifths[4], Shade(43));  // 30 + 20 × 171 / 256
}

// The statistics tell made frames from repeats: a made frame is never counted as repeated
// and shows both frames of its pair, so neither counts as dropped.
TEST_F(InterpolationTest, StatisticsNameMadeFramesAndCountNoRepeatForThem) {
  Convert(ZMCOMBINE_Progressive, ZMINTERPOLATE_Blend, 50.0f, kFrame25, 4);
  IZMFramerateStatistics* statistics = nullptr;
  ASSERT_EQ(filter_->NonDelegatingQueryInterface(IID_IZMFramerateStatistics,
                                                 reinterpret_cast<void**>(&statistics)),
            S_OK);
  ZMFrameCounts counts{};
  ASSERT_EQ(statistics->GetFrameCounts(&counts), S_OK);
  EXPECT_EQ(counts.llFramesIn, 4);
  EXPECT_EQ(counts.llFramesOut, 8);
  EXPECT_EQ(counts.llFramesRepeated, 1);  // the last frame, shown for its own two slots
  EXPECT_EQ(counts.llFramesDropped, 0);
  constexpr int W = ZM_SOURCE_WHOLE_FRAME;
  constexpr int M = ZM_SOURCE_MADE;
  const int expected[8][2] = {{0, W}, {0, M}, {1, W}, {1, M}, {2, W}, {2, M}, {3, W}, {3, W}};
  for (int k = 0; k < 8; ++k) {
    ZMFrameSource source{};
    ASSERT_EQ(statistics->GetFrameSource(k, &source), S_OK);
    EXPECT_EQ(source.llInputFrame, expected[k][0]) << k;
    EXPECT_EQ(source.nOpeningField, expected[k][1]) << k;
    EXPECT_EQ(source.nClosingField, expected[k][1]) << k;
  }
  statistics->Release();
}

// 23.976 -> 59.94 on rounded times: every fifth slot starts a tick before every second frame
// (5 x 166833 against 2 x 417083) and is that frame's copy; the statistics name it so.
TEST_F(InterpolationTest, ASlotATickShortOfAFrameIsNamedAsThatFrameWhole) {
  constexpr REFERENCE_TIME kFrame23976 = 417083;
  const std::vector<std::vector<BYTE>> pictures =
      Convert(ZMCOMBINE_Progressive, ZMINTERPOLATE_Blend, 59.94f, kFrame23976, 5);
  ASSERT_GE(pictures.size(), 11u);
  IZMFramerateStatistics* statistics = nullptr;
  ASSERT_EQ(filter_->NonDelegatingQueryInterface(IID_IZMFramerateStatistics,
                                                 reinterpret_cast<void**>(&statistics)),
            S_OK);
  for (int k = 0; k <= 10; ++k) {
    ZMFrameSource source{};
    ASSERT_EQ(statistics->GetFrameSource(k, &source), S_OK);
    if (k % 5 == 0) {
      EXPECT_EQ(source.llInputFrame, 2 * k / 5) << k;
      EXPECT_EQ(source.nOpeningField, ZM_SOURCE_WHOLE_FRAME) << k;
      EXPECT_EQ(pictures[k], Shade(10 + 20 * (2 * k / 5))) << k;
    } else {
      EXPECT_EQ(source.nOpeningField, ZM_SOURCE_MADE) << k;
    }
  }
  statistics->Release();
}

TEST_F(InterpolationTest, MotionWeighsTheFramesOfFlatScenesWhateverTheirStep) {
  // Flat pictures match everywhere at the zero vector once their brightness is matched: the
  // made frame is the two weighted, for a small step and for a large one (a flat picture
  // fading, not a cut: a cut needs pictures with something to match).
  const std::vector<std::vector<BYTE>> gentle =
      Convert(ZMCOMBINE_Progressive, ZMINTERPOLATE_Motion, 50.0f, kFrame25, 3, Shading{100, 2});
  const std::vector<std::vector<BYTE>> expectGentle = {Shade(100), Shade(101), Shade(102),
                                                       Shade(103), Shade(104), Shade(104)};
  EXPECT_EQ(gentle, expectGentle);
  Renew();
  const std::vector<std::vector<BYTE>> steps =
      Convert(ZMCOMBINE_Progressive, ZMINTERPOLATE_Motion, 50.0f, kFrame25, 3);
  const std::vector<std::vector<BYTE>> expectSteps = {Shade(10), Shade(20), Shade(30),
                                                      Shade(40), Shade(50), Shade(50)};
  EXPECT_EQ(steps, expectSteps);
}

// In a graph running on a clock, a motion frame whose start is too near (or past) is blended
// instead, and the statistics say so; with time to spare, or without a clock, it is motion's.
// (Flat pictures come out alike from both.)
TEST_F(InterpolationTest, AMotionFrameWithoutTimeLeftIsBlendedInAGraphOnAClock) {
  const std::vector<std::vector<BYTE>> motion = {Shade(10), Shade(20), Shade(30),
                                                 Shade(40), Shade(50), Shade(50)};
  const std::vector<std::vector<BYTE>>& blend = motion;
  constexpr int M = ZM_SOURCE_MADE;
  constexpr int B = ZM_SOURCE_BLENDED_IN_TIME;
  struct Case {
    const char* name;
    REFERENCE_TIME clockTime;  // -1: no clock
    const std::vector<std::vector<BYTE>>* pictures;
    int made;  // the source of the made frames (outputs 1 and 3)
  };
  const Case cases[] = {
      {"no clock", -1, &motion, M},
      {"every start ahead", -10 * kFrame25, &motion, M},
      {"every start passed", 100 * kFrame25, &blend, B},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    if (c.clockTime != -1) {
      TestClock* pClock = new TestClock(c.clockTime);
      ASSERT_EQ(filter_->SetSyncSource(pClock), S_OK);
      pClock->Release();
    }
    EXPECT_EQ(Convert(ZMCOMBINE_Progressive, ZMINTERPOLATE_Motion, 50.0f, kFrame25, 3),
              *c.pictures);
    IZMFramerateStatistics* statistics = nullptr;
    ASSERT_EQ(filter_->NonDelegatingQueryInterface(IID_IZMFramerateStatistics,
                                                   reinterpret_cast<void**>(&statistics)),
              S_OK);
    for (int k : {1, 3}) {
      ZMFrameSource source{};
      ASSERT_EQ(statistics->GetFrameSource(k, &source), S_OK);
      EXPECT_EQ(source.nOpeningField, c.made) << k;
      EXPECT_EQ(source.nClosingField, c.made) << k;
    }
    ZMFrameCounts counts{};
    ASSERT_EQ(statistics->GetFrameCounts(&counts), S_OK);
    EXPECT_EQ(counts.llFramesRepeated, 1);  // the last frame's own second slot
    statistics->Release();
    harness_->Stop();
    ASSERT_EQ(filter_->SetSyncSource(nullptr), S_OK);
  }
}

TEST_F(InterpolationTest, FieldModeAndNoInterpolationKeepTheirFrames) {
  // The interpolation applies to the progressive road only; None is the road as without it.
  struct Case {
    ZMCombineMode mode;
    int interpolation;
  };
  for (const Case& c : {Case{ZMCOMBINE_Field, ZMINTERPOLATE_Motion},
                        Case{ZMCOMBINE_Progressive, ZMINTERPOLATE_None}}) {
    Renew();
    const std::vector<std::vector<BYTE>> with =
        Convert(c.mode, c.interpolation, 50.0f, kFrame25, 4);
    const std::vector<OutputSlot> slotsWith = Slots();
    Renew();
    EXPECT_EQ(with, Convert(c.mode, kNotSet, 50.0f, kFrame25, 4)) << c.mode;
    EXPECT_EQ(slotsWith, Slots()) << c.mode;
  }
}

// A renderer holds each sample until its time: with the interpolation on, the output asks for
// room to work ahead when downstream states no count or a smaller one; a larger count and the
// output without the interpolation keep downstream's count (at least 1).
TEST_F(InterpolationTest, OutputBuffersLeaveRoomToWorkAheadWhileTheInterpolationIsOn) {
  struct Case {
    int interpolation;
    LONG sinkCount;  // 0: the sink states none
    LONG granted;
  };
  for (const Case& c : {Case{ZMINTERPOLATE_None, 0, 1}, Case{ZMINTERPOLATE_None, 4, 4},
                        Case{ZMINTERPOLATE_Blend, 0, 6}, Case{ZMINTERPOLATE_Motion, 2, 6},
                        Case{ZMINTERPOLATE_Motion, 9, 9}}) {
    Renew();
    harness_->SetSinkBufferCount(c.sinkCount);
    ASSERT_EQ(settings_->SetCombineMode(ZMCOMBINE_Progressive, 0), S_OK);
    ASSERT_EQ(Interpolation()->SetFrameInterpolation(c.interpolation), S_OK);
    Start(kFrame25);
    ALLOCATOR_PROPERTIES props{};
    ASSERT_EQ(harness_->OutputAllocator()->GetProperties(&props), S_OK);
    EXPECT_EQ(props.cBuffers, c.granted) << c.interpolation << " " << c.sinkCount;
  }
}

}  // namespace
