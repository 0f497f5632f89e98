// The element through GStreamer's check harness: the golden cadences, counters, times and flags,
// the weave's field order, caps changes, seeks, segments, gaps and refused caps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/gst/element_harness.h"
#include "tests/golden/golden_slots.h"

namespace {

// 8 x 4 YUY2 at `rate` ("25/1"), with further caps fields.
std::string Yuy2(const std::string& rate, const std::string& more = "") {
  return "video/x-raw,format=YUY2,width=8,height=4,framerate=" + rate + more;
}

constexpr const char* kInterleavedTff = ",interlace-mode=interleaved,field-order=top-field-first";

// A rate as a fraction whose single-precision value is the golden case's own.
std::string RateOf(float fps) {
  return std::to_string(static_cast<int>(fps * 100.0f + 0.5f)) + "/100";
}

// Line 0 or 1 of a woven picture: the first line of field `field` of the pair from `frame`.
int FieldByte(int frame, int field) { return 16 * (frame + field / 2) + field % 2; }

class GoldenCadence : public ::testing::TestWithParam<GoldenCase> {};

// Every case with the buffers' durations and without: a frame lasts until the next one
// starts, and the last one the input frame time.
TEST_P(GoldenCadence, TheElementMakesTheGoldenSlots) {
  const GoldenCase& c = GetParam();
  const bool field = c.mode == ZMCOMBINE_Field;
  for (const bool durations : {true, false}) {
    ElementHarness h(field ? "mode=field" : "",
                     Yuy2(RateOf(c.inputFps), field ? kInterleavedTff : ""),
                     "video/x-raw,framerate=" + RateOf(c.outputFps));
    for (int n = 0; n < c.frames; ++n) {
      ASSERT_EQ(h.Push(n, n * c.t, durations ? c.t : -1), GST_FLOW_OK) << "frame " << n;
    }
    h.EndOfStream();
    const std::vector<OutputBuffer> out = h.Pull();
    const std::vector<GoldenSlot> golden = ReadGolden(c.file);
    ASSERT_EQ(out.size(), golden.size()) << "durations " << durations;
    for (size_t k = 0; k < golden.size(); ++k) {
      const GoldenSlot& g = golden[k];
      EXPECT_EQ(out[k].start, g.start) << "slot " << k << ", durations " << durations;
      if (field) {
        // Top field first: the opening field on the even lines, the closing one on the odd.
        EXPECT_EQ(out[k].line0, FieldByte(g.frame, g.opening)) << "slot " << k;
        EXPECT_EQ(out[k].line1, FieldByte(g.frame, g.closing)) << "slot " << k;
      } else {
        EXPECT_EQ(out[k].line0, 16 * g.frame) << "slot " << k << ", durations " << durations;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenCadence, ::testing::ValuesIn(kGoldenCases), GoldenCaseName);

// Counters at the end of the stream, with videorate's meanings, for regular input.
struct CounterCase {
  const char* name;
  const char* properties;
  const char* inputRate;
  const char* outputRate;
  int frames;
  int64_t t;
  uint64_t out, duplicate, drop, made;
};

const CounterCase kCounterCases[] = {
    {"double", "", "25/1", "50/1", 5, 400000, 10, 5, 0, 0},
    {"half", "", "50/1", "25/1", 10, 200000, 5, 0, 5, 0},
    {"same", "", "25/1", "25/1", 6, 400000, 6, 0, 0, 0},
    {"pulldown", "", "2397/100", "2997/100", 8, 417188, 10, 2, 0, 0},
    {"blend", "interpolation=blend", "25/1", "50/1", 5, 400000, 10, 1, 0, 4},
    {"motion", "interpolation=motion", "25/1", "50/1", 5, 400000, 10, 1, 0, 4},
    {"blend down", "interpolation=blend", "2997/100", "2397/100", 10, 333667, 8, 0, 8, 6},
    // Progressive frames in the field mode are taken whole, and interpolated.
    {"field mode, progressive", "mode=field interpolation=blend", "25/1", "50/1", 5, 400000, 10, 1,
     0, 4},
};

TEST(ElementCounters, CountWhatWasShown) {
  for (const CounterCase& c : kCounterCases) {
    ElementHarness h(c.properties, Yuy2(c.inputRate),
                     std::string("video/x-raw,framerate=") + c.outputRate);
    PushRegularFrames(&h, c.frames, c.t);
    h.EndOfStream();
    const std::vector<OutputBuffer> out = h.Pull();
    EXPECT_EQ(out.size(), c.out) << c.name;
    EXPECT_EQ(h.Count("in"), static_cast<uint64_t>(c.frames)) << c.name;
    EXPECT_EQ(h.Count("out"), c.out) << c.name;
    EXPECT_EQ(h.Count("duplicate"), c.duplicate) << c.name;
    EXPECT_EQ(h.Count("drop"), c.drop) << c.name;
    EXPECT_EQ(h.Count("made"), c.made) << c.name;
    EXPECT_EQ(h.Count("in") - h.Count("drop") + h.Count("duplicate") + h.Count("made"),
              h.Count("out"))
        << c.name;
  }
}

TEST(ElementFrames, TimesFlagsAndOffsetsOfTheOutput) {
  ElementHarness h("", Yuy2("25/1"), "video/x-raw,framerate=50/1");
  ASSERT_EQ(h.Push(0, 0, 400000, GST_BUFFER_FLAG_DISCONT), GST_FLOW_OK);
  ASSERT_EQ(h.Push(1, 400000, 400000), GST_FLOW_OK);
  ASSERT_EQ(h.Push(2, 800000, 400000), GST_FLOW_OK);
  const std::vector<OutputBuffer> out = h.Pull();
  ASSERT_EQ(out.size(), 4u);
  for (size_t k = 0; k < out.size(); ++k) {
    EXPECT_EQ(out[k].start, static_cast<int64_t>(k) * 200000) << k;
    EXPECT_EQ(out[k].duration, 200000) << k;
    // Only the first frame after a discontinuity says so.
    EXPECT_EQ((out[k].flags & GST_BUFFER_FLAG_DISCONT) != 0, k == 0) << k;
  }
}

// Blended pictures: the two frames weighted by the slot's place between them, in every plane
// of the 8-bit formats.
TEST(ElementFrames, BlendWeighsTheTwoFrames) {
  for (const char* format : {"YUY2", "UYVY", "BGRx", "NV12", "I420", "YV12"}) {
    ElementHarness h("interpolation=blend",
                     std::string("video/x-raw,width=8,height=4,framerate=25/1,format=") + format,
                     "video/x-raw,framerate=100/1");
    ASSERT_EQ(h.Push(0, 0, 400000), GST_FLOW_OK);
    ASSERT_EQ(h.Push(8, 400000, 400000), GST_FLOW_OK);
    const int expected[] = {0, 32, 64, 96};  // 128 x phase, phases 0, 1/4, 1/2, 3/4
    for (int k = 0; k < 4; ++k) {
      GstBuffer* out = gst_harness_pull(h.Harness());
      for (guint p = 0; p < GST_VIDEO_INFO_N_PLANES(&h.Info()); ++p) {
        EXPECT_NEAR(LineByte(h.Info(), out, 0, static_cast<int>(p)), expected[k], 1)
            << format << ", frame " << k << ", plane " << p;
      }
      gst_buffer_unref(out);
    }
  }
}

// The weave's field order follows GStreamer's: the top field is line 0, and a top-field-first
// frame's first field is the top one, whether the caps or the buffer's flags say so. The second
// output frame of 25 to 50 weaves the first frame's second field and the next frame's first.
struct WeaveOrderCase {
  const char* name;
  const char* caps;
  guint flags;
  int lines[4];  // LineByte expected of output lines 0 .. 3 (frames 0 and 1)
};

const WeaveOrderCase kWeaveOrderCases[] = {
    {"caps tff", ",interlace-mode=interleaved,field-order=top-field-first", 0, {1, 16, 3, 18}},
    {"caps bff", ",interlace-mode=interleaved,field-order=bottom-field-first", 0, {17, 0, 19, 2}},
    {"flags tff",
     ",interlace-mode=mixed",
     GST_VIDEO_BUFFER_FLAG_INTERLACED | GST_VIDEO_BUFFER_FLAG_TFF,
     {1, 16, 3, 18}},
    {"flags bff", ",interlace-mode=mixed", GST_VIDEO_BUFFER_FLAG_INTERLACED, {17, 0, 19, 2}},
    {"interleaved, order by flag",
     ",interlace-mode=interleaved",
     GST_VIDEO_BUFFER_FLAG_TFF,
     {1, 16, 3, 18}},
    {"mixed, progressive frame", ",interlace-mode=mixed", 0, {0, 1, 2, 3}},
};

TEST(ElementWeave, FieldOrderOfTheInput) {
  for (const WeaveOrderCase& c : kWeaveOrderCases) {
    ElementHarness h(
        "mode=field",
        "video/x-raw,format=YUY2,width=8,height=4,framerate=25/1" + std::string(c.caps),
        "video/x-raw,framerate=50/1");
    ASSERT_EQ(h.Push(0, 0, 400000, c.flags), GST_FLOW_OK);
    ASSERT_EQ(h.Push(1, 400000, 400000, c.flags), GST_FLOW_OK);
    GstBuffer* first = gst_harness_pull(h.Harness());
    GstBuffer* second = gst_harness_pull(h.Harness());
    for (int line = 0; line < 4; ++line) {
      EXPECT_EQ(LineByte(h.Info(), second, line), c.lines[line]) << c.name << ", line " << line;
    }
    // The output frame keeps the input's interlacing marks.
    EXPECT_EQ(
        GST_BUFFER_FLAGS(second) & (GST_VIDEO_BUFFER_FLAG_INTERLACED | GST_VIDEO_BUFFER_FLAG_TFF),
        c.flags)
        << c.name;
    gst_buffer_unref(first);
    gst_buffer_unref(second);
  }
}

// Every format is woven plane by plane: a 4:2:0 chroma plane's line k goes with field k mod 2,
// so in the second frame of 25 to 50 (fields 1 and 2, top first) its two lines are the first
// frame's chroma line 1 and the next frame's chroma line 0.
TEST(ElementWeave, EveryFormatPlaneByPlane) {
  struct Case {
    const char* format;
    std::vector<std::vector<int>> planes;  // LineByte expected of each plane's lines
  } const cases[] = {
      {"BGRx", {{1, 16, 3, 18}}},
      {"YUY2", {{1, 16, 3, 18}}},
      {"UYVY", {{1, 16, 3, 18}}},
      {"Y210", {{1, 16, 3, 18}}},
      {"NV12", {{1, 16, 3, 18}, {1, 16}}},
      {"I420", {{1, 16, 3, 18}, {1, 16}, {1, 16}}},
      {"YV12", {{1, 16, 3, 18}, {1, 16}, {1, 16}}},
      {"P010_10LE", {{1, 16, 3, 18}, {1, 16}}},
  };
  for (const Case& c : cases) {
    ElementHarness h("mode=field",
                     std::string("video/x-raw,width=8,height=4,framerate=25/1,format=") + c.format +
                         kInterleavedTff,
                     "video/x-raw,framerate=50/1");
    ASSERT_EQ(h.Push(0, 0, 400000), GST_FLOW_OK);
    ASSERT_EQ(h.Push(1, 400000, 400000), GST_FLOW_OK);
    GstBuffer* first = gst_harness_pull(h.Harness());
    GstBuffer* second = gst_harness_pull(h.Harness());
    for (size_t p = 0; p < c.planes.size(); ++p) {
      for (size_t line = 0; line < c.planes[p].size(); ++line) {
        EXPECT_EQ(LineByte(h.Info(), second, static_cast<int>(line), static_cast<int>(p)),
                  c.planes[p][line])
            << c.format << ", plane " << p << ", line " << line;
      }
    }
    gst_buffer_unref(first);
    gst_buffer_unref(second);
  }
}

TEST(ElementWeave, OutputCapsKeepTheInterlacing) {
  ElementHarness h("mode=field",
                   Yuy2("25/1", ",interlace-mode=interleaved,field-order=bottom-field-first"),
                   "video/x-raw,framerate=50/1");
  ASSERT_EQ(h.Push(0, 0, 400000), GST_FLOW_OK);
  GstCaps* caps = gst_pad_get_current_caps(h.Harness()->sinkpad);
  ASSERT_NE(caps, nullptr);
  GstVideoInfo info;
  ASSERT_TRUE(gst_video_info_from_caps(&info, caps));
  EXPECT_EQ(GST_VIDEO_INFO_INTERLACE_MODE(&info), GST_VIDEO_INTERLACE_MODE_INTERLEAVED);
  EXPECT_EQ(GST_VIDEO_INFO_FIELD_ORDER(&info), GST_VIDEO_FIELD_ORDER_BOTTOM_FIELD_FIRST);
  EXPECT_EQ(GST_VIDEO_INFO_FPS_N(&info), 50);
  gst_caps_unref(caps);
}

// A new size in mid-stream: the frame kept from before is shown out under the old caps, in
// the slots it still claims, and the grid goes on.
TEST(ElementCaps, ANewSizeInMidStreamIsFollowed) {
  ElementHarness h("", Yuy2("25/1"), "video/x-raw,framerate=50/1");
  ASSERT_EQ(h.Push(0, 0, 400000), GST_FLOW_OK);
  ASSERT_EQ(h.Push(1, 400000, 400000), GST_FLOW_OK);
  h.ChangeInputCaps("video/x-raw,format=YUY2,width=16,height=4,framerate=25/1");
  ASSERT_EQ(h.Push(2, 800000, 400000), GST_FLOW_OK);
  ASSERT_EQ(h.Push(3, 1200000, 400000), GST_FLOW_OK);
  h.EndOfStream();
  const std::vector<OutputBuffer> out = h.Pull();
  ASSERT_EQ(out.size(), 8u);
  for (size_t k = 0; k < out.size(); ++k) {
    EXPECT_EQ(out[k].start, static_cast<int64_t>(k) * 200000) << k;
    EXPECT_EQ(out[k].size, k < 4 ? 64u : 128u) << k;
    EXPECT_EQ(out[k].line0, 16 * static_cast<int>(k / 2)) << k;
  }
}

// A new format in mid-stream: the kept frame goes out in the old one.
TEST(ElementCaps, ANewFormatInMidStreamIsFollowed) {
  ElementHarness h("", Yuy2("25/1"), "video/x-raw,framerate=50/1");
  ASSERT_EQ(h.Push(0, 0, 400000), GST_FLOW_OK);
  h.ChangeInputCaps("video/x-raw,format=I420,width=8,height=4,framerate=25/1");
  ASSERT_EQ(h.Push(1, 400000, 400000), GST_FLOW_OK);
  h.EndOfStream();
  const std::vector<OutputBuffer> out = h.Pull();
  ASSERT_EQ(out.size(), 4u);
  const gsize sizes[] = {64, 64, 48, 48};  // 8 x 4 YUY2, then I420
  for (size_t k = 0; k < out.size(); ++k) {
    EXPECT_EQ(out[k].size, sizes[k]) << k;
    EXPECT_EQ(out[k].line0, 16 * static_cast<int>(k / 2)) << k;
  }
  GstCaps* caps = gst_pad_get_current_caps(h.Harness()->sinkpad);
  GstVideoInfo info;
  ASSERT_TRUE(gst_video_info_from_caps(&info, caps));
  EXPECT_EQ(GST_VIDEO_INFO_FORMAT(&info), GST_VIDEO_FORMAT_I420);
  gst_caps_unref(caps);
}

// Input lines padded wider than the output's (a video meta's stride): woven and blended frames
// are made through a picture of the input's arrangement and copied line by line.
TEST(ElementCaps, PaddedInputLines) {
  for (const char* properties : {"mode=field", "interpolation=blend"}) {
    ElementHarness h(properties, Yuy2("25/1", kInterleavedTff), "video/x-raw,framerate=50/1");
    for (int n = 0; n < 2; ++n) {
      const int stride = 64;
      GstBuffer* buffer = gst_buffer_new_allocate(nullptr, stride * 4, nullptr);
      GstMapInfo map;
      gst_buffer_map(buffer, &map, GST_MAP_WRITE);
      for (int line = 0; line < 4; ++line) memset(map.data + line * stride, 16 * n + line, stride);
      gst_buffer_unmap(buffer, &map);
      gsize offsets[GST_VIDEO_MAX_PLANES] = {0};
      gint strides[GST_VIDEO_MAX_PLANES] = {stride};
      gst_buffer_add_video_meta_full(buffer, GST_VIDEO_FRAME_FLAG_NONE, GST_VIDEO_FORMAT_YUY2, 8, 4,
                                     1, offsets, strides);
      GST_BUFFER_PTS(buffer) = n * 40 * GST_MSECOND;
      GST_BUFFER_DURATION(buffer) = 40 * GST_MSECOND;
      ASSERT_EQ(gst_harness_push(h.Harness(), buffer), GST_FLOW_OK);
    }
    const std::vector<OutputBuffer> out = h.Pull();
    ASSERT_EQ(out.size(), 2u) << properties;
    // The second frame: fields 1 and 2 woven (lines 1 of frame 0, 0 of frame 1), or the blend
    // half way (lines 0: 0 and 16).
    const bool weave = std::string(properties) == "mode=field";
    EXPECT_EQ(out[1].line0, weave ? 1 : 8) << properties;
    EXPECT_EQ(out[1].line1, weave ? 16 : 9) << properties;
  }
}

// A seek: flush, a new segment further on; nothing from before it comes out after it, and the
// grid starts at the new segment.
TEST(ElementSegments, ASeekLeavesNothingStale) {
  ElementHarness h("", Yuy2("25/1"), "video/x-raw,framerate=50/1");
  ASSERT_EQ(h.Push(0, 0, 400000), GST_FLOW_OK);
  ASSERT_EQ(h.Push(1, 400000, 400000), GST_FLOW_OK);
  h.Pull();
  ASSERT_TRUE(gst_harness_push_event(h.Harness(), gst_event_new_flush_start()));
  ASSERT_TRUE(gst_harness_push_event(h.Harness(), gst_event_new_flush_stop(TRUE)));
  GstSegment segment;
  gst_segment_init(&segment, GST_FORMAT_TIME);
  segment.start = 10 * GST_SECOND;
  segment.time = 10 * GST_SECOND;
  segment.position = 10 * GST_SECOND;
  ASSERT_TRUE(gst_harness_push_event(h.Harness(), gst_event_new_segment(&segment)));
  const int64_t at = 100000000;  // 10 s
  ASSERT_EQ(h.Push(5, at, 400000), GST_FLOW_OK);
  ASSERT_EQ(h.Push(6, at + 400000, 400000), GST_FLOW_OK);
  h.EndOfStream();
  const std::vector<OutputBuffer> out = h.Pull();
  ASSERT_EQ(out.size(), 4u);
  const int frames[] = {5, 5, 6, 6};
  for (size_t k = 0; k < out.size(); ++k) {
    EXPECT_EQ(out[k].start, at + static_cast<int64_t>(k) * 200000) << k;
    EXPECT_EQ(out[k].line0, 16 * frames[k]) << k;
  }
  EXPECT_NE(out[0].flags & GST_BUFFER_FLAG_DISCONT, 0u);
  // Frame 1, kept when the flush came, was never shown.
  EXPECT_EQ(h.Count("drop"), 1u);
}

// A textured 160 x 96 YUY2 picture moved `shift` pixels across: something for the motion search.
GstBuffer* MovedPicture(const GstVideoInfo& info, int shift, GstClockTime pts) {
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr);
  GstMapInfo map;
  gst_buffer_map(buffer, &map, GST_MAP_WRITE);
  const int stride = GST_VIDEO_INFO_PLANE_STRIDE(&info, 0);
  for (int y = 0; y < GST_VIDEO_INFO_HEIGHT(&info); ++y) {
    for (int x = 0; x < stride; ++x) {
      const uint32_t at = static_cast<uint32_t>(x / 2 + shift) * 2654435761u ^ (y * 40503u);
      map.data[y * stride + x] = static_cast<uint8_t>((at >> 13) ^ (at >> 5));
    }
  }
  gst_buffer_unmap(buffer, &map);
  GST_BUFFER_PTS(buffer) = pts;
  GST_BUFFER_DURATION(buffer) = 40 * GST_MSECOND;
  return buffer;
}

std::vector<uint8_t> MadeAfter(bool seekFirst) {
  ElementHarness h("interpolation=motion",
                   "video/x-raw,format=YUY2,width=160,height=96,framerate=25/1",
                   "video/x-raw,framerate=50/1");
  if (seekFirst) {
    for (int n = 0; n < 4; ++n) {
      EXPECT_EQ(gst_harness_push(h.Harness(), MovedPicture(h.Info(), -9 * n, n * 40 * GST_MSECOND)),
                GST_FLOW_OK);
    }
    h.Pull();
    gst_harness_push_event(h.Harness(), gst_event_new_flush_start());
    gst_harness_push_event(h.Harness(), gst_event_new_flush_stop(TRUE));
    GstSegment segment;
    gst_segment_init(&segment, GST_FORMAT_TIME);
    gst_harness_push_event(h.Harness(), gst_event_new_segment(&segment));
  }
  for (int n = 0; n < 2; ++n) {
    EXPECT_EQ(gst_harness_push(h.Harness(), MovedPicture(h.Info(), 5 * n, n * 40 * GST_MSECOND)),
              GST_FLOW_OK);
  }
  gst_buffer_unref(gst_harness_pull(h.Harness()));
  GstBuffer* made = gst_harness_pull(h.Harness());
  GstMapInfo map;
  gst_buffer_map(made, &map, GST_MAP_READ);
  std::vector<uint8_t> bytes(map.data, map.data + map.size);
  gst_buffer_unmap(made, &map);
  gst_buffer_unref(made);
  return bytes;
}

// After a seek the motion frames are those of a fresh start: no motion of the frames before
// it seeds the search.
TEST(ElementSegments, ASeekLeavesNoMotionBehind) { EXPECT_EQ(MadeAfter(true), MadeAfter(false)); }

// A new segment without a flush: the old segment's last frame is shown before it.
TEST(ElementSegments, ANewSegmentShowsTheLastFrameFirst) {
  ElementHarness h("", Yuy2("25/1"), "video/x-raw,framerate=50/1");
  PushRegularFrames(&h, 3, 400000);
  GstSegment segment;
  gst_segment_init(&segment, GST_FORMAT_TIME);
  ASSERT_TRUE(gst_harness_push_event(h.Harness(), gst_event_new_segment(&segment)));
  const std::vector<OutputBuffer> out = h.Pull();
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[5].line0, 32);
  EXPECT_EQ(h.Count("drop"), 0u);
}

// Times that jump further than a minute restart the grid instead of filling the jump.
TEST(ElementSegments, AJumpRestartsTheGrid) {
  ElementHarness h("", Yuy2("25/1"), "video/x-raw,framerate=50/1");
  ASSERT_EQ(h.Push(0, 0, 400000), GST_FLOW_OK);
  const int64_t hour = int64_t{3600} * 10000000;
  ASSERT_EQ(h.Push(1, hour, 400000), GST_FLOW_OK);
  ASSERT_EQ(h.Push(2, hour + 400000, 400000), GST_FLOW_OK);
  h.EndOfStream();
  const std::vector<OutputBuffer> out = h.Pull();
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[1].start, 200000);
  EXPECT_EQ(out[2].start, hour);
  EXPECT_NE(out[2].flags & GST_BUFFER_FLAG_DISCONT, 0u);
}

// The pass-through road's fills: repeats into empty slots (buffers apart, a GAP event) and up
// to the segment's stop, drops of a frame whose slot is taken.
struct FillCase {
  const char* name;
  const char* properties;
  std::vector<int64_t> starts;  // frames of 400000 units; -1: a GAP event of 800000 units next
  GstClockTime segmentStop;
  std::vector<std::pair<int64_t, int>> slots;  // start and frame of each output
  uint64_t duplicate, drop;
};

TEST(ElementFills, PassThroughFillsAndDrops) {
  const FillCase cases[] = {
      {"no fill",
       "",
       {0, 400000, 1200000},
       GST_CLOCK_TIME_NONE,
       {{0, 0}, {400000, 1}, {1200000, 2}},
       0,
       0},
      {"gap",
       "fill-gaps=true",
       {0, 400000, 1200000},
       GST_CLOCK_TIME_NONE,
       {{0, 0}, {400000, 1}, {800000, 1}, {1200000, 2}},
       1,
       0},
      {"double",
       "fill-gaps=true",
       {0, 400000, 500000, 800000},
       GST_CLOCK_TIME_NONE,
       {{0, 0}, {400000, 1}, {800000, 3}},
       0,
       1},
      {"gap event",
       "fill-gaps=true",
       {0, 400000, -1, 1600000},
       GST_CLOCK_TIME_NONE,
       {{0, 0}, {400000, 1}, {800000, 1}, {1200000, 1}, {1600000, 3}},
       2,
       0},
      {"gap event, no fill",
       "",
       {0, 400000, -1, 1600000},
       GST_CLOCK_TIME_NONE,
       {{0, 0}, {400000, 1}, {1600000, 3}},
       0,
       0},
      {"end",
       "fill-end=true",
       {0, 400000},
       200 * GST_MSECOND,
       {{0, 0}, {400000, 1}, {800000, 1}, {1200000, 1}, {1600000, 1}},
       3,
       0},
  };
  for (const FillCase& c : cases) {
    ElementHarness h(c.properties, Yuy2("25/1"), "video/x-raw,framerate=25/1");
    if (GST_CLOCK_TIME_IS_VALID(c.segmentStop)) {
      GstSegment segment;
      gst_segment_init(&segment, GST_FORMAT_TIME);
      segment.stop = c.segmentStop;
      gst_harness_push_event(h.Harness(), gst_event_new_segment(&segment));
    }
    int frame = 0;
    int64_t last = 0;
    for (int64_t start : c.starts) {
      if (start < 0) {
        gst_harness_push_event(
            h.Harness(), gst_event_new_gap((last + 400000) * kNsPerUnit, 800000 * kNsPerUnit));
        ++frame;
        continue;
      }
      ASSERT_EQ(h.Push(frame++, start, 400000), GST_FLOW_OK) << c.name;
      last = start;
    }
    h.EndOfStream();
    const std::vector<OutputBuffer> out = h.Pull();
    ASSERT_EQ(out.size(), c.slots.size()) << c.name;
    for (size_t k = 0; k < out.size(); ++k) {
      EXPECT_EQ(out[k].start, c.slots[k].first) << c.name << ", slot " << k;
      EXPECT_EQ(out[k].line0, 16 * c.slots[k].second) << c.name << ", slot " << k;
    }
    EXPECT_EQ(h.Count("duplicate"), c.duplicate) << c.name;
    EXPECT_EQ(h.Count("drop"), c.drop) << c.name;
  }
}

// On the conversion road a GAP event goes no further while a frame is kept: the next pair fills
// the gap's slots with it.
TEST(ElementFills, TheConversionRoadFillsAGapItself) {
  ElementHarness h("", Yuy2("25/1"), "video/x-raw,framerate=50/1");
  ASSERT_EQ(h.Push(0, 0, 400000), GST_FLOW_OK);
  while (GstEvent* event = gst_harness_try_pull_event(h.Harness())) gst_event_unref(event);
  gst_harness_push_event(h.Harness(), gst_event_new_gap(40 * GST_MSECOND, 80 * GST_MSECOND));
  ASSERT_EQ(h.Push(3, 1200000, 400000), GST_FLOW_OK);
  h.EndOfStream();
  int gaps = 0;
  while (GstEvent* event = gst_harness_try_pull_event(h.Harness())) {
    if (GST_EVENT_TYPE(event) == GST_EVENT_GAP) ++gaps;
    gst_event_unref(event);
  }
  EXPECT_EQ(gaps, 0);
  const std::vector<OutputBuffer> out = h.Pull();
  ASSERT_EQ(out.size(), 8u);
  for (size_t k = 0; k < out.size(); ++k) {
    EXPECT_EQ(out[k].start, static_cast<int64_t>(k) * 200000) << k;
    EXPECT_EQ(out[k].line0, k < 6 ? 0 : 48) << k;
  }
}

// Caps the element cannot convert are refused when they are negotiated, with the reason.
TEST(ElementCaps, BadCapsAreRefusedWithTheReason) {
  struct Case {
    const char* caps;
    const char* reason;
  } const cases[] = {
      {"video/x-raw,format=NV12,width=9,height=4,framerate=25/1", "NV12 needs an even width"},
      {"video/x-raw,format=I420,width=8,height=5,framerate=25/1", "I420 needs an even height"},
      {"video/x-raw,format=YUY2,width=7,height=4,framerate=25/1", "YUY2 needs an even width"},
      {"video/x-raw,format=P010_10LE,width=8,height=3,framerate=25/1",
       "P010_10LE needs an even height"},
      {"video/x-raw,format=Y210,width=5,height=4,framerate=25/1", "Y210 needs an even width"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(StartGstreamer());
    GstHarness* h = gst_harness_new("zmframerate");
    GstBus* bus = gst_bus_new();
    gst_element_set_bus(h->element, bus);
    gst_harness_set_sink_caps_str(h, "video/x-raw,framerate=50/1");
    gst_harness_set_src_caps_str(h, c.caps);
    GstVideoInfo info;
    GstCaps* caps = gst_caps_from_string(c.caps);
    gst_video_info_from_caps(&info, caps);
    gst_caps_unref(caps);
    EXPECT_EQ(gst_harness_push(h, FramePicture(info, 0, 0, 40 * GST_MSECOND)),
              GST_FLOW_NOT_NEGOTIATED)
        << c.caps;
    GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    ASSERT_NE(message, nullptr) << c.caps;
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    EXPECT_NE(std::string(error->message).find(c.reason), std::string::npos) << error->message;
    g_error_free(error);
    gst_message_unref(message);
    gst_element_set_bus(h->element, nullptr);
    gst_object_unref(bus);
    gst_harness_teardown(h);
  }
}

// The conversion road holds a frame until the next one comes: one input frame more latency.
TEST(ElementQueries, LatencyOfTheHeldFrame) {
  struct Case {
    const char* inputRate;
    const char* outputRate;
    GstClockTime added;
  } const cases[] = {
      {"25/1", "50/1", 40 * GST_MSECOND},
      {"50/1", "25/1", 20 * GST_MSECOND},
      {"25/1", "25/1", 0},
  };
  for (const Case& c : cases) {
    ElementHarness h("", Yuy2(c.inputRate), std::string("video/x-raw,framerate=") + c.outputRate);
    gst_harness_set_upstream_latency(h.Harness(), 5 * GST_MSECOND);
    EXPECT_EQ(gst_harness_query_latency(h.Harness()), 5 * GST_MSECOND + c.added) << c.inputRate;
  }
}

// Upstream is offered the video meta (lines at its own pitches) only when downstream takes it:
// whole frames go downstream as upstream laid them out.
TEST(ElementQueries, VideoMetaOnlyWhenDownstreamTakesIt) {
  for (const bool downstream : {true, false}) {
    ASSERT_TRUE(StartGstreamer());
    GstHarness* h = gst_harness_new("zmframerate");
    if (downstream) gst_harness_add_propose_allocation_meta(h, GST_VIDEO_META_API_TYPE, nullptr);
    gst_harness_set_sink_caps_str(h, "video/x-raw,framerate=50/1");
    gst_harness_set_src_caps_str(h, Yuy2("25/1").c_str());
    GstCaps* caps = gst_caps_from_string(Yuy2("25/1").c_str());
    GstQuery* query = gst_query_new_allocation(caps, TRUE);
    EXPECT_TRUE(gst_pad_peer_query(h->srcpad, query));
    EXPECT_EQ(gst_query_find_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr) != FALSE,
              downstream);
    gst_query_unref(query);
    gst_caps_unref(caps);
    gst_harness_teardown(h);
  }
}

// Downstream QoS that asks for frames later than the next ones: motion frames are blended
// instead, counted and reported in QoS messages.
TEST(ElementQos, LateMotionFramesAreBlended) {
  ElementHarness h("interpolation=motion", Yuy2("25/1"), "video/x-raw,framerate=100/1");
  GstBus* bus = gst_bus_new();
  gst_element_set_bus(h.Element(), bus);
  ASSERT_TRUE(gst_harness_push_upstream_event(
      h.Harness(), gst_event_new_qos(GST_QOS_TYPE_UNDERFLOW, 2.0, GST_SECOND, 0)));
  ASSERT_EQ(h.Push(0, 0, 400000), GST_FLOW_OK);
  ASSERT_EQ(h.Push(8, 400000, 400000), GST_FLOW_OK);
  const std::vector<OutputBuffer> out = h.Pull();
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(h.Count("made"), 3u);
  EXPECT_EQ(h.Count("fallback"), 3u);
  EXPECT_NEAR(out[2].line0, 64, 1);  // the blend's half way
  int messages = 0;
  while (GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_QOS)) {
    GstFormat format;
    guint64 processed = 0;
    guint64 dropped = 0;
    gst_message_parse_qos_stats(message, &format, &processed, &dropped);
    EXPECT_EQ(format, GST_FORMAT_BUFFERS);
    EXPECT_EQ(dropped, static_cast<guint64>(++messages));
    gst_message_unref(message);
  }
  EXPECT_EQ(messages, 3);
  gst_element_set_bus(h.Element(), nullptr);
  gst_object_unref(bus);
}

}  // namespace
