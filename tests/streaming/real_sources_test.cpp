// Streams as real sources send them: frames without stop times (capture sources, decoders),
// a new segment without a flush, jumps in the times (damaged stamps, cuts), long drop-outs and
// far ends filled up to their caps, and a downstream pin that takes no more.
#include <cstdlib>
#include <string>

#include "engine/frame_duration.h"
#include "tests/streaming/streaming_fixture.h"

namespace {

using RealSourcesTest = StreamingTest;

// Frame n of a regular stream of frame duration d, with a start and no stop.
HarnessInput Unstopped(int n, REFERENCE_TIME d) {
  HarnessInput input = Frame(n, d);
  input.bStopSet = false;
  return input;
}

struct RateCase {
  const char* name;
  REFERENCE_TIME rtInputFrame;
  float fOutputFps;
  ZMCombineMode mode;
  int nFrames;
  size_t nOutputs;  // of the stream with stops, and so of the one without
};

// 29.97 -> 23.976 keeps frame 1 for the slot at 417083 and frame 6 for 2085415; the ends give
// the last frame its own length.
const RateCase kRateCases[] = {
    {"29.97 to 23.976", kFrame2997, 23.976f, ZMCOMBINE_Progressive, 12, 10},
    {"25 to 50, three frames", kFrame25, 50.0f, ZMCOMBINE_Progressive, 3, 6},
    {"29.97 to 59.94", kFrame2997, 59.94f, ZMCOMBINE_Progressive, 300, 600},
    {"25 to 50, fields", kFrame25, 50.0f, ZMCOMBINE_Field, 5, 10},
};

// A frame without a stop lasts until the next one starts: every slot shows what the same
// stream with contiguous stops shows, the last frame for its input frame time.
TEST_F(RealSourcesTest, FramesWithoutStopsShowAsContiguousFrames) {
  for (const RateCase& c : kRateCases) {
    std::vector<OutputSlot> withStops;
    for (bool bStops : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (bStops ? ", stops" : ", no stops"));
      Renew();
      ASSERT_EQ(settings_->SetOutputFramerate(c.fOutputFps), S_OK);
      ASSERT_EQ(settings_->SetCombineMode(c.mode, 0), S_OK);
      Start(c.rtInputFrame);
      for (int n = 0; n < c.nFrames; ++n) {
        harness_->PushSample(bStops ? Frame(n, c.rtInputFrame) : Unstopped(n, c.rtInputFrame));
      }
      DrainToEndOfStream();
      EXPECT_EQ(harness_->Samples().size(), c.nOutputs);
      if (bStops) {
        withStops = Slots();
      } else {
        EXPECT_EQ(Slots(), withStops);
      }
    }
  }
}

// A new segment without a flush first gives the old segment's last frame its slots, as the
// end of a stream does, and only then goes downstream.
TEST_F(RealSourcesTest, NewSegmentWithoutAFlushShowsTheLastFrame) {
  ASSERT_EQ(settings_->SetOutputFramerate(50.0f), S_OK);
  Start(kFrame25);
  PushFrames(3, kFrame25);
  harness_->PushNewSegment(0, MAX_TIME);
  ASSERT_TRUE(harness_->WaitForEvent(HarnessEvent::kNewSegment));
  ASSERT_TRUE(harness_->WaitStreamingIdle());
  std::vector<HarnessEvent::Kind> kinds;
  std::vector<int> frames;
  for (const HarnessEvent& e : harness_->Events()) {
    kinds.push_back(e.eKind);
    if (e.eKind == HarnessEvent::kSample) frames.push_back(e.nInputIndex);
  }
  EXPECT_EQ(frames, (std::vector<int>{0, 0, 1, 1, 2, 2}));
  ASSERT_FALSE(kinds.empty());
  EXPECT_EQ(kinds.back(), HarnessEvent::kNewSegment);
}

struct JumpCase {
  const char* name;
  REFERENCE_TIME rtJumpTo;  // start of frame 2, after frames 0 and 1 at 25 fps
  bool bStopSet;            // the frames carry stops
};

// A jump longer than the gap fill's bound, forwards or back, is a discontinuity: the frame
// before it gets its own slots, the grid starts again at the frame after it, which goes out
// marked, and the work stays that of a few frames.
TEST_F(RealSourcesTest, JumpsStartTheGridAgainAsADiscontinuity) {
  const JumpCase cases[] = {
      {"an hour ahead", REFERENCE_TIME{36000000000}, true},
      {"2^60 ahead", REFERENCE_TIME{1} << 60, true},
      {"ten hours ahead, no stops", REFERENCE_TIME{360000000000}, false},
      {"back two minutes", -REFERENCE_TIME{1200000000}, true},
  };
  for (const JumpCase& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    ASSERT_EQ(settings_->SetOutputFramerate(59.94f), S_OK);
    Start(kFrame25);
    for (int n = 0; n < 2; ++n) {
      harness_->PushSample(c.bStopSet ? Frame(n, kFrame25) : Unstopped(n, kFrame25));
    }
    HarnessInput jumped = HarnessInput::Timed(c.rtJumpTo, c.rtJumpTo + kFrame25);
    jumped.bStopSet = c.bStopSet;
    harness_->PushSample(jumped);
    DrainToEndOfStream();
    const std::vector<HarnessEvent> samples = harness_->Samples();
    ASSERT_LE(samples.size(), 10u);
    size_t nBefore = 0;
    while (nBefore < samples.size() && samples[nBefore].nInputIndex < 2) ++nBefore;
    // Frames 0 and 1 fill [0, 80 ms) at 59.94: five slots, the last one frame 1's.
    EXPECT_EQ(nBefore, 5u);
    ASSERT_LT(nBefore, samples.size()) << "the frame after the jump never went out";
    EXPECT_EQ(samples[nBefore].tStart, c.rtJumpTo);
    EXPECT_TRUE(samples[nBefore].bDiscontinuity);
    for (size_t k = 0; k < nBefore; ++k) EXPECT_FALSE(samples[k].bDiscontinuity) << k;
  }
}

// A frame the downstream pin does not take ends the call at once (the rest would be made
// only to be refused), and the end of the stream still reaches the pin after S_FALSE.
TEST_F(RealSourcesTest, ARefusedDeliveryEndsTheCallAndTheEndStillArrives) {
  struct Case {
    const char* name;
    float fOutputFps;    // 25: pass-through; 50: conversion
    HRESULT hrCanBlock;  // S_OK: queued delivery; S_FALSE: direct
  } cases[] = {
      {"pass-through, queued", 25.0f, S_OK},
      {"pass-through, direct", 25.0f, S_FALSE},
      {"conversion, queued", 50.0f, S_OK},
      {"conversion, direct", 50.0f, S_FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    ASSERT_EQ(settings_->SetOutputFramerate(c.fOutputFps), S_OK);
    harness_->SetSinkCanBlock(c.hrCanBlock);
    Start(kFrame25);
    harness_->RefuseSink(S_FALSE);
    // Frame 0 lasts ten seconds: at 50 its call has 500 slots.
    harness_->PushSamples({HarnessInput::Timed(0, 250 * kFrame25),
                           HarnessInput::Timed(250 * kFrame25, 251 * kFrame25)});
    ASSERT_TRUE(harness_->WaitStreamingIdle());
    if (c.fOutputFps == 50.0f && c.hrCanBlock == S_FALSE) {
      EXPECT_EQ(Inspect().Stream().m_rtNextOutput, kFrame50) << "slots made after the refusal";
      const std::vector<HRESULT> results = harness_->PushResults();
      ASSERT_EQ(results.size(), 2u);
      EXPECT_EQ(results[1], S_FALSE);
    }
    harness_->PushEndOfStream();
    EXPECT_TRUE(harness_->WaitForEvent(HarnessEvent::kEndOfStream));
    EXPECT_TRUE(harness_->Samples().empty());
  }
}

// A sample the rules drop passes its attached type and its discontinuity on to the next frame
// that goes out: a double on the pass-through road with gap filling (its slot is taken), and a
// frame that 25 -> 15 leaves out.
TEST_F(RealSourcesTest, ADroppedSamplePassesItsTypeAndDiscontinuityOn) {
  struct Case {
    const char* name;
    float fOutputFps;
    int nFillFlags;
    std::vector<REFERENCE_TIME> starts;  // sample 1 is the dropped one
    int nNextShown;                      // the input frame of the first output after the drop
  } cases[] = {
      {"pass-through double", 25.0f, ZMFILL_Gaps, {0, 100000, 800000}, 2},
      {"conversion drop", 15.0f, 0, {0, kFrame25, 2 * kFrame25, 3 * kFrame25}, 2},
  };
  for (const Case& c : cases) {
    for (bool bType : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (bType ? ", type" : ", discontinuity"));
      Renew();
      ASSERT_EQ(settings_->SetOutputFramerate(c.fOutputFps), S_OK);
      ASSERT_EQ(fill_->SetFillFrame(c.nFillFlags, -1), S_OK);
      Start(kFrame25);
      const CMediaType attached =
          HarnessVideoType(MEDIASUBTYPE_RGB32, kWidth, kHeight, 32, kFrame25);
      for (size_t n = 0; n < c.starts.size(); ++n) {
        HarnessInput input = HarnessInput::Timed(c.starts[n], c.starts[n] + kFrame25);
        if (n == 1 && bType) {
          input.bTypeAttached = true;
          input.mtAttached = attached;
        }
        input.bDiscontinuity = n == 1 && !bType;
        harness_->PushSample(input);
      }
      DrainToEndOfStream();
      const std::vector<HarnessEvent> samples = harness_->Samples();
      size_t k = 0;
      while (k < samples.size() && samples[k].nInputIndex < c.nNextShown) {
        EXPECT_FALSE(samples[k].bTypeAttached) << k;
        ++k;
      }
      ASSERT_LT(k, samples.size());
      for (const HarnessEvent& e : samples) EXPECT_NE(e.nInputIndex, 1) << "frame 1 was shown";
      if (bType) {
        EXPECT_TRUE(samples[k].bTypeAttached);
      } else {
        EXPECT_TRUE(samples[k].bDiscontinuity);
      }
    }
  }
}

// A last frame whose stop lies inside a finite segment is trusted whole (a still, a
// slideshow's last slide); in an open-ended segment, or past the segment's stop, it counts for
// at most a minute.
TEST_F(RealSourcesTest, ALastFrameIsTrustedInsideAFiniteSegment) {
  const REFERENCE_TIME kTwoMinutes = REFERENCE_TIME{1200000000};
  struct Case {
    const char* name;
    REFERENCE_TIME rtSegmentStop;
    size_t nOutputs;  // at 50
  } cases[] = {
      {"segment of two minutes", kTwoMinutes, 6000},
      {"open-ended segment", MAX_TIME, 3000},
      {"segment shorter than the frame", kTwoMinutes / 2, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    ASSERT_EQ(settings_->SetOutputFramerate(50.0f), S_OK);
    Start(kFrame25);
    harness_->PushNewSegment(0, c.rtSegmentStop);
    harness_->PushSample(HarnessInput::Timed(0, kTwoMinutes));
    DrainToEndOfStream();
    const std::vector<HarnessEvent> samples = harness_->Samples();
    ASSERT_EQ(samples.size(), c.nOutputs);
    EXPECT_EQ(samples.back().tStart, static_cast<REFERENCE_TIME>(c.nOutputs - 1) * kFrame50);
  }
}

// The last frame lasts until its own stop, not the declared rate's frame time: it claims the
// slots it covers at least half of up to that stop, fewer when its stop comes early.
TEST_F(RealSourcesTest, ALastFrameLastsUntilItsOwnStop) {
  const struct {
    const char* name;
    float fOutputFps;
    REFERENCE_TIME rtStop;  // of the one frame, which starts at 0; the declared rate is 25
    size_t nOutputs;
  } cases[] = {
      {"a frame of 1 s at 12.5", 12.5f, 10000000, 13},
      {"a frame of 20 ms at 50", 50.0f, 200000, 1},
      {"a frame of 40 ms at 50", 50.0f, kFrame25, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    ASSERT_EQ(settings_->SetOutputFramerate(c.fOutputFps), S_OK);
    Start(kFrame25);
    harness_->PushSample(HarnessInput::Timed(0, c.rtStop));
    DrainToEndOfStream();
    const std::vector<OutputSlot> slots = Slots();
    ASSERT_EQ(slots.size(), c.nOutputs);
    const REFERENCE_TIME d = FrameDuration(c.fOutputFps);
    EXPECT_LE(std::llabs(slots.back().tStop - c.rtStop), d / 2) << slots.back().tStop;
    ExpectInputIdentity(FrameCounts());
  }
}

struct FillCapCase {
  const char* name;
  int nFillFlags;
  REFERENCE_TIME rtSegmentStop;  // MAX_TIME: open-ended
  REFERENCE_TIME rtFillTime;     // -1: the segment's stop
  REFERENCE_TIME rtLastStart;    // start of the last of three frames (frames 0 and 1 first)
  LONGLONG llRepeats;
  bool bLastMarked;  // the last frame goes out marked as a discontinuity
};

// A fill is made up to its cap and stops there, however far its end: a long drop-out is filled
// for a minute and the frame after it goes out in its own slot, marked (the rest of the gap
// stays empty); an end of stream far away, or just short of the open end, gives an hour of
// repeats; only an open end gives none. At 1 fps a minute is 60 slots, an hour 3600.
TEST_F(RealSourcesTest, FillsAreCappedNotCutOff) {
  const REFERENCE_TIME kSecond = 10000000;
  const REFERENCE_TIME kMinute = 60 * kSecond;
  const FillCapCase cases[] = {
      {"gap of 30 s", ZMFILL_Gaps, MAX_TIME, -1, 32 * kSecond, 30, false},
      {"gap of 90 s", ZMFILL_Gaps, MAX_TIME, -1, 92 * kSecond, 60, true},
      {"gap of ten hours", ZMFILL_Gaps, MAX_TIME, -1, 600 * kMinute, 60, true},
      {"end an hour after the frame", ZMFILL_EndOfStream, 2 * kSecond + 60 * kMinute, -1,
       2 * kSecond, 3599, false},
      {"end 61 min away", ZMFILL_EndOfStream, 3 * kSecond + 61 * kMinute, -1, 2 * kSecond, 3600,
       false},
      {"fill time two hours away", ZMFILL_EndOfStream, MAX_TIME, 120 * kMinute, 2 * kSecond, 3600,
       false},
      {"segment stop just short of the open end", ZMFILL_EndOfStream, MAX_TIME - 1, -1, 2 * kSecond,
       3600, false},
      {"open-ended segment", ZMFILL_EndOfStream, MAX_TIME, -1, 2 * kSecond, 0, false},
  };
  for (const FillCapCase& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    ASSERT_EQ(settings_->SetOutputFramerate(1.0f), S_OK);
    ASSERT_EQ(fill_->SetFillFrame(c.nFillFlags, c.rtFillTime), S_OK);
    Start(kSecond);
    harness_->PushNewSegment(0, c.rtSegmentStop);
    harness_->PushSamples({Frame(0, kSecond), Frame(1, kSecond),
                           HarnessInput::Timed(c.rtLastStart, c.rtLastStart + kSecond)});
    DrainToEndOfStream();
    const std::vector<HarnessEvent> samples = harness_->Samples();
    ASSERT_EQ(samples.size(), static_cast<size_t>(3 + c.llRepeats));
    const ZMFrameCounts counts = FrameCounts();
    EXPECT_EQ(counts.llFramesRepeated, c.llRepeats);
    ExpectInputIdentity(counts);
    // The frames of the stream in their own slots, the repeats between or after them.
    const HarnessEvent& last = c.nFillFlags == ZMFILL_Gaps ? samples.back() : samples[2];
    EXPECT_EQ(last.tStart, c.rtLastStart);
    EXPECT_EQ(last.bDiscontinuity, c.bLastMarked);
    for (size_t k = 1; k + 1 < samples.size(); ++k) {
      EXPECT_GT(samples[k + 1].tStart, samples[k].tStart) << k;
    }
  }
}

struct VariableRateCase {
  const char* name;
  float fOutputFps;
  ZMInterpolation nInterpolation;
};

// A variable-rate source: a 60 fps camera keeping frames 0, 3, 6, 7, 10, 13, 14, ... with stops
// a nominal 1/60 s after each start. A frame lasts until the next one starts, so every slot
// shows the frame on screen at its middle (a frame starting exactly there covers half the slot
// and leaves it to the one before), or a frame lying wholly inside it, never one whose start
// is still ahead while the one before is on screen.
TEST_F(RealSourcesTest, VariableRateFramesLastUntilTheNextStart) {
  const REFERENCE_TIME kFrame60 = 166667;
  const VariableRateCase cases[] = {{"to 30", 30.0f, ZMINTERPOLATE_None},
                                    {"to 24", 24.0f, ZMINTERPOLATE_None}};
  for (const VariableRateCase& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    ASSERT_EQ(settings_->SetOutputFramerate(c.fOutputFps), S_OK);
    Start(kFrame60);
    std::vector<REFERENCE_TIME> starts;
    std::vector<HarnessInput> inputs;
    for (int k = 0; k < 600; ++k) {
      if (k % 7 != 0 && k % 7 != 3 && k % 7 != 6) continue;
      const REFERENCE_TIME start = k * REFERENCE_TIME{10000000} / 60;
      starts.push_back(start);
      inputs.push_back(HarnessInput::Timed(start, start + kFrame60));
    }
    harness_->PushSamples(inputs);
    DrainToEndOfStream();
    const std::vector<HarnessEvent> samples = harness_->Samples();
    ASSERT_FALSE(samples.empty());
    size_t nWrong = 0;
    for (const HarnessEvent& e : samples) {
      const REFERENCE_TIME middle = e.tStart + (e.tStop - e.tStart) / 2;
      int current = 0;
      while (current + 1 < static_cast<int>(starts.size()) && starts[current + 1] < middle) {
        ++current;
      }
      const int shown = e.nInputIndex;
      const bool bInside = shown >= 0 && shown < static_cast<int>(starts.size()) &&
                           starts[shown] >= e.tStart && starts[shown] + kFrame60 <= e.tStop;
      if (shown != current && !bInside) ++nWrong;
    }
    EXPECT_EQ(nWrong, 0u) << "of " << samples.size() << " slots";
    EXPECT_EQ(samples.front().tStart, 0);
    ExpectInputIdentity(FrameCounts());
  }
}

}  // namespace
