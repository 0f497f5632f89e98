// The real filter between the harness's scripted source and recording sink, with the
// output reduced to slots (times and the input frames each picture came from).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

#include "tests/support/filter_graph_fixture.h"

// Frame durations of the other rates used here (10,000,000 / rate in single precision).
inline constexpr REFERENCE_TIME kFrame50 = 200000;
inline constexpr REFERENCE_TIME kFrame2397 = 417188;
inline constexpr REFERENCE_TIME kFrame2997 = 333667;
inline constexpr REFERENCE_TIME kFrame5994 = 166833;

// One output picture: its times and the input frames of its first two lines in memory.
struct OutputSlot {
  REFERENCE_TIME tStart = 0;
  REFERENCE_TIME tStop = 0;
  int nFirstLine = -1;
  int nSecondLine = -1;

  bool operator==(const OutputSlot& o) const {
    return tStart == o.tStart && tStop == o.tStop && nFirstLine == o.nFirstLine &&
           nSecondLine == o.nSecondLine;
  }
};

inline std::ostream& operator<<(std::ostream& os, const OutputSlot& s) {
  return os << "{" << s.tStart << ".." << s.tStop << " from " << s.nFirstLine << "/"
            << s.nSecondLine << "}";
}

// A slot whose picture is one input frame.
inline OutputSlot FrameSlot(REFERENCE_TIME tStart, REFERENCE_TIME d, int nFrame) {
  return OutputSlot{tStart, tStart + d, nFrame, nFrame};
}

// RGB32 pictures of kWidth × kHeight (bottom-up), at the given frame duration.
inline constexpr int32_t kWidth = 8;
inline constexpr int32_t kHeight = 4;
inline TestMediaType Rgb32Type(REFERENCE_TIME rtFrame) {
  TestMediaType mt(MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, TestMediaType::FullSize(FORMAT_VideoInfo));
  mt.Picture(kWidth, kHeight, 32).FrameTime(rtFrame);
  return mt;
}

// Input frame n of a regular stream: n × d to (n + 1) × d.
inline HarnessInput Frame(int n, REFERENCE_TIME d) {
  return HarnessInput::Timed(n * d, (n + 1) * d);
}

// The filter of FilterFixture, wrapped by the harness instead of the fake pins.
class StreamingTest : public FilterGraphTest {
 protected:
  // A fresh filter and harness, for the next case of a table.
  void Renew() {
    TearDown();
    SetUp();
  }
  // The filter connected between source and sink with `type` on both sides, ready to run.
  void Connect(TestMediaType type);
  void Connect(REFERENCE_TIME rtInputFrame) { Connect(Rgb32Type(rtInputFrame)); }
  // Connected and running.
  void Start(REFERENCE_TIME rtInputFrame);

  // Every push done and every sample delivered by the output queue's worker.
  void Drain(size_t nSamples);
  // An end of stream pushed and arrived: everything queued before it has arrived too.
  void DrainToEndOfStream();
  // The output pictures so far, in arrival order.
  std::vector<OutputSlot> Slots();
  // Frames 0 .. nCount - 1 of a regular stream of frame duration d.
  void PushFrames(int nCount, REFERENCE_TIME d);
  // The filter's frame counts so far.
  ZMFrameCounts FrameCounts();
};

// Whole frames, once the stream has ended: every input frame was shown or dropped.
void ExpectInputIdentity(const ZMFrameCounts& c);

// Samples of a small allocator of the test's own, each of 64 bytes, times not set.
class TestSamples {
 public:
  explicit TestSamples(LONG nCount);
  ~TestSamples();
  TestSamples(const TestSamples&) = delete;
  TestSamples& operator=(const TestSamples&) = delete;
  IMediaSample* Get(size_t i) const { return samples_.at(i); }
  // References held on sample i, the test's own included.
  ULONG References(size_t i) const;

 private:
  CMemAllocator* allocator_ = nullptr;
  std::vector<IMediaSample*> samples_;
};

// Runs fn on a thread of its own and waits at most dwMs for it. A call that does not return
// in time fails the test and ends the process: a hang must not outlive its test.
void RunBounded(const char* what, std::function<void()> fn, DWORD dwMs = kWaitMs);
