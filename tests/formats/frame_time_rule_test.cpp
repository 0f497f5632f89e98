/*
 * Checks how a media type's frame time and interlace flags turn into a frame time, a rate and a
 * default field order. Each row of the first table writes both values into a format block, applies
 * the rule to an earlier timing and compares all three results, so it also shows what is carried
 * over. The second test moves flags from one frame time to another and requires the same field to
 * stay first.
 */
#include "formats/frame_time_rule.h"

#include <gtest/gtest.h>

#include "tests/formats/media_type_builder.h"

namespace {

struct TimeCase {
  const char* what;
  GUID formattype;
  ULONG cbFormat;  // 0: the full block
  int64_t frameTime;
  uint32_t interlaceFlags;
  InputFrameTiming current;
  InputFrameTiming expected;
};

TEST(FrameTimeRule, FrameTimeRateAndFieldOrder) {
  const GUID vih = FORMAT_VideoInfo, vih2 = FORMAT_VideoInfo2;
  // Rows that start from another timing show what survives: a time of 0 leaves the rate at 12.5,
  // while a type whose time cannot be read keeps 400000 and gets its rate anew, 10000000 / 400000
  // = 25.
  const InputFrameTiming fresh{0, 0.0f, 1};
  // Bit 1 marks interlaced and bit 4 field 1 first; the order counts only when both the flags and
  // bit 1 are there. At 333667, 166833 and 417188 field 1 is the bottom field, so 5 gives 0; at
  // 333333 and 400000 it is the top one, so 5 gives 1.
  const TimeCase cases[] = {
      {"29.97", vih, 0, 333667, 0, fresh, {333667, 29.97f, 1}},
      {"25 exactly", vih, 0, 400000, 0, fresh, {400000, 25.0f, 1}},
      {"0 keeps the rate", vih, 0, 0, 0, {400000, 12.5f, 1}, {0, 12.5f, 1}},
      {"interlaced, field 1 first", vih2, 0, 333667, 5, fresh, {333667, 29.97f, 0}},
      {"flags 7", vih2, 0, 333667, 7, fresh, {333667, 29.97f, 0}},
      {"other bits too", vih2, 0, 166833, 0xF5, fresh, {166833, 10000000.0f / 166833.0f, 0}},
      {"23.97", vih2, 0, 417188, 5, fresh, {417188, 10000000.0f / 417188.0f, 0}},
      {"field 1 is the top field at 30 exactly",
       vih2,
       0,
       333333,
       5,
       fresh,
       {333333, 10000000.0f / 333333.0f, 1}},
      {"PAL field 2 first is bottom first", vih2, 0, 400000, 1, fresh, {400000, 25.0f, 0}},
      {"PAL field 1 first", vih2, 0, 400000, 5, {333667, 29.97f, 0}, {400000, 25.0f, 1}},
      {"NTSC field 2 first after a bottom-first type",
       vih2,
       0,
       333667,
       1,
       {333667, 29.97f, 0},
       {333667, 29.97f, 1}},
      {"VIDEOINFOHEADER after a bottom-first type",
       vih,
       0,
       400000,
       0,
       {400000, 25.0f, 0},
       {400000, 25.0f, 1}},
      {"only interlaced", vih2, 0, 333667, 1, fresh, {333667, 29.97f, 1}},
      {"only field 1 first", vih2, 0, 333667, 4, fresh, {333667, 29.97f, 1}},
      {"VIDEOINFOHEADER has no flags", vih, 0, 333667, 5, fresh, {333667, 29.97f, 1}},
      {"a later progressive type is top first",
       vih2,
       0,
       400000,
       0,
       {333667, 29.97f, 0},
       {400000, 25.0f, 1}},
      {"other format type keeps the time",
       FORMAT_None,
       88,
       333667,
       0,
       {400000, 12.5f, 1},
       {400000, 25.0f, 1}},
      {"block too short for the time", vih, 47, 333667, 0, {400000, 12.5f, 1}, {400000, 25.0f, 1}},
      {"block too short for the flags", vih2, 51, 333667, 5, fresh, {333667, 29.97f, 1}},
  };
  for (const TimeCase& c : cases) {
    TestMediaType mt(MEDIASUBTYPE_YUY2, c.formattype,
                     c.cbFormat ? c.cbFormat : TestMediaType::FullSize(c.formattype));
    // The builder drops a value that does not fit. The time ends at byte 47 and the flags at byte
    // 51, so blocks of 47 and 51 bytes are each one byte short.
    mt.FrameTime(c.frameTime).InterlaceFlags(c.interlaceFlags);
    const InputFrameTiming got = ApplyFrameTimeRule(mt.get(), c.current);
    EXPECT_EQ(got.frameTime, c.expected.frameTime) << c.what;
    EXPECT_EQ(got.fps, c.expected.fps) << c.what;
    EXPECT_EQ(got.defaultFieldOrder, c.expected.defaultFieldOrder) << c.what;
  }
}

// The same field order named at another frame time: field 1 turns over between the NTSC
// frame times and the others.
TEST(FrameTimeRule, InterlaceFlagsAtAnotherFrameTime) {
  struct Case {
    uint32_t flags;
    int64_t from, to;
    uint32_t expected;
  };
  // Flags 5 at 333667 mean bottom field first, which at 400000 is field 2 first, so bit 4 goes and
  // 1 is left. Without bit 1 nothing changes, and 0xF5 to 0xF1 shows the upper bits kept.
  const Case cases[] = {
      {5, 333667, 166833, 5},       {5, 333667, 400000, 1}, {1, 400000, 200000, 1},
      {1, 400000, 166833, 5},       {0, 333667, 400000, 0}, {4, 333667, 400000, 4},
      {0xF5, 417188, 666666, 0xF1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InterlaceFlagsAtFrameTime(c.flags, c.from, c.to), c.expected)
        << c.flags << " " << c.from << " -> " << c.to;
    EXPECT_EQ(TopFieldFirst(InterlaceFlagsAtFrameTime(c.flags, c.from, c.to), c.to),
              TopFieldFirst(c.flags, c.from));
  }
}

}  // namespace
