// Naming each output's source as inputs and outputs stream past.
#include "tools/zmfrc/report/source_tracker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "tests/zmfrc/media_fixture.h"

namespace {

// A frame whose top lines come from `top` and bottom lines from `bottom` (YUY2 or P010 luma).
std::vector<uint8_t> Weave(const VideoFormat& f, const std::vector<uint8_t>& top,
                           const std::vector<uint8_t>& bottom) {
  std::vector<uint8_t> out = top;
  const auto line = static_cast<size_t>(LineBytes(f.pixelFormat, f.width));
  for (size_t y = 1; y < static_cast<size_t>(f.height); y += 2) {
    std::copy(bottom.begin() + static_cast<std::ptrdiff_t>(y * line),
              bottom.begin() + static_cast<std::ptrdiff_t>((y + 1) * line),
              out.begin() + static_cast<std::ptrdiff_t>(y * line));
  }
  return out;
}

// A tracker that keeps the records it passes on.
struct Recorded {
  explicit Recorded(bool woven, size_t window = 256, size_t maxWaiting = 1024)
      : tracker(
            woven, [this](const OutputRecord& r) { records.push_back(r); }, window, maxWaiting) {}
  std::vector<OutputRecord> records;
  SourceTracker tracker;
};

TEST(SourceTracker, WholeFramesWithRepeatsDropsAndUnknowns) {
  const VideoFormat f = MakeFormat(PixelFormat::kYuy2, 8, 4);
  const Frames in = PatternFrames(f, 4);
  Recorded r(false);
  const std::vector<uint8_t> outputs[] = {in[0], in[0], in[2], in[3], PatternFrame(f, 9)};
  for (int n = 0; n < 4; ++n) r.tracker.AddInput(DigestPicture(in[n], f), n * 10);
  for (int i = 0; i < 5; ++i) r.tracker.AddOutput(DigestPicture(outputs[i], f), i * 8, (i + 1) * 8);
  EXPECT_EQ(r.tracker.Finish(), 1);  // frame 1
  const int64_t expected[] = {0, 0, 2, 3, -1};
  ASSERT_EQ(r.records.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(r.records[i].frame, expected[i]) << i;
    EXPECT_EQ(r.records[i].start, int64_t(i) * 8);
    EXPECT_EQ(r.records[i].stop, int64_t(i + 1) * 8);
    EXPECT_FALSE(r.records[i].woven);
  }
}

// A still scene: every input has the same picture, so each output reads as the frame nearest
// in time, the earlier on a tie, and of its two fields the top, however early the output
// arrives: it waits for the inputs that could lie nearer.
TEST(SourceTracker, StillSceneReadsAsTheFramesNearestInTimeWheneverTheOutputsArrive) {
  const int64_t starts[] = {0, 400, 800, 1200};
  const std::pair<int64_t, int64_t> outputs[] = {
      {-50, 0}, {0, 0}, {200, 0}, {600, 1}, {666, 2}, {1000, 2}, {1001, 3}, {1333, 3}, {9999, 3}};
  for (bool woven : {false, true}) {
    const VideoFormat f = MakeFormat(PixelFormat::kYuy2, 4, 4);
    const PictureDigest still = DigestPicture(std::vector<uint8_t>(32, 9), f);
    for (int inputsFirst = 1; inputsFirst <= 4; ++inputsFirst) {
      SCOPED_TRACE(std::to_string(woven) + " after input " + std::to_string(inputsFirst));
      Recorded r(woven);
      for (int n = 0; n < inputsFirst; ++n) r.tracker.AddInput(still, starts[n]);
      for (const auto& [start, frame] : outputs) r.tracker.AddOutput(still, start, start + 1);
      for (int n = inputsFirst; n < 4; ++n) r.tracker.AddInput(still, starts[n]);
      EXPECT_EQ(r.tracker.Finish(), 0);
      ASSERT_EQ(r.records.size(), std::size(outputs));
      for (size_t i = 0; i < std::size(outputs); ++i) {
        const OutputRecord& o = r.records[i];
        if (!woven) {
          EXPECT_EQ(o.frame, outputs[i].second) << outputs[i].first;
        }
        for (int k = 0; woven && k < 2; ++k) {
          EXPECT_EQ(o.fields[k].frame, outputs[i].second) << outputs[i].first;
          EXPECT_EQ(o.fields[k].field, 0) << outputs[i].first;
        }
      }
    }
  }
}

TEST(SourceTracker, WovenFieldsAreFoundWhateverLinesTheyCameFrom) {
  for (PixelFormat pf : {PixelFormat::kYuy2, PixelFormat::kP010, PixelFormat::kRgb32}) {
    SCOPED_TRACE(PixelFormatName(pf));
    const VideoFormat f = MakeFormat(pf, 8, 4);
    const Frames in = PatternFrames(f, 3);
    Recorded r(true);
    for (int n = 0; n < 3; ++n) r.tracker.AddInput(DigestPicture(in[n], f), n * 10);
    r.tracker.AddOutput(DigestPicture(in[0], f), 0, 1);
    // Frame 1's top lines with frame 2's bottom lines (Weave works on top-down buffers only).
    if (pf != PixelFormat::kRgb32)
      r.tracker.AddOutput(DigestPicture(Weave(f, in[1], in[2]), f), 1, 2);
    r.tracker.Finish();
    ASSERT_EQ(r.records.size(), pf == PixelFormat::kRgb32 ? 1u : 2u);
    EXPECT_EQ(r.records[0].fields[0].frame, 0);
    EXPECT_EQ(r.records[0].fields[0].field, 0);
    EXPECT_EQ(r.records[0].fields[1].frame, 0);
    EXPECT_EQ(r.records[0].fields[1].field, 1);
    if (pf == PixelFormat::kRgb32) continue;
    EXPECT_EQ(r.records[1].fields[0].frame, 1);
    EXPECT_EQ(r.records[1].fields[0].field, 0);
    EXPECT_EQ(r.records[1].fields[1].frame, 2);
    EXPECT_EQ(r.records[1].fields[1].field, 1);
  }
}

// Memory stays bounded on a long stream: inputs beyond the window are let go (and counted
// dropped when no output showed them), and an output that waits on an input leaving the window
// is named before it goes.
TEST(SourceTracker, AWindowOfInputsCountsDropsAndNamesWhatWouldLoseItsSource) {
  const VideoFormat f = MakeFormat(PixelFormat::kYuy2, 8, 2);
  const Frames in = PatternFrames(f, 1000);
  Recorded r(false, 4);
  for (int n = 0; n < 1000; ++n) {
    r.tracker.AddInput(DigestPicture(in[n], f), n * 10);
    if (n % 3 == 0) r.tracker.AddOutput(DigestPicture(in[n], f), n * 10, n * 10 + 10);
  }
  EXPECT_EQ(r.tracker.Finish(), 1000 - 334);
  ASSERT_EQ(r.records.size(), 334u);
  for (size_t i = 0; i < r.records.size(); ++i) EXPECT_EQ(r.records[i].frame, int64_t(i) * 3);

  // A still scene whose output lies far ahead of the inputs (a forced input rate): the input
  // it matches would leave the window, so it is named with the nearest input kept.
  const PictureDigest still = DigestPicture(std::vector<uint8_t>(32, 5), f);
  Recorded ahead(false, 2);
  ahead.tracker.AddInput(still, 0);
  ahead.tracker.AddOutput(still, 100000, 100001);
  ahead.tracker.AddInput(still, 400);
  EXPECT_TRUE(ahead.records.empty());
  ahead.tracker.AddInput(still, 800);
  ASSERT_EQ(ahead.records.size(), 1u);
  EXPECT_EQ(ahead.records[0].frame, 1);
  EXPECT_EQ(ahead.tracker.Finish(), 2);  // frames 0 and 2
}

TEST(SourceTracker, OutputsWaitingBeyondTheLimitAreNamedOldestFirst) {
  const VideoFormat f = MakeFormat(PixelFormat::kYuy2, 8, 2);
  const PictureDigest still = DigestPicture(std::vector<uint8_t>(32, 5), f);
  Recorded r(false, 256, 2);
  r.tracker.AddInput(still, 0);
  for (int i = 1; i <= 3; ++i) r.tracker.AddOutput(still, i * 1000, i * 1000 + 1);
  ASSERT_EQ(r.records.size(), 1u);  // three waiting, two allowed
  EXPECT_EQ(r.records[0].start, 1000);
  r.tracker.Finish();
  ASSERT_EQ(r.records.size(), 3u);
  EXPECT_EQ(r.records[2].start, 3000);
}

TEST(SourceTracker, AFailingObserverStopsTheRecordsAndFinishRethrows) {
  const VideoFormat f = MakeFormat(PixelFormat::kYuy2, 8, 2);
  const Frames in = PatternFrames(f, 2);
  int calls = 0;
  SourceTracker tracker(false, [&](const OutputRecord&) {
    ++calls;
    throw std::runtime_error("disk full");
  });
  for (int n = 0; n < 2; ++n) tracker.AddInput(DigestPicture(in[n], f), n * 10);
  for (int n = 0; n < 2; ++n) tracker.AddOutput(DigestPicture(in[n], f), n * 10, n * 10 + 10);
  EXPECT_THROW(tracker.Finish(), std::runtime_error);
  EXPECT_EQ(calls, 1);
}

// Inputs on one thread and outputs on another, as the source and the sink give them.
TEST(SourceTracker, InputsAndOutputsFromTwoThreads) {
  const VideoFormat f = MakeFormat(PixelFormat::kYuy2, 8, 2);
  const Frames in = PatternFrames(f, 2000);
  std::vector<PictureDigest> digests;
  for (const auto& frame : in) digests.push_back(DigestPicture(frame, f));
  Recorded r(false, 16);
  // Each output follows its input, at most a few frames behind, as the converter's do.
  std::atomic<int> sent{0}, shown{0};
  std::thread source([&] {
    for (int n = 0; n < 2000; ++n) {
      while (n - shown.load() > 4) std::this_thread::yield();
      r.tracker.AddInput(digests[n], n * 10);
      sent = n + 1;
    }
  });
  for (int n = 0; n < 2000; ++n) {
    while (sent.load() <= n) std::this_thread::yield();
    r.tracker.AddOutput(digests[n], n * 10 + 5, n * 10 + 15);
    shown = n + 1;
  }
  source.join();
  EXPECT_EQ(r.tracker.Finish(), 0);
  ASSERT_EQ(r.records.size(), 2000u);
  for (size_t i = 0; i < r.records.size(); ++i) EXPECT_EQ(r.records[i].frame, int64_t(i));
}

}  // namespace
