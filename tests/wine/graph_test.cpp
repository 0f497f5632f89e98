// The converter in graphs built by Wine's filter graph manager, fed by Wine's AVI
// splitter. The splitter stamps 29.97 clips with 0, 333666, 667333, 1001000, ... and
// stop = start + 333666; the expected slots follow the selection rules for those stamps.
#include "tests/wine/graph_runner.h"

#include <gtest/gtest.h>

#include <ostream>

namespace wine_suite {

void PrintTo(const LineSource& s, std::ostream* os) {
  *os << "frame " << s.frame << " parity " << s.parity;
}

namespace {

constexpr DWORD kGraphTimeoutMs = 20000;

// The I420 subtype (fourcc I420), which the SDK's uuids.h does not name.
const GUID kSubtypeI420 = {
    0x30323449, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

struct Slot {
  REFERENCE_TIME start;
  LineSource line0;
  LineSource line1;
};

// A whole frame of a bottom-up RGB32 clip: memory line 0 is the picture's last row (odd).
Slot Rgb(REFERENCE_TIME start, int frame) { return {start, {frame, 1}, {frame, 0}}; }
// A whole frame of a top-down YUV clip.
Slot Yuy2(REFERENCE_TIME start, int frame) { return {start, {frame, 0}, {frame, 1}}; }
// A woven YUV frame: line 0 from one field, line 1 from another.
Slot Weave(REFERENCE_TIME start, int f0, int p0, int f1, int p1) {
  return {start, {f0, p0}, {f1, p1}};
}

// 29.97 woven to 59.94: each frame's two fields in turn, the second of a frame beside the
// first of the next.
std::vector<Slot> Fields2997To5994() {
  return {Weave(0, 0, 0, 0, 1), Weave(166833, 0, 1, 1, 0), Weave(333666, 1, 0, 1, 1),
          Weave(500499, 1, 1, 2, 0), Weave(667332, 2, 0, 2, 1), Weave(834165, 2, 1, 3, 0),
          Weave(1000998, 3, 0, 3, 1), Weave(1167831, 3, 1, 4, 0), Weave(1334664, 4, 0, 4, 1),
          Weave(1501497, 4, 1, 5, 0), Weave(1668330, 5, 0, 5, 1), Weave(1835163, 5, 1, 6, 0),
          Weave(2001996, 6, 0, 6, 1), Weave(2168829, 6, 1, 7, 0), Weave(2335662, 7, 0, 7, 1),
          Weave(2502495, 7, 1, 8, 0), Weave(2669328, 8, 0, 8, 1), Weave(2836161, 8, 1, 9, 0),
          Weave(3002994, 9, 0, 9, 1), Weave(3169827, 9, 1, 10, 0), Weave(3336660, 10, 0, 10, 1),
          Weave(3503493, 10, 1, 11, 0), Weave(3670326, 11, 0, 11, 1),
          // the end of the stream: the last frame's own fields
          Weave(3837159, 11, 0, 11, 1)};
}

struct GraphCase {
  const char* name;
  const wchar_t* clip;
  float outputFps;
  ZMCombineMode mode;
  int fillFlags;            // ZMFillFlags
  REFERENCE_TIME duration;  // of one output frame
  std::vector<Slot> expected;
  GUID subtype = MEDIASUBTYPE_RGB32;  // of the output (the splitter's type for the new formats)
  BOOL acceptDecoderFormats = FALSE;
};

std::vector<GraphCase> Cases() {
  return {
      {"progressive 29.97 to 23.97, RGB32",
       L"rgb32_2997.avi",
       23.97f,
       ZMCOMBINE_Progressive,
       0,
       417188,
       {Rgb(0, 0), Rgb(417188, 1), Rgb(834376, 3), Rgb(1251564, 4), Rgb(1668752, 5),
        Rgb(2085940, 6), Rgb(2503128, 8), Rgb(2920316, 9), Rgb(3337504, 10),
        // the end of the stream: the slot that the last frame still claims
        Rgb(3754692, 11)}},
      {"field 29.97 to 59.94, YUY2", L"yuy2_2997.avi", 59.94f, ZMCOMBINE_Field, 0, 166833,
       Fields2997To5994()},
      {"field 29.97 to 23.97, YUY2",
       L"yuy2_2997.avi",
       23.97f,
       ZMCOMBINE_Field,
       0,
       417188,
       {Weave(0, 0, 0, 1, 0), Weave(417188, 1, 1, 2, 1), Weave(834376, 3, 0, 3, 1),
        Weave(1251564, 4, 0, 5, 0), Weave(1668752, 5, 1, 6, 0), Weave(2085940, 6, 1, 7, 1),
        Weave(2503128, 8, 0, 8, 1), Weave(2920316, 9, 0, 10, 0), Weave(3337504, 10, 1, 11, 0),
        Weave(3754692, 11, 0, 11, 1)}},
      // 29.97 passes through at 30; frames 4 and 5 are missing from the clip, so their
      // slots are filled with repeats of frame 3.
      {"pass-through 29.97 at 30 with gap filling, YUY2",
       L"yuy2_2997_gap.avi",
       30.0f,
       ZMCOMBINE_Progressive,
       ZMFILL_Gaps,
       333333,
       {Yuy2(0, 0), Yuy2(333333, 1), Yuy2(666666, 2), Yuy2(999999, 3), Yuy2(1333332, 3),
        Yuy2(1666665, 3), Yuy2(1999998, 6), Yuy2(2333331, 7), Yuy2(2666664, 8), Yuy2(2999997, 9),
        Yuy2(3333330, 10), Yuy2(3666663, 11), Yuy2(3999996, 12), Yuy2(4333329, 13)}},
      {"pass-through 29.97 at 30 without filling, YUY2",
       L"yuy2_2997_gap.avi",
       30.0f,
       ZMCOMBINE_Progressive,
       0,
       333333,
       {Yuy2(0, 0), Yuy2(333333, 1), Yuy2(666666, 2), Yuy2(999999, 3), Yuy2(1999998, 6),
        Yuy2(2333331, 7), Yuy2(2666664, 8), Yuy2(2999997, 9), Yuy2(3333330, 10), Yuy2(3666663, 11),
        Yuy2(3999996, 12), Yuy2(4333329, 13)}},
      // The splitter's own 4:2:0 and UYVY types, with the decoder formats switched on.
      {"field 29.97 to 59.94, I420", L"i420_2997.avi", 59.94f, ZMCOMBINE_Field, 0, 166833,
       Fields2997To5994(), kSubtypeI420, TRUE},
      {"progressive 29.97 to 23.97, UYVY",
       L"uyvy_2997.avi",
       23.97f,
       ZMCOMBINE_Progressive,
       0,
       417188,
       {Yuy2(0, 0), Yuy2(417188, 1), Yuy2(834376, 3), Yuy2(1251564, 4), Yuy2(1668752, 5),
        Yuy2(2085940, 6), Yuy2(2503128, 8), Yuy2(2920316, 9), Yuy2(3337504, 10), Yuy2(3754692, 11)},
       MEDIASUBTYPE_UYVY,
       TRUE},
  };
}

void PrintTo(const GraphCase& c, std::ostream* os) { *os << c.name; }

class GraphRoads : public ::testing::TestWithParam<GraphCase> {};

TEST_P(GraphRoads, OutputSlotsFollowTheRules) {
  const GraphCase& c = GetParam();
  ConverterGraph graph;
  ASSERT_EQ(
      graph.Build(MediaPath(c.clip), {c.outputFps, c.mode, c.fillFlags, c.acceptDecoderFormats}),
      S_OK);
  EXPECT_EQ(graph.outputFrameTime(), c.duration);
  if (c.acceptDecoderFormats) {
    EXPECT_TRUE(IsEqualGUID(graph.outputSubtype(), c.subtype));
  }
  HRESULT run = graph.RunToCompletion(kGraphTimeoutMs);
  std::vector<OutputFrame> frames = graph.TakeFrames();
  ASSERT_EQ(run, S_OK) << frames.size() << " frames arrived";
  ASSERT_EQ(frames.size(), c.expected.size());
  for (size_t k = 0; k < frames.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "output frame " << k);
    EXPECT_EQ(frames[k].start, c.expected[k].start);
    EXPECT_EQ(frames[k].stop, c.expected[k].start + c.duration);
    EXPECT_EQ(frames[k].line0, c.expected[k].line0);
    EXPECT_EQ(frames[k].line1, c.expected[k].line1);
  }
}

INSTANTIATE_TEST_SUITE_P(Wine, GraphRoads, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<GraphCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p) {
                             if (isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

struct SeekCase {
  const char* name;
  LONGLONG position;
  std::vector<int> sources;  // the clip frame of each output slot, in order
};

void PrintTo(const SeekCase& c, std::ostream* os) { *os << c.name; }

class GraphSeeking : public ::testing::TestWithParam<SeekCase> {};

// Seeking through the graph reaches the splitter through the converter's output pin. The
// splitter starts at the first frame at or after the position, stamped relative to it (frame
// 30 of a seek to one second at 1000); the new segment starts the output grid again at 0, and
// the rest of the clip goes through the same 29.97 to 23.97 cadence.
TEST_P(GraphSeeking, SeekPassesUpstreamAndRestartsTheGrid) {
  const SeekCase& c = GetParam();
  ConverterGraph graph;
  ASSERT_EQ(graph.Build(MediaPath(L"rgb32_2997_long.avi"), {23.97f, ZMCOMBINE_Progressive, 0}),
            S_OK);
  ASSERT_NE(graph.seeking(), nullptr);

  // The graph's duration and the one the converter's output pin passes on are the splitter's.
  ComPtr<IMediaSeeking> pinSeeking;
  ASSERT_EQ(graph.OutputPinSeeking(&pinSeeking), S_OK);
  LONGLONG duration = 0;
  ASSERT_EQ(graph.seeking()->GetDuration(&duration), S_OK);
  EXPECT_EQ(duration, 20020000);  // 60 frames of 1001/30000 s
  duration = 0;
  ASSERT_EQ(pinSeeking->GetDuration(&duration), S_OK);
  EXPECT_EQ(duration, 20020000);

  LONGLONG start = c.position;
  ASSERT_EQ(graph.seeking()->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr,
                                          AM_SEEKING_NoPositioning),
            S_OK);
  LONGLONG current = -1;
  ASSERT_EQ(graph.seeking()->GetCurrentPosition(&current), S_OK);
  EXPECT_EQ(current, c.position);
  current = -1;
  ASSERT_EQ(pinSeeking->GetCurrentPosition(&current), S_OK);
  EXPECT_EQ(current, c.position);

  HRESULT run = graph.RunToCompletion(kGraphTimeoutMs);
  std::vector<OutputFrame> frames = graph.TakeFrames();
  ASSERT_EQ(run, S_OK) << frames.size() << " frames arrived";
  ASSERT_EQ(frames.size(), c.sources.size());
  for (size_t k = 0; k < frames.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "output frame " << k);
    const REFERENCE_TIME slot = static_cast<REFERENCE_TIME>(k) * 417188;
    EXPECT_EQ(frames[k].start, slot);
    EXPECT_EQ(frames[k].stop, slot + 417188);
    EXPECT_EQ(frames[k].line0, (LineSource{c.sources[k], 1}));
    EXPECT_EQ(frames[k].line1, (LineSource{c.sources[k], 0}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Wine, GraphSeeking,
    ::testing::Values(
        SeekCase{"OneSecond", 10000000, {30, 31, 33, 34, 35, 36, 38, 39, 40, 41, 43, 44,
                                         45, 46, 48, 49, 50, 51, 53, 54, 55, 56, 58, 59}},
        SeekCase{"HalfASecond", 5000000, {15, 16, 18, 19, 20, 21, 23, 24, 25, 26, 28, 29,
                                          30, 31, 33, 34, 35, 36, 38, 39, 40, 41, 43, 44,
                                          45, 46, 48, 49, 50, 51, 53, 54, 55, 56, 58, 59}}),
    [](const ::testing::TestParamInfo<SeekCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wine_suite
