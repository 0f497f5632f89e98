// Samples per second through the graph harness: scripted source -> converter -> output queue ->
// recording sink. Every sample carries 64 bytes of contents, so neither the source nor the sink
// touches the rest of the picture: what is measured is the graph and the converter.
//   passthrough/<size>: equal rates (25 -> 25); the sample itself goes downstream.
//   conversion/<size>: 25 -> 24, one output picture made (copied) for nearly every input.
// bench/report.py compares passthrough/3840x2160 with passthrough/16x16.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "filter/framerate_converter.h"
#include "include/ZMFramerateConverter.h"
#include "tests/support/graph_harness.h"

namespace {

constexpr REFERENCE_TIME kFrame25 = 400000;
constexpr int kBatch = 256;  // samples pushed per iteration

void Run(benchmark::State& state, LONG width, LONG height, float outputFps) {
  HRESULT hr = E_FAIL;
  CUnknown* unknown = CFramerateConverter::CreateInstance(nullptr, &hr);
  if (unknown == nullptr || FAILED(hr)) return state.SkipWithError("no filter");
  unknown->NonDelegatingAddRef();
  auto* filter = static_cast<CFramerateConverter*>(unknown);
  IZMFramerateConverter* settings = nullptr;
  filter->NonDelegatingQueryInterface(IID_IZMFramerateConverter,
                                      reinterpret_cast<void**>(&settings));
  settings->SetOutputFramerate(outputFps);
  {
    GraphHarness harness(static_cast<IBaseFilter*>(filter));
    harness.SetSourceBuffers(4);
    harness.SetSinkBufferCount(4);
    if (harness.Connect(HarnessVideoType(MEDIASUBTYPE_YUY2, width, height, 16, kFrame25)) != S_OK ||
        harness.Run() != S_OK) {
      state.SkipWithError("the graph does not run");
    } else {
      std::vector<HarnessInput> batch;
      for (int n = 0; n < kBatch; ++n) {
        batch.push_back(HarnessInput::Timed(n * kFrame25, (n + 1) * kFrame25));
        batch.back().contents.assign(64, static_cast<BYTE>(n));
      }
      for (auto _ : state) {
        // One stream per iteration: a new segment, the batch, and an end of stream that
        // arrives behind every picture of the batch.
        harness.PushNewSegment(0, MAX_TIME);
        harness.PushSamples(batch);
        harness.PushEndOfStream();
        if (!harness.WaitForEvent(HarnessEvent::kEndOfStream)) state.SkipWithError("stalled");
        harness.ClearEvents();
      }
      state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBatch);
      harness.Stop();
    }
  }
  settings->Release();
  filter->NonDelegatingRelease();
}

const bool registered = [] {
  const struct {
    const char* name;
    LONG width, height;
  } sizes[] = {{"16x16", 16, 16}, {"3840x2160", 3840, 2160}};
  for (const auto& s : sizes) {
    benchmark::RegisterBenchmark((std::string("passthrough/") + s.name).c_str(),
                                 [s](benchmark::State& st) { Run(st, s.width, s.height, 25.0f); })
        ->UseRealTime()
        ->MinTime(0.3);
  }
  benchmark::RegisterBenchmark("conversion/16x16",
                               [](benchmark::State& st) { Run(st, 16, 16, 24.0f); })
      ->UseRealTime()
      ->MinTime(0.3);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
