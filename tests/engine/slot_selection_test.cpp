/*
 * Checks how output slots on a regular time grid are shared out between a previous and a current
 * input frame: progressive mode counts the slots the previous frame fills, field mode picks an
 * opening and a closing field for each slot. Times are integers with 10000000 units to the second,
 * so 25 frames per second gives slots of 400000. Tables worked by hand pin the boundaries. Random
 * inputs then compare SelectProgressive with a slot-by-slot walk, and FieldSlotRun with single
 * SelectFields calls and a plain division. The tests share no state and can run in any order.
 */
#include "engine/slot_selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/frame_duration.h"

namespace {

// The arguments are the previous start, the previous stop and the current start. The stop of the
// current frame is not part of the pair.
PairTimes Pair(int64_t p, int64_t pe, int64_t c) { return PairTimes{p, pe, c}; }

// A given rate wins over the sample times. Without one, the previous stop matters only once the
// starts lie more than a second apart, which is why the third and fourth rows differ by a single
// unit.
TEST(InputFrameDuration, FromRateOrFromTheSampleTimes) {
  struct Case {
    float fps;
    PairTimes t;
    int64_t l;
  };
  const Case cases[] = {
      {29.97f, Pair(0, 1, 5), 333667},
      {0.0f, Pair(1000, 5000, 401000), 400000},          // distance between the starts
      {0.0f, Pair(0, 400000, 10000000), 10000000},       // exactly one second: still the distance
      {0.0f, Pair(0, 400000, 10000001), 400000},         // over a second: the previous duration
      {0.0f, Pair(0, 0, 0), 0},                          // samples without times
      {0.0f, Pair(INT64_MIN, 0, INT64_MAX), INT64_MAX},  // saturates, no overflow
  };
  for (const Case& c : cases) EXPECT_EQ(InputFrameDuration(c.fps, c.t), c.l) << c.t.curStart;
}

struct ProgressiveCase {
  const char* what;
  float outputFps, inputFps;
  int64_t nextOutput;
  PairTimes t;
  SelectionStatus status;
  // Slots given to the previous frame; 0 in every row whose status is not kOk.
  uint64_t count;
};

TEST(SelectProgressive, EntryChecksAndSlotRule) {
  using S = SelectionStatus;
  // Half a slot is the tipping point. At 25 out and 20 in, slots last 400000 and input frames
  // 500000: a previous frame from -300000 reaches 200000, exactly half of the slot from 0, and
  // keeps it. Starting one unit earlier it covers only 199999, the current frame claims the slot
  // and the call fails.
  const ProgressiveCase cases[] = {
      {"rate 0", 0.0f, 25.0f, 0, Pair(0, 400000, 400000), S::kInvalidRate, 0},
      {"negative rate", -25.0f, 25.0f, 0, Pair(0, 400000, 400000), S::kInvalidRate, 0},
      {"NaN rate", std::nanf(""), 25.0f, 0, Pair(0, 400000, 400000), S::kInvalidRate, 0},
      {"rate checked before the grid", 0.0f, 25.0f, 900000, Pair(0, 400000, 400000),
       S::kInvalidRate, 0},
      {"D = 0", 2e7f, 25.0f, 0, Pair(0, 400000, 400000), S::kNoFrameDuration, 0},
      {"infinite rate", INFINITY, 25.0f, 0, Pair(0, 400000, 400000), S::kNoFrameDuration, 0},
      {"grid one unit after C", 25.0f, 30.0f, 400001, Pair(0, 333333, 400000), S::kFail, 0},
      {"D equal to L, times far away", 25.0f, 25.0f, 0, Pair(9000000, 9400000, 9400000), S::kOk, 1},
      {"D equal to L, grid at C", 25.0f, 25.0f, 400000, Pair(0, 400000, 400000), S::kOk, 1},
      {"grid at C, previous ends at C", 25.0f, 30.0f, 400000, Pair(0, 333333, 400000), S::kFail, 0},
      {"grid at C, previous reaches half a slot beyond", 25.0f, 20.0f, 300000,
       Pair(0, 500000, 300000), S::kOk, 1},
      {"grid at C, previous one unit short of half", 25.0f, 20.0f, 300001, Pair(0, 500000, 300001),
       S::kFail, 0},
      {"both frames inside the first slot", 10.0f, 25.0f, 0, Pair(0, 400000, 400000), S::kOk, 1},
      {"exactly half a slot claims it", 25.0f, 20.0f, 0, Pair(-300000, 200000, 200000), S::kOk, 1},
      {"current claims the first slot", 25.0f, 20.0f, 0, Pair(-300001, 199999, 199999), S::kFail,
       0},
      {"jump in the input times", 29.97f, 25.0f, 0, Pair(0, 400000, 4000000), S::kOk, 12},
      {"no input rate: the distance of the starts", 29.97f, 0.0f, 0, Pair(0, 0, 400000), S::kOk, 1},
      {"no input rate, samples without times", 29.97f, 0.0f, 0, Pair(0, 0, 0), S::kOk, 1},
  };
  for (const ProgressiveCase& c : cases) {
    const ProgressiveSelection r = SelectProgressive(c.outputFps, c.inputFps, c.nextOutput, c.t);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.count, c.count) << c.what;
  }
}

TEST(SelectProgressive, HugeJumpIsCountedNotWalked) {
  const int64_t d = 333667;
  // The product is about 4.0e18 and still fits int64_t, whose maximum is about 9.2e18. With the
  // boundary at C the expected count is exact, with no part slot to round.
  const int64_t slots = 12000000000000;  // C lies on a slot boundary
  const ProgressiveSelection r = SelectProgressive(29.97f, 25.0f, 0, Pair(0, 400000, slots * d));
  EXPECT_EQ(r.status, SelectionStatus::kOk);
  EXPECT_EQ(r.frameDuration, d);
  EXPECT_EQ(r.count, static_cast<uint64_t>(slots));
}

TEST(SelectProgressive, ExtremeTimesDoNotOverflow) {
  const ProgressiveSelection a =
      SelectProgressive(1e6f, 0.0f, INT64_MIN, Pair(INT64_MIN, INT64_MAX, INT64_MAX));
  EXPECT_EQ(a.status, SelectionStatus::kOk);
  // Slots of 10 units over the whole int64_t range make about 1.8e18. Half the range would give
  // only 9.2e17, below 2^60 (about 1.15e18), so a count that covers just the negative or the
  // positive times fails here.
  EXPECT_GT(a.count, uint64_t{1} << 60);
  const ProgressiveSelection b =
      SelectProgressive(25.0f, -1e-20f, 0, Pair(INT64_MAX, 0, INT64_MAX));
  // Only the output rate may be reported as invalid; a tiny negative input rate must get past that
  // check, whatever the outcome after it.
  EXPECT_NE(b.status, SelectionStatus::kInvalidRate);
}

// The slot rule walked one slot at a time, as plainly as it reads.
ProgressiveSelection WalkProgressive(float outputFps, float inputFps, int64_t nextOutput,
                                     const PairTimes& t) {
  ProgressiveSelection r;
  const int64_t d = FrameDuration(outputFps);
  r.frameDuration = d;
  // Written as a negated comparison so that NaN is rejected too; outputFps <= 0 would let it
  // through.
  if (!(outputFps > 0)) return {SelectionStatus::kInvalidRate, d, 0};
  if (d <= 0) return {SelectionStatus::kNoFrameDuration, d, 0};
  if (nextOutput > t.curStart) return {SelectionStatus::kFail, d, 0};
  const int64_t l = InputFrameDuration(inputFps, t);
  // A previous frame whose stop comes before the next start lasts until that start.
  const int64_t between = t.curStart - t.prevStart;
  // With starts at 0 and 4000000 and l at 400000, a previous frame stopping at 400000 is stretched
  // to 4000000, so it can fill the gap.
  const int64_t lp = t.prevStop < t.curStart && l > 0 && between > l ? between : l;
  // The current frame then holds the rest of a slot the previous one leaves.
  const int64_t lc = lp != l ? std::max(l, d) : l;
  // Equal durations without a gap map one frame to one slot, so the times are not compared at all,
  // however far the grid lies from the frames.
  if (d == l && lp == l) return {SelectionStatus::kOk, d, 1};
  // A frame claims a slot when it lies wholly inside it, however short it is, or when it covers at
  // least half of it. A frame outside the slot gives a negative overlap and so no claim.
  auto claims = [&](int64_t x, int64_t len, int64_t s, int64_t e) {
    if (x >= s && x + len <= e) return true;
    return static_cast<float>(std::min(x + len, e) - std::max(x, s)) / static_cast<float>(d) >=
           0.5f;
  };
  int64_t s = nextOutput;
  for (;;) {
    const int64_t e = s + d;
    // The previous frame has priority: the walk stops only where it has no claim and the current
    // frame has one. A slot claimed by neither still counts for the previous frame.
    if (!claims(t.prevStart, lp, s, e) && claims(t.curStart, lc, s, e)) {
      if (r.count == 0) return {SelectionStatus::kFail, d, 0};
      return r;
    }
    ++r.count;
    s += d;
    // Tested after counting, so a grid already at the current start still has its one slot judged.
    if (s >= t.curStart) return r;
  }
}

TEST(SelectProgressive, AgreesWithTheSlotBySlotWalk) {
  std::mt19937_64 random(20261222);
  const float rates[] = {15.0f, 23.97f, 25.0f, 29.97f, 50.0f, 59.94f, 240.0f, 3.0f};
  const float inputRates[] = {0.0f, 25.0f, 29.97f, 59.94f, 6.0f, 1000.0f, -25.0f, -7.0f};
  std::uniform_int_distribution<int64_t> time(-3000000, 3000000);
  std::uniform_int_distribution<int> pick(0, 7);
  for (int i = 0; i < 20000; ++i) {
    const float out = rates[pick(random)], in = inputRates[pick(random)];
    const PairTimes t = Pair(time(random), time(random), time(random));
    // Every third round lets the grid land one unit past the current start, which exercises the
    // kFail entry check; otherwise it stays at or before that start.
    const int64_t next = std::min(time(random), t.curStart + (i % 3 == 0 ? 1 : 0));
    const ProgressiveSelection fast = SelectProgressive(out, in, next, t);
    const ProgressiveSelection walk = WalkProgressive(out, in, next, t);
    ASSERT_EQ(fast.status, walk.status) << out << " " << in << " " << next << " " << t.prevStart
                                        << " " << t.prevStop << " " << t.curStart;
    ASSERT_EQ(fast.count, walk.count) << out << " " << in << " " << next << " " << t.prevStart
                                      << " " << t.prevStop << " " << t.curStart;
  }
}

TEST(SelectFields, OpeningAndClosingFields) {
  struct Case {
    const char* what;
    int64_t s, d;
    PairTimes t;
    int64_t h;
    int opening, closing;
  };
  // With frames at 0 and 400000, fields 0 to 3 start at 0, 200000, 400000 and 600000. The expected
  // values fit this rule: the opening field is the first to start at or after the slot start, the
  // closing field the first to end at or after the slot end, moved on by one if both are the same.
  // Slot 0 to 200000 thus gives (0, 0), then (0, 1).
  const Case cases[] = {
      {"pair (0, 0) becomes (0, 1)", 0, 200000, Pair(0, 400000, 400000), 200000, 0, 1},
      {"second slot at 25 to 50", 200000, 200000, Pair(0, 400000, 400000), 200000, 1, 2},
      {"slot inside field 0: j before i", 1000, 1000, Pair(0, 400000, 400000), 200000, 1, 0},
      {"slot from the current frame", 400000, 400000, Pair(0, 400000, 400000), 200000, 2, 3},
      {"slot ending beyond the current frame", 0, 834000, Pair(0, 400000, 400000), 200000, 0,
       kNoField},
      {"opening 3 has no field after it", 500000, 200000, Pair(0, 400000, 400000), 200000, 3,
       kNoField},
      {"start beyond the pair", 900000, 100000, Pair(0, 400000, 400000), 200000, kNoField,
       kNoField},
      {"times at the edge of the range", INT64_MAX - 5, INT64_MAX, Pair(0, 0, INT64_MAX), INT64_MAX,
       1, 2},
  };
  for (const Case& c : cases) {
    const FieldPair f = SelectFields(c.s, c.d, c.t, c.h);
    EXPECT_EQ(f.opening, c.opening) << c.what;
    EXPECT_EQ(f.closing, c.closing) << c.what;
  }
}

TEST(FieldSlotRun, RunsShareTheirFieldsAndCoverEverySlotBeforeC) {
  std::mt19937_64 random(7);
  std::uniform_int_distribution<int64_t> time(-2000000, 2000000), duration(1, 700000);
  std::uniform_int_distribution<int64_t> field(-300000, 900000);
  for (int i = 0; i < 5000; ++i) {
    const PairTimes t = Pair(time(random), 0, time(random));
    // The range of h includes zero and negative values, and the current start may come before the
    // previous one; runs must hold for these as well.
    const int64_t s = time(random), d = duration(random), h = field(random);
    // Walking run by run covers every slot before C, each run of one pair of fields.
    uint64_t slots = 0;
    for (int64_t at = s; at < t.curStart;) {
      const uint64_t run = FieldSlotRun(at, d, t, h);
      // A run of 0 would leave the position unchanged and loop forever, so this has to stop the
      // test.
      ASSERT_GE(run, 1u);
      const FieldPair first = SelectFields(at, d, t, h);
      for (uint64_t k = 0; k < run; ++k, at += d) {
        const FieldPair f = SelectFields(at, d, t, h);
        ASSERT_EQ(f.opening, first.opening) << at;
        ASSERT_EQ(f.closing, first.closing) << at;
        ASSERT_LT(at, t.curStart);
      }
      slots += run;
    }
    // Division rounded up: from 0 to 400000 with slots of 333667 it gives 2, the slots starting at
    // 0 and 333667.
    const uint64_t before = s < t.curStart ? (t.curStart - s + d - 1) / d : 0;
    ASSERT_EQ(slots, before);
    EXPECT_EQ(FieldSlotRun(t.curStart, d, t, h), 0u);
  }
  EXPECT_EQ(FieldSlotRun(0, 0, Pair(0, 0, 400000), 200000), 0u);
}

TEST(BeginFieldCall, EntryChecksInOrder) {
  using S = SelectionStatus;
  struct Case {
    const char* what;
    float outputFps;
    int64_t nextOutput;
    S status;
    bool hasSlots;
  };
  // The grid is checked before the rate, the reverse of SelectProgressive, and a grid at or past
  // the current start is kOk without slots rather than a failure.
  const Case cases[] = {
      {"grid at C: nothing, even with a bad rate", 0.0f, 400000, S::kOk, false},
      {"grid after C", 25.0f, 500000, S::kOk, false},
      {"rate not above 0", 0.0f, 0, S::kInvalidRate, false},
      {"NaN rate", std::nanf(""), 0, S::kInvalidRate, false},
      {"D = 0", 2e7f, 0, S::kNoFrameDuration, false},
      {"slots to serve", 50.0f, 0, S::kOk, true},
  };
  for (const Case& c : cases) {
    const FieldCall call =
        BeginFieldCall(c.outputFps, 25.0f, c.nextOutput, Pair(0, 400000, 400000));
    EXPECT_EQ(call.status, c.status) << c.what;
    EXPECT_EQ(call.hasSlots, c.hasSlots) << c.what;
  }
  const FieldCall call = BeginFieldCall(50.0f, 0.0f, 0, Pair(0, 0, 300001));
  EXPECT_EQ(call.frameDuration, 200000);
  // Without an input rate the distance 300001 is the frame duration; half of it, with the odd unit
  // dropped, is 150000.
  EXPECT_EQ(call.fieldDuration, 150000);
}

}  // namespace
