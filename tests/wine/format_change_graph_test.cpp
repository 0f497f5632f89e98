// Format changes the way decoders and renderers make them, in Wine's filter graph manager:
// a source that changes its picture by reconnecting the converter's input from its
// streaming thread, and a sink that keeps its last sample and switches its stride by the
// type it attaches to a buffer (see format_change_graph.h). And the field order of a
// VIDEOINFOHEADER2 type's interlace flags at 25 frames a second.
#include "tests/wine/format_change_graph.h"

#include <dvdmedia.h>
#include <gtest/gtest.h>

namespace wine_suite {
namespace {

constexpr DWORD kGraphTimeoutMs = 20000;

// 25 to 50 progressive: each output frame is one input frame, every line in its place. The
// picture grows (16 x 8 to 32 x 16) while the sink keeps a frame, shrinks (to 8 x 4), then
// the sink switches to lines of 24 pixels, and later asks for 40 but does not follow.
TEST(WineFormatChanges, EveryLineOfEveryFrameThroughGrowthShrinkStrideAndAProbe) {
  const FormatChangeSetup setup{50.0f,
                                ZMCOMBINE_Progressive,
                                16,
                                8,
                                0,
                                16,
                                {{4, 32, 16}, {8, 8, 4}},
                                {{20, 24, true}, {24, 40, false}}};
  const FormatChangeRun run = RunFormatChanges(setup, kGraphTimeoutMs);
  ASSERT_EQ(run.hr, S_OK) << run.frames.size() << " frames arrived";
  EXPECT_EQ(run.reconnects, (std::vector<HRESULT>{S_OK, S_OK}));
  EXPECT_TRUE(run.frames.back().typed || run.frames.back().pitch == 48) << "the stride switched";
  EXPECT_EQ(run.queries, (std::vector<HRESULT>{S_OK, S_OK}));
  ASSERT_EQ(run.frames.size(), 32u);
  bool switched = false;
  for (size_t k = 0; k < run.frames.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "output frame " << k);
    const ReadFrame& f = run.frames[k];
    const int n = static_cast<int>(k / 2);
    const LONG width = n < 4 ? 16 : n < 8 ? 32 : 8;
    EXPECT_EQ(f.width, width);
    EXPECT_EQ(f.height, width / 2);
    // The sink reads at 24 pixels a line from the buffer it attached its type to on (one that
    // it gave after its 20th frame, so the converter may have filled a few before it).
    EXPECT_TRUE(!f.typed || (k >= 20 && !switched)) << "typed";
    switched = switched || f.typed;
    EXPECT_EQ(f.pitch, (switched ? 24 : width) * 2);
    for (size_t l = 0; l < f.frame.size(); ++l) {
      EXPECT_EQ(f.frame[l], n) << "line " << l;
      EXPECT_EQ(f.line[l], static_cast<int>(l)) << "line " << l;
    }
  }
}

// PAL bottom field first (field 2 first at 25, as PAL DV) woven into 50 frames a second:
// each output frame holds two consecutive fields in playing order, the earlier on the odd
// lines.
TEST(WineFormatChanges, PalBottomFieldFirstWeavesConsecutiveFields) {
  const FormatChangeSetup setup{50.0f,
                                ZMCOMBINE_Field,
                                16,
                                8,
                                AMINTERLACE_IsInterlaced | AMINTERLACE_FieldPatBothRegular,
                                8,
                                {},
                                {}};
  const FormatChangeRun run = RunFormatChanges(setup, kGraphTimeoutMs);
  ASSERT_EQ(run.hr, S_OK) << run.frames.size() << " frames arrived";
  ASSERT_EQ(run.frames.size(), 16u);
  // The last frame has no next field: it shows its own two fields.
  for (size_t k = 0; k + 1 < run.frames.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "output frame " << k);
    const ReadFrame& f = run.frames[k];
    // A line's field in playing order: frame n's bottom field is field 2n, its top 2n + 1.
    auto field = [&](size_t l) { return 2 * f.frame[l] + (f.line[l] % 2 == 1 ? 0 : 1); };
    for (size_t l = 0; l < f.frame.size(); ++l) {
      ASSERT_GE(f.frame[l], 0) << "line " << l;
      EXPECT_EQ(field(l), static_cast<int>(k) + (l % 2 == 1 ? 0 : 1)) << "line " << l;
    }
  }
}

}  // namespace
}  // namespace wine_suite
