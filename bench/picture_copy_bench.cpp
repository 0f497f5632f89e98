// Picture copies against memcpy of the same bytes, per frame format. Each benchmark reports
// bytes written per second; bench/report.py turns them into ratios against the memcpy rows.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>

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
    // The 8-bit 4:2:0 layouts (biBitCount 12) and UYVY, as decoders and capture devices give them.
    {"NV12_1920x1080", 1920, 1080, 1920 * 3 / 2, PixelLayout::kNV12},
    {"YV12_1920x1080", 1920, 1080, 1920 * 3 / 2, PixelLayout::kYV12},
    {"I420_1920x1080", 1920, 1080, 1920 * 3 / 2, PixelLayout::kI420},
    {"UYVY_1920x1080", 1920, 1080, 1920 * 2, PixelLayout::kPacked},
};

FrameGeometry GeometryOf(const Format& f, int32_t bottomUp, int32_t stride) {
  FrameGeometry g;
  g.width = f.width;
  g.lineWidth = f.width;
  g.height = f.height;
  g.stride = stride;
  g.bottomUp = bottomUp;
  g.layout = f.layout;
  return g;
}

// A page-aligned buffer, as the allocators' VirtualAlloc regions give them. Buffers from the
// heap start at any 16-byte boundary; glibc's rep movsb for line-sized copies runs at a third
// of its speed on AMD cores when source and destination differ in their offset within 64 bytes.
struct PageBuffer {
  explicit PageBuffer(int64_t size, uint8_t fill)
      : bytes(size),
        data(static_cast<uint8_t*>(
                 std::aligned_alloc(4096, static_cast<size_t>((size + 4095) / 4096 * 4096))),
             &std::free) {
    std::memset(data.get(), fill, static_cast<size_t>(size));
  }
  int64_t bytes;
  std::unique_ptr<uint8_t, decltype(&std::free)> data;
};

// Two buffers of a frame each, touched once so that page faults stay out of the loop.
struct Buffers {
  explicit Buffers(int64_t bytes) : src(bytes, 0x5a), dst(bytes, 0) {}
  PageBuffer src;
  PageBuffer dst;
  SourcePicture Source() const { return {src.data.get(), src.bytes}; }
  TargetPicture Target() { return {dst.data.get(), dst.bytes}; }
};

enum class Kind { kMemcpy, kBlock, kFlip, kStrideMismatch, kWeave };

void Run(benchmark::State& state, const Format& f, Kind kind) {
  const FrameGeometry in = GeometryOf(f, 0, f.stride);
  FrameGeometry out = in;
  // The stride-mismatch line rule: a wider output line keeps its tail (planar planes follow
  // the padded line width, 64 pixels more).
  if (kind == Kind::kStrideMismatch) {
    out.stride = f.stride + 64;
    out.lineWidth = f.width + 64;
  }
  if (kind == Kind::kFlip) out.bottomUp = 1;
  const int64_t frameBytes = FrameBytes(in);
  Buffers buffers(FrameBytes(out) > frameBytes ? FrameBytes(out) : frameBytes);
  for (auto _ : state) {
    switch (kind) {
      case Kind::kMemcpy:
        std::memcpy(buffers.dst.data.get(), buffers.src.data.get(),
                    static_cast<size_t>(frameBytes));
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
    benchmark::DoNotOptimize(buffers.dst.data.get());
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
      benchmark::RegisterBenchmark(name.c_str(),
                                   [&f, &k](benchmark::State& s) { Run(s, f, k.kind); })
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->MinTime(0.2);
    }
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
