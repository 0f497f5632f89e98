// Picture copies against memcpy of the same bytes, per frame format. Each benchmark reports
// bytes written per second; bench/report.py turns them into ratios against the memcpy rows.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/picture_copy.h"

namespace {

struct Format {
  const char* name;
  int32_t width;
  int32_t height;
  int32_t stride;
  PixelLayout layout;
};

const Format kFormats[] = {
    {"RGB32_1920x1080", 1920, 1080, 1920 * 4, PixelLayout::kPacked},
    {"YUY2_1920x1080", 1920, 1080, 1920 * 2, PixelLayout::kPacked},
    {"Y210_3840x2160", 3840, 2160, 3840 * 4, PixelLayout::kPacked},
    // P010's stride is the bytes per pixel line that biBitCount 24 gives for the whole picture.
    {"P010_3840x2160", 3840, 2160, 3840 * 3, PixelLayout::kP010},
};

FrameGeometry GeometryOf(const Format& f, int32_t bottomUp, int32_t stride) {
  FrameGeometry g;
  g.width = f.width;
  g.height = f.height;
  g.stride = stride;
  g.bottomUp = bottomUp;
  g.layout = f.layout;
  return g;
}

// Two buffers of a frame each, touched once so that page faults stay out of the loop.
struct Buffers {
  explicit Buffers(int64_t bytes) : src(bytes, 0x5a), dst(bytes, 0) {}
  std::vector<uint8_t> src;
  std::vector<uint8_t> dst;
  SourcePicture Source() const { return {src.data(), static_cast<int64_t>(src.size())}; }
  TargetPicture Target() { return {dst.data(), static_cast<int64_t>(dst.size())}; }
};

enum class Kind { kMemcpy, kBlock, kFlip, kStrideMismatch, kWeave };

void Run(benchmark::State& state, const Format& f, Kind kind) {
  const FrameGeometry in = GeometryOf(f, 0, f.stride);
  FrameGeometry out = in;
  // The stride-mismatch line rule: a wider output line keeps its tail.
  if (kind == Kind::kStrideMismatch) out.stride = f.stride + 64;
  if (kind == Kind::kFlip) out.bottomUp = 1;
  const int64_t frameBytes = FrameBytes(in);
  Buffers buffers(FrameBytes(out) > frameBytes ? FrameBytes(out) : frameBytes);
  for (auto _ : state) {
    switch (kind) {
      case Kind::kMemcpy:
        std::memcpy(buffers.dst.data(), buffers.src.data(), static_cast<size_t>(frameBytes));
        break;
      case Kind::kBlock:
      case Kind::kFlip:
      case Kind::kStrideMismatch:
        CopyProgressivePicture(buffers.Target(), out, buffers.Source(), in);
        break;
      case Kind::kWeave:
        WeaveFieldPicture(buffers.Target(), out, buffers.Source(), buffers.Source(), in, 1, 2, 1);
        break;
    }
    benchmark::DoNotOptimize(buffers.dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * frameBytes);
}

const struct {
  const char* name;
  Kind kind;
} kKinds[] = {{"memcpy", Kind::kMemcpy},
              {"block", Kind::kBlock},
              {"flip", Kind::kFlip},
              {"stride_mismatch", Kind::kStrideMismatch},
              {"weave", Kind::kWeave}};

const bool registered = [] {
  for (const Format& f : kFormats) {
    for (const auto& k : kKinds) {
      std::string name = std::string(k.name) + "/" + f.name;
      benchmark::RegisterBenchmark(name.c_str(), [&f, &k](benchmark::State& s) { Run(s, f, k.kind); })
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->MinTime(0.2);
    }
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
