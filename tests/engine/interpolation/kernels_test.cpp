// The SIMD kernels against the plain ones, the band pool, and whole pictures made on any
// number of threads at any SIMD level (these run under ThreadSanitizer too).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "engine/interpolation/band_pool.h"
#include "engine/interpolation/frame_interpolator.h"
#include "engine/interpolation/pixel_kernels.h"
#include "tests/engine/interpolation/interpolator_inspector.h"
#include "tests/engine/interpolation/test_pictures.h"

namespace {

// mt19937 yields the same sequence for a seed on every platform, so a mismatch can be reproduced
// from the seed in the test.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> bytes(n);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
  return bytes;
}

// Runs each test body once per SIMD level, with the plain kernels as the reference: outputs must
// be equal to the byte, with no tolerance.
class SimdKernels : public testing::TestWithParam<SimdLevel> {
 protected:
  void SetUp() override {
    // Relies on SimdLevel being ordered from the least to the most capable. Skipping in SetUp
    // keeps the test body from running, so kernels the processor lacks are not called through this
    // fixture.
    if (GetParam() > SupportedSimdLevel()) GTEST_SKIP() << "not supported by this processor";
  }
  const PixelKernels& Simd() const { return KernelsFor(GetParam()); }
  const PixelKernels& Plain() const { return PlainKernels(); }
};

TEST_P(SimdKernels, SadAndBilinearWindowsMatchThePlainCode) {
  constexpr ptrdiff_t kPitch = 41;  // odd, so rows start at every alignment
  // 20 rows leave room for the extra row and column a bilinear 16 × 16 window can need: from
  // offset 2, the last such byte is 2 + 16 * 41 + 16 = 674, below 820.
  const std::vector<uint8_t> a = RandomBytes(kPitch * 20, 1);
  const std::vector<uint8_t> b = RandomBytes(kPitch * 20, 2);
  // Extremes: saturated runs where the 16-bit sums come closest to overflowing.
  const std::vector<uint8_t> white(kPitch * 20, 255);
  for (int offset = 0; offset < 3; ++offset) {
    EXPECT_EQ(Simd().sad16(a.data() + offset, kPitch, b.data(), kPitch),
              Plain().sad16(a.data() + offset, kPitch, b.data(), kPitch));
    // The steps of 3 and 5 both hit 0 and 15, so the smallest and largest fractions are tested in
    // each direction and together.
    for (int fy = 0; fy < 16; fy += 3) {
      for (int fx = 0; fx < 16; fx += 5) {
        for (const std::vector<uint8_t>* src : {&a, &white}) {
          uint8_t simd[256];
          uint8_t plain[256];
          Simd().bilinear16(src->data() + offset, kPitch, fx, fy, simd);
          Plain().bilinear16(src->data() + offset, kPitch, fx, fy, plain);
          // Copied into vectors because comparing the arrays directly would compare their
          // addresses.
          ASSERT_EQ(std::vector<uint8_t>(simd, simd + 256),
                    std::vector<uint8_t>(plain, plain + 256))
              << fx << "," << fy;
        }
      }
    }
  }
}

TEST_P(SimdKernels, BlendsMatchThePlainCodeAtEveryLengthAndWeight) {
  // 301 bytes hold the longest 10-bit row, 150 samples of two bytes, read from one byte in; that
  // offset also makes the words of a unaligned.
  const std::vector<uint8_t> a = RandomBytes(301, 3);
  const std::vector<uint8_t> b = RandomBytes(301, 4);
  for (int w : {0, 1, 77, 128, 255, 256}) {
    // Zero samples must write nothing, 7 is shorter than a 16-byte vector, 16 fills one exactly in
    // 8 bits, and 150 leaves a remainder of 6 after nine of them.
    for (size_t n : {size_t{0}, size_t{7}, size_t{16}, size_t{150}}) {
      // The buffers are sized for 10-bit output plus one guard byte. Whole buffers are compared,
      // so a kernel that writes past its n samples changes a 0xEE and fails.
      std::vector<uint8_t> simd(2 * n + 1, 0xEE);
      std::vector<uint8_t> plain(2 * n + 1, 0xEE);
      Simd().blend8(a.data() + 1, b.data(), simd.data(), n, w);
      Plain().blend8(a.data() + 1, b.data(), plain.data(), n, w);
      EXPECT_EQ(simd, plain) << "8-bit " << w << " " << n;
      Simd().blend10(a.data() + 1, b.data(), simd.data(), n, w);
      Plain().blend10(a.data() + 1, b.data(), plain.data(), n, w);
      EXPECT_EQ(simd, plain) << "10-bit " << w << " " << n;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, SimdKernels, testing::Values(SimdLevel::kSse2, SimdLevel::kAvx2));

TEST(Blend, RoundsToTheNearestAndKeepsTenBitWordsClean) {
  // (a, b, w, expected): the nearest value, halves rounding up.
  struct Case {
    int a, b, w, expected;
  };
  // w is the share of b in 256ths: (200 * 192 + 100 * 64) / 256 = 175. With w = 128, 0 and 255
  // give 127.5, which becomes 128. Weights 0 and 256 must return a or b exactly.
  const Case cases[] = {
      {0, 255, 128, 128}, {10, 11, 128, 11}, {200, 100, 64, 175}, {7, 9, 0, 7}, {7, 9, 256, 9}};
  for (const Case& c : cases) {
    const uint8_t a = static_cast<uint8_t>(c.a);
    const uint8_t b = static_cast<uint8_t>(c.b);
    uint8_t out = 0;
    PlainKernels().blend8(&a, &b, &out, 1, c.w);
    EXPECT_EQ(out, c.expected) << c.a << " " << c.b << " " << c.w;
    // The same values as 10-bit samples in the top of words; garbage in the low bits is dropped.
    const uint8_t wa[2] = {static_cast<uint8_t>((c.a << 6) | 0x3F), static_cast<uint8_t>(c.a >> 2)};
    const uint8_t wb[2] = {static_cast<uint8_t>(c.b << 6), static_cast<uint8_t>(c.b >> 2)};
    uint8_t wo[2] = {};
    PlainKernels().blend10(wa, wb, wo, 1, c.w);
    // Joins the little-endian bytes and compares the whole word, so the low six bits must be zero
    // too. For a = 7 and w = 0 the input word is 7 * 64 + 63 = 511 and the output must be 448.
    EXPECT_EQ(wo[0] | (wo[1] << 8), c.expected << 6) << c.a << " " << c.b << " " << c.w;
  }
}

TEST(BandPool, RunsEveryBandOnceWhateverTheThreadCount) {
  for (int threads : {1, 2, 7}) {
    BandPool pool(threads);
    EXPECT_EQ(pool.Threads(), threads);
    for (int count : {0, 1, 5, 300}) {
      // Repeated rounds on one pool check that it can be used again after a Run, including one
      // with no bands.
      for (int round = 0; round < 3; ++round) {
        std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
        // The counters are atomic because bands may run on different threads. They are read
        // straight after Run, so this also requires Run to wait for its last band.
        pool.Run(count, [&](int i) { runs[static_cast<size_t>(i)]++; });
        for (int i = 0; i < count; ++i)
          ASSERT_EQ(runs[static_cast<size_t>(i)].load(), 1) << threads << " " << count;
      }
    }
  }
}

TEST(BandPool, CallersOnSeveralThreadsShareOnePool) {
  // Three callers at once, each with its own bands, on the process's pool: every band of each
  // runs once, and each Run returns only when its own bands are done.
  const std::shared_ptr<BandPool> pool = BandPool::Shared();
  EXPECT_EQ(BandPool::Shared(), pool);
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of one thread.
  EXPECT_EQ(pool->Threads(), static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  constexpr int kCallers = 3;
  constexpr int kBands = 200;
  // Each caller owns its own stretch of 200 counters: band 5 of caller 2 is counter 405. A band
  // handed to the wrong caller's function would upset the counts.
  std::vector<std::atomic<int>> runs(kCallers * kBands);
  std::vector<std::thread> callers;
  for (int c = 0; c < kCallers; ++c) {
    callers.emplace_back([&, c] {
      // Counters are not reset between rounds, so after round r each must be r + 1; less means Run
      // returned early, more means a band ran twice. A failed ASSERT leaves only this caller's
      // lambda, and the join below still happens.
      for (int round = 0; round < 20; ++round) {
        pool->Run(kBands, [&](int i) { runs[static_cast<size_t>(c * kBands + i)]++; });
        for (int i = 0; i < kBands; ++i)
          ASSERT_EQ(runs[static_cast<size_t>(c * kBands + i)].load(), round + 1) << c;
      }
    });
  }
  for (std::thread& t : callers) t.join();
}

TEST(BandPool, InterpolatorsWithoutAThreadCountShareTheProcessPool) {
  // Two converters' interpolators making pictures at once on the shared pool make what one
  // makes alone on the caller's thread.
  TestPicture earlier(PixelFormat::kNv12, 120, 72);
  TestPicture later(PixelFormat::kNv12, 120, 72);
  earlier.Paint(Occlusion(0, 11, 4));
  later.Paint(Occlusion(1, 11, 4));
  FrameInterpolator alone(InterpolatorOptions{1, SimdLevel::kAvx2});
  TestPicture reference(PixelFormat::kNv12, 120, 72);
  ASSERT_TRUE(
      alone.SetPair(earlier.layout, earlier.View(), later.View(), InterpolationMode::kMotion));
  alone.Render(100, reference.Target());
  // Built without options, these two take the process's pool, while the reference above runs with
  // a thread count of 1.
  FrameInterpolator shared[2];
  EXPECT_EQ(InterpolatorInspector(shared[0]).Threads(), BandPool::Shared()->Threads());
  EXPECT_EQ(InterpolatorInspector(shared[1]).Threads(), InterpolatorInspector(shared[0]).Threads());
  TestPicture out[2] = {TestPicture(PixelFormat::kNv12, 120, 72),
                        TestPicture(PixelFormat::kNv12, 120, 72)};
  std::vector<std::thread> threads;
  // Each thread has its own interpolator and output picture and only reads the two inputs, so the
  // pool is what they contend for.
  for (int i = 0; i < 2; ++i) {
    threads.emplace_back([&, i] {
      for (int round = 0; round < 4; ++round) {
        shared[i].SetPair(earlier.layout, earlier.View(), later.View(), InterpolationMode::kMotion);
        shared[i].Render(100, out[i].Target());
      }
    });
  }
  // The outputs may be read only after both threads have been joined.
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(out[i].planes[0], reference.planes[0]) << i;
    EXPECT_EQ(out[i].planes[1], reference.planes[1]) << i;
  }
}

// Output must be identical to the byte for each pairing of SIMD level and thread count, so a
// change to one kernel's rounding has to be made in all levels.
TEST(Interpolation, ResultsDoNotDependOnThreadsOrSimd) {
  TestPicture earlier(PixelFormat::kY210, 150, 90);
  TestPicture later(PixelFormat::kY210, 150, 90);
  earlier.Paint(Occlusion(0, 14, -3));
  later.Paint(Occlusion(1, 14, -3));
  std::vector<uint8_t> reference;
  for (SimdLevel simd : {SimdLevel::kPlain, SimdLevel::kSse2, SimdLevel::kAvx2}) {
    for (int threads : {1, 4}) {
      FrameInterpolator interpolator(InterpolatorOptions{threads, simd});
      TestPicture out(PixelFormat::kY210, 150, 90);
      ASSERT_TRUE(interpolator.SetPair(earlier.layout, earlier.View(), later.View(),
                                       InterpolationMode::kMotion));
      interpolator.Render(77, out.Target());
      // The first pass, plain code on one thread, becomes the reference and is compared with
      // itself; the five later combinations are the real checks.
      if (reference.empty()) reference = out.planes[0];
      EXPECT_EQ(out.planes[0], reference) << static_cast<int>(simd) << " " << threads;
    }
  }
}

}  // namespace
