// Plays a 1080p 23.976 frames/s stream through the converter into one of Wine's video
// renderers, in a real graph with its default reference clock running, and tells whether
// the converter's output reaches the renderer in time: every sample that enters the
// renderer's input pin is timed against its start time, and a sample is late when it
// enters after its start plus half an output frame.
//
//   realtime_playback [--renderer video|vmr7|vmr9|null] [--subtype yuy2|rgb32]
//                     [--interpolation none|blend|motion] [--seconds S] [--no-clock]
//                     [--register MODULE]
//   realtime_playback --probe     which renderer connects to the converter with which subtype
//
// --no-clock runs the graph without a reference clock (the renderer draws each picture as
// it comes) and tells how many output frames a second the graph makes at most; no timing is
// judged, only that every frame arrived.
//
// The module must be registered in the prefix (regsvr32), or given by --register PATH, which
// registers it in process for the run and removes the registration after. Exit status 0
// when the target holds (without a clock: every frame arrived; or the probe ran), 1 when it
// misses, 2 when the graph could not be built or run.
#include <windows.h>
#include <dshow.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "include/ZMFramerateConverter.h"
#include "bench/realtime/pan_scene.h"
#include "bench/realtime/picture_source.h"
#include "bench/realtime/receive_timer.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// Numerator and denominator, so that frame counts and times come from exact integers: 24000/1001
// is 23.976 and 60000/1001 is 59.94. kOutputFps is the output rate again, as the float handed to
// the converter, and has to change together with kOutputRate.
constexpr LONGLONG kInputRate[] = {24000, 1001};
constexpr LONGLONG kOutputRate[] = {60000, 1001};
constexpr float kOutputFps = 59.94f;

const CLSID kClsidNullRenderer = {
    0xC1F400A4, 0x3F08, 0x11d3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

struct Renderer {
  const char* option;
  const char* name;
  const CLSID* clsid;
};
const Renderer kRenderers[] = {{"video", "Video Renderer", &CLSID_VideoRenderer},
                               {"vmr7", "VMR-7", &CLSID_VideoMixingRenderer},
                               {"vmr9", "VMR-9", &CLSID_VideoMixingRenderer9},
                               {"null", "Null Renderer", &kClsidNullRenderer}};

struct Subtype {
  const char* option;
  const char* name;
  const GUID* guid;
  PictureFormat format;
};
const Subtype kSubtypes[] = {{"yuy2", "YUY2", &MEDIASUBTYPE_YUY2, PictureFormat::Yuy2},
                             {"rgb32", "RGB32", &MEDIASUBTYPE_RGB32, PictureFormat::Rgb32}};

const char* const kInterpolations[] = {"none", "blend", "motion"};  // ZMInterpolation order
static_assert(ZMINTERPOLATE_None == 0 && ZMINTERPOLATE_Blend == 1 && ZMINTERPOLATE_Motion == 2,
              "kInterpolations is indexed by ZMInterpolation");

struct Options {
  const Renderer* renderer = &kRenderers[0];
  const Subtype* subtype = &kSubtypes[0];
  ZMInterpolation interpolation = ZMINTERPOLATE_Motion;
  double seconds = 10;
  bool probe = false;
  bool clock = true;
  std::wstring module;  // registered in process for the run when given
};

// Deleter for Com: a COM object is given back with Release, not delete. A Com owns one reference,
// and building it from a raw pointer adds none, so it must be given a pointer whose reference the
// caller already holds.
template <class T>
struct Released {
  void operator()(T* p) const { p->Release(); }
};
template <class T>
using Com = std::unique_ptr<T, Released<T>>;

// Passes on the reference that QueryInterface added. A null object or a missing interface both
// give an empty Com, so a caller can feed in the result of an earlier step and test only the last
// one.
template <class T>
Com<T> Query(IUnknown* object, REFIID iid) {
  T* out = nullptr;
  if (object == nullptr || FAILED(object->QueryInterface(iid, reinterpret_cast<void**>(&out))))
    return nullptr;
  return Com<T>(out);
}

// Returns the first pin of that direction, connected or not, or an empty Com when there is none.
Com<IPin> FindPin(IBaseFilter* filter, PIN_DIRECTION direction) {
  IEnumPins* pins = nullptr;
  if (FAILED(filter->EnumPins(&pins))) return nullptr;
  // Releases the enumerator on each way out of the loop.
  Com<IEnumPins> hold(pins);
  IPin* pin = nullptr;
  while (pins->Next(1, &pin, nullptr) == S_OK) {
    PIN_DIRECTION d;
    // Next handed out the pin with a reference: a match passes it to the Com, and other pins are
    // released below before the next one is fetched.
    if (SUCCEEDED(pin->QueryDirection(&d)) && d == direction) return Com<IPin>(pin);
    pin->Release();
  }
  return nullptr;
}

HRESULT Connect(IGraphBuilder* graph, IBaseFilter* from, IBaseFilter* to) {
  Com<IPin> out = FindPin(from, PINDIR_OUTPUT), in = FindPin(to, PINDIR_INPUT);
  if (!out || !in) return VFW_E_NOT_FOUND;
  // ConnectDirect puts no other filter in between, so a subtype the two pins can't agree on shows
  // up as a failure instead of being bridged by a colour converter. The null type leaves the
  // choice of media type to the pins.
  return graph->ConnectDirect(out.get(), in.get(), nullptr);
}

// source -> converter -> renderer, the converter at 59.94 progressive with the interpolation.
struct PlaybackGraph {
  // Declared first and so released last, after the converter and renderer references below.
  Com<IGraphBuilder> graph;
  // A plain pointer without a reference of its own: use it only when hr is a success, and no
  // longer than graph lives.
  CPictureSource* source = nullptr;  // held by the graph
  Com<IBaseFilter> converter;
  Com<IBaseFilter> renderer;
  // Stays a failure until the constructor reaches its last line. After a failed step it holds that
  // step's result, and step says which one it was.
  HRESULT hr = E_FAIL;
  const char* step = "";

  PlaybackGraph(const PanScene& scene, const Options& options, int frames) {
    IGraphBuilder* g = nullptr;
    if (Fail(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                              reinterpret_cast<void**>(&g)),
             "creating the filter graph"))
      return;
    graph.reset(g);
    HRESULT made = S_OK;
    // The source reports its own failure through made, which is looked at only after sourceFilter
    // has taken a reference. That way a source that failed to build is still released when the
    // constructor returns.
    source = new CPictureSource(scene, *options.subtype->guid, kWidth, kHeight, kInputRate[0],
                                kInputRate[1], frames, &made);
    Com<IBaseFilter> sourceFilter =
        Query<IBaseFilter>(static_cast<IBaseFilter*>(source), IID_IBaseFilter);
    // The chain stops at the first step that fails, so hr and step describe that one and nothing
    // after it is tried.
    if (Fail(made, "making the source") ||
        Fail(graph->AddFilter(sourceFilter.get(), L"Pictures"), "adding the source") ||
        Fail(Create(CLSID_ZMFramerateConverter, L"Converter", converter),
             "creating the converter (is the module registered?)") ||
        Fail(Create(*options.renderer->clsid, L"Renderer", renderer), "creating the renderer"))
      return;
    Com<IZMFramerateConverter7> settings =
        Query<IZMFramerateConverter7>(converter.get(), IID_IZMFramerateConverter7);
    if (!settings) {
      Fail(E_NOINTERFACE, "asking the converter for IZMFramerateConverter7");
      return;
    }
    // The settings go in before either connection, so both are negotiated with the output rate,
    // the progressive mode and the interpolation already in place. The source is connected first,
    // so the converter has its input when its output meets the renderer.
    if (Fail(settings->SetOutputFramerate(kOutputFps), "setting the output rate") ||
        Fail(settings->SetCombineMode(ZMCOMBINE_Progressive, 0), "setting progressive") ||
        Fail(settings->SetFrameInterpolation(options.interpolation), "setting the interpolation") ||
        Fail(Connect(graph.get(), sourceFilter.get(), converter.get()),
             "connecting the source to the converter") ||
        Fail(Connect(graph.get(), converter.get(), renderer.get()),
             "connecting the converter to the renderer"))
      return;
    hr = S_OK;
  }

  // Returns true on failure, which is what ends the || chains above. Success codes other than S_OK
  // count as success and are not recorded.
  bool Fail(HRESULT result, const char* what) {
    if (SUCCEEDED(result)) return false;
    hr = result;
    step = what;
    return true;
  }
  HRESULT Create(REFCLSID clsid, const wchar_t* name, Com<IBaseFilter>& out) {
    IBaseFilter* filter = nullptr;
    HRESULT result = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                      reinterpret_cast<void**>(&filter));
    if (FAILED(result)) return result;
    // out takes over the reference from CoCreateInstance; the graph adds its own in AddFilter. If
    // AddFilter fails, out still holds the filter and releases it with the PlaybackGraph.
    out.reset(filter);
    return graph->AddFilter(filter, name);
  }
};

// Tries each renderer with both subtypes, 4 x 2 = 8 lines of output. Each pair gets a graph of its
// own that is torn down before the next, so no connection affects another. The graphs are only
// built, never run, hence the single frame. The result is the printed table, so the status is 0
// even when nothing connects.
int Probe(const PanScene& yuy2, const PanScene& rgb32) {
  for (const Renderer& renderer : kRenderers) {
    for (const Subtype& subtype : kSubtypes) {
      Options options;
      options.renderer = &renderer;
      options.subtype = &subtype;
      PlaybackGraph graph(subtype.format == PictureFormat::Yuy2 ? yuy2 : rgb32, options, 1);
      if (SUCCEEDED(graph.hr)) {
        std::printf("%-14s %-5s: connects\n", renderer.name, subtype.name);
      } else {
        std::printf("%-14s %-5s: 0x%08lx %s\n", renderer.name, subtype.name,
                    static_cast<unsigned long>(graph.hr), graph.step);
      }
    }
  }
  return 0;
}

// The renderer's window over the whole screen without borders, so that a picture is drawn
// at its own size.
void PlaceWindow(IGraphBuilder* graph) {
  Com<IVideoWindow> window = Query<IVideoWindow>(graph, IID_IVideoWindow);
  if (!window) return;
  // A popup style has no caption or border, so the whole 1920 x 1080 window is picture area.
  // Failures are ignored here and in the next call: with a renderer that has no window the run
  // simply goes on.
  window->put_WindowStyle(WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
  window->SetWindowPosition(0, 0, kWidth, kHeight);
}

// Output frames whose start falls within the duration of `frames` input frames.
LONGLONG Expected(int frames) {
  // Output frame k starts at k * 1001 / 60000 s and the input lasts frames * 1001 / 24000 s, so
  // the count is their quotient rounded up, here 2.5 per input frame. 240 frames give 600, and 3
  // frames give 7.5, so 8. Adding in - 1 does the rounding up, and the LONGLONG factors keep the
  // products in 64 bits.
  const LONGLONG in = kInputRate[0] * kOutputRate[1];
  return (frames * kInputRate[1] * kOutputRate[0] + in - 1) / in;
}

// The module's own registration entry points, for --register.
class InProcessRegistration {
 public:
  explicit InProcessRegistration(const std::wstring& path)
      : module_(path.empty() ? nullptr : LoadLibraryW(path.c_str())) {}
  ~InProcessRegistration() {
    // Only a registration that succeeded is undone, and it is undone before FreeLibrary because
    // the entry point lives in the module.
    if (registered_) Call("DllUnregisterServer");
    if (module_ != nullptr) FreeLibrary(module_);
  }
  // S_OK when no module was given.
  HRESULT Register(const std::wstring& path) {
    if (path.empty()) return S_OK;
    // Reports why the constructor's LoadLibraryW failed, so Register has to follow construction
    // directly, before another Windows call can change the last error.
    if (module_ == nullptr) return HRESULT_FROM_WIN32(GetLastError());
    const HRESULT hr = Call("DllRegisterServer");
    registered_ = SUCCEEDED(hr);
    return hr;
  }

 private:
  // Needs a loaded module: Register checks for one, and registered_ can't be true without one. A
  // module that doesn't export the name gives E_NOTIMPL.
  HRESULT Call(const char* name) {
    typedef HRESULT(STDAPICALLTYPE * Entry)();
    const Entry entry =
        reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    return entry != nullptr ? entry() : E_NOTIMPL;
  }
  HMODULE module_;
  bool registered_ = false;
};

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

// How the converter made its output frames, from its statistics (read after the run).
std::string MadeFrames(IBaseFilter* converter) {
  Com<IZMFramerateStatistics> statistics =
      Query<IZMFramerateStatistics>(converter, IID_IZMFramerateStatistics);
  ZMFrameCounts counts = {};
  if (!statistics || FAILED(statistics->GetFrameCounts(&counts))) return "no statistics";
  LONGLONG made = 0, blended = 0, whole = 0;
  for (LONGLONG n = 0; n < counts.llFramesOut; ++n) {
    ZMFrameSource source = {};
    // Frames without a recorded source are passed over, so the three counts can add up to less
    // than llFramesOut.
    if (statistics->GetFrameSource(n, &source) != S_OK) continue;
    if (source.nOpeningField == ZM_SOURCE_MADE) {
      ++made;
    } else if (source.nOpeningField == ZM_SOURCE_BLENDED_IN_TIME) {
      ++blended;
    } else {
      ++whole;
    }
  }
  // The fixed text is 81 characters and each number at most 20, so the line fits.
  char line[200];
  std::snprintf(line, sizeof line,
                "output frames: %lld made as set, %lld blended for want of time, %lld input "
                "frames shown whole",
                made, blended, whole);
  return line;
}

// Builds the graph, times the renderer's input during one run and judges the arrivals. The order
// matters: the clock is chosen before the timer is attached, the timer is attached before Pause,
// and the arrivals are taken only after Stop and detaching. Returns 0 when the target holds, 1
// when it misses and 2 when there was no complete run to judge.
int Play(const PanScene& scene, const Options& options, int frames) {
  PlaybackGraph playback(scene, options, frames);
  if (FAILED(playback.hr)) {
    std::printf("the graph could not be built: 0x%08lx %s\n",
                static_cast<unsigned long>(playback.hr), playback.step);
    return 2;
  }
  IGraphBuilder* graph = playback.graph.get();
  Com<IFilterGraph> filterGraph = Query<IFilterGraph>(graph, IID_IFilterGraph);
  Com<IMediaFilter> mediaFilter = Query<IMediaFilter>(graph, IID_IMediaFilter);
  Com<IMediaControl> control = Query<IMediaControl>(graph, IID_IMediaControl);
  Com<IMediaEvent> events = Query<IMediaEvent>(graph, IID_IMediaEvent);
  IReferenceClock* rawClock = nullptr;
  if (!options.clock) {
    // The null clock has to be set explicitly, since a graph left alone picks a default clock when
    // it starts.
    mediaFilter->SetSyncSource(nullptr);
  } else if (FAILED(filterGraph->SetDefaultSyncSource()) ||
             FAILED(mediaFilter->GetSyncSource(&rawClock)) || rawClock == nullptr) {
    std::printf("the graph has no reference clock\n");
    return 2;
  }
  // Takes over the reference from GetSyncSource. Without a clock it is empty, and the arrivals
  // then carry a clock time of 0.
  Com<IReferenceClock> clock(rawClock);
  Com<IPin> rendererPin = FindPin(playback.renderer.get(), PINDIR_INPUT);
  Com<IMemInputPin> rendererInput = Query<IMemInputPin>(rendererPin.get(), IID_IMemInputPin);
  // Has to come before Pause, because the first picture reaches the renderer while the graph is
  // pausing. A renderer without a usable input pin gives a null pointer here, which is refused.
  if (FAILED(AttachReceiveTimer(rendererInput.get(), clock.get()))) {
    std::printf("the renderer's input pin could not be timed\n");
    return 2;
  }
  PlaceWindow(graph);
  // Only for the report; the buffer count stays 0 if the pin has no allocator to show.
  ALLOCATOR_PROPERTIES buffers = {};
  IMemAllocator* allocator = nullptr;
  if (SUCCEEDED(rendererInput->GetAllocator(&allocator))) {
    allocator->GetProperties(&buffers);
    allocator->Release();
  }

  // As a player starts: paused until the renderer holds its first picture (the converter
  // fills the buffers it has meanwhile), then running.
  HRESULT hr = control->Pause();
  OAFilterState state;
  // Pause may return before the change of state is finished, so this waits up to 20 s for it.
  if (SUCCEEDED(hr)) hr = control->GetState(20000, &state);
  LARGE_INTEGER begin, end;
  // Started after the pause, so the time taken to fill the buffers doesn't count towards the run.
  QueryPerformanceCounter(&begin);
  if (SUCCEEDED(hr)) hr = control->Run();
  long code = 0;
  // The start of the frame after the last is the length of the stream: 240 frames last 10.01 s.
  const double stream = double(playback.source->FrameStart(frames)) / 1e7;
  // Allows four times the stream's length plus 20 s, in milliseconds: about 60 s for a stream of
  // 10.01 s. A timeout returns a failure, and a run that was aborted ends with a code other than
  // EC_COMPLETE.
  if (SUCCEEDED(hr)) hr = events->WaitForCompletion(long(stream * 4000) + 20000, &code);
  QueryPerformanceCounter(&end);
  const REFERENCE_TIME runStart = playback.source->RunStart();
  // Stop ends the streaming first, then the pin gets its own Receive back, then the arrivals are
  // collected. All of this comes before the result is checked, so a failed run also leaves the
  // pin's table as it was.
  control->Stop();
  DetachReceiveTimer();
  const std::vector<Arrival> arrivals = TakeArrivals();
  if (FAILED(hr) || code != EC_COMPLETE) {
    std::printf("the graph did not complete: 0x%08lx, event %ld\n", static_cast<unsigned long>(hr),
                code);
    return 2;
  }

  const double took = Seconds(begin, end);
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  std::printf(
      "1080p %s %lld/%lld -> %lld/%lld frames/s, interpolation %s, %s (%ld buffers), %s, "
      "%lu CPUs\n",
      options.subtype->name, kInputRate[0], kInputRate[1], kOutputRate[0], kOutputRate[1],
      kInterpolations[options.interpolation], options.renderer->name, buffers.cBuffers,
      options.clock ? "the graph's clock" : "no clock",
      static_cast<unsigned long>(system.dwNumberOfProcessors));
  if (!options.clock) {
    // From the first picture's arrival to the last's: the graph's pace once it streams.
    const double span =
        arrivals.size() > 1 ? (arrivals.back().counter - arrivals.front().counter) / 1e7 : 0;
    // n arrivals bound n - 1 intervals: 600 frames over 5 s are 599 / 5 = 119.8 frames/s, about 2
    // x real time at 59.94.
    const double rate = span > 0 ? (arrivals.size() - 1) / span : 0;
    std::printf(
        "no clock: %zu frames received in %.2f s (%.2f s from the first to the last): "
        "%.1f output frames/s, %.2f x real time\n",
        arrivals.size(), took, span, rate, rate * kOutputRate[1] / kOutputRate[0]);
    return LONGLONG(arrivals.size()) >= Expected(frames) ? 0 : 1;
  }
  const LONGLONG expected = Expected(frames);
  // In 100 ns units: 10000000 * 1001 / 120000 = 83416, or 8.3 ms.
  const REFERENCE_TIME halfFrame = 10000000LL * kOutputRate[1] / (2 * kOutputRate[0]);
  int late = 0, timed = 0, firstLate = -1, lastLate = -1;
  // Lower than any measured value, so the first frame replaces it even when it came early. The
  // reports print it only when a frame was timed.
  REFERENCE_TIME worst = LLONG_MIN;
  for (const Arrival& a : arrivals) {
    // Samples without a start time can't be judged. They are left out of timed as well, so
    // firstLate and lastLate count timed frames only.
    if (a.start < 0) continue;
    // Clock time less the run's start is stream time, the scale of the sample's own start. A frame
    // entering at 5000000 with a start of 4900000 is 100000 behind, or 10 ms, which is over the
    // 83416 allowed; a negative value means it came early.
    const REFERENCE_TIME lateness = (a.clock - runStart) - a.start;
    worst = std::max(worst, lateness);
    if (lateness > halfFrame) {
      ++late;
      if (firstLate < 0) firstLate = timed;
      lastLate = timed;
    }
    ++timed;
  }
  std::printf(
      "frames in %d, out expected %lld, received by the renderer %zu (%d timed), late %d "
      "(entered after start + %.1f ms), largest lateness %.1f ms\n",
      frames, expected, arrivals.size(), timed, late, halfFrame / 1e4, timed ? worst / 1e4 : 0.0);
  if (late > 0) std::printf("late frames between frame %d and frame %d\n", firstLate, lastLate);
  std::printf("%s\n", MadeFrames(playback.converter.get()).c_str());
  const double slack = 1.0;
  std::printf("run took %.2f s for %.2f s of stream (%.2f x; real time within %.1f s more)\n", took,
              stream, took / stream, slack);
  // Frames that never arrived can't be late, so the count is checked too. The time limit catches a
  // run that drags on although no sample was late: 10.01 s of stream may take up to 11.01 s.
  const bool holds = late == 0 && timed >= expected && took <= stream + slack;
  std::printf(
      "target 4 (1080p 23.976 -> 59.94 %s in Wine's graph, %s %s, real time, none late > half a "
      "frame): %d of %d late, max %.1f ms, %.2f s for %.2f s: %s\n",
      kInterpolations[options.interpolation], options.renderer->name, options.subtype->name, late,
      timed, timed ? std::max<REFERENCE_TIME>(worst, 0) / 1e4 : 0.0, took, stream,
      holds ? "holds" : "MISSES");
  return holds ? 0 : 1;
}

// Fills options from the command line and returns false at the first argument it can't use. Each
// option that takes a value also fails when the value is missing.
bool Parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : "";
    // Looks value up in a table of named entries and points out at the match. It steps i over the
    // value only then. The tables are static, so the pointers stay valid.
    auto pick = [&](auto& table, auto& out) {
      for (auto& entry : table) {
        if (std::strcmp(entry.option, value) == 0) {
          out = &entry;
          ++i;
          return true;
        }
      }
      return false;
    };
    if (arg == "--probe") {
      options.probe = true;
    } else if (arg == "--no-clock") {
      options.clock = false;
    } else if (arg == "--register") {
      if (*value == '\0') return false;
      // A length of -1 makes the count include the terminating null: a.dll gives 6. The string is
      // sized for all 6, filled, then cut to 5 so that the null isn't part of the path.
      const int n = MultiByteToWideChar(CP_UTF8, 0, value, -1, nullptr, 0);
      options.module.resize(n);
      MultiByteToWideChar(CP_UTF8, 0, value, -1, &options.module[0], n);
      options.module.resize(n - 1);
      ++i;
    } else if (arg == "--renderer") {
      if (!pick(kRenderers, options.renderer)) return false;
    } else if (arg == "--subtype") {
      if (!pick(kSubtypes, options.subtype)) return false;
    } else if (arg == "--interpolation") {
      const auto* found = std::find_if(std::begin(kInterpolations), std::end(kInterpolations),
                                       [&](const char* n) { return std::strcmp(n, value) == 0; });
      if (found == std::end(kInterpolations)) return false;
      // The position in the table is the enum value, which the static_assert above guarantees:
      // motion is at 2.
      options.interpolation = static_cast<ZMInterpolation>(found - std::begin(kInterpolations));
      ++i;
    } else if (arg == "--seconds") {
      options.seconds = std::atof(value);
      ++i;
      // Written as a negated range so that NaN, for which each comparison is false, is refused
      // along with zero, negative and overlong values.
      if (!(options.seconds > 0 && options.seconds <= 600)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// Registered (when asked) for the run only; COM stays initialised around it.
int Run(const Options& options) {
  // Declared first and so destroyed last: the graph has released the converter before its module
  // is unregistered and freed.
  InProcessRegistration registration(options.module);
  const HRESULT registered = registration.Register(options.module);
  if (FAILED(registered)) {
    std::printf("the module could not be registered: 0x%08lx\n",
                static_cast<unsigned long>(registered));
    return 2;
  }
  // Rounds to the nearest whole frame, with at least 2: 10 s * 24000 / 1001 = 239.76 becomes 240.
  const int frames = std::max(2, int(options.seconds * kInputRate[0] / kInputRate[1] + 0.5));
  if (options.probe) {
    const PanScene yuy2(PictureFormat::Yuy2, kWidth, kHeight, 1);
    const PanScene rgb32(PictureFormat::Rgb32, kWidth, kHeight, 1);
    return Probe(yuy2, rgb32);
  }
  // Outlives the graph built in Play, whose source only refers to it.
  const PanScene scene(options.subtype->format, kWidth, kHeight, frames);
  return Play(scene, options, frames);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: realtime_playback [--probe] [--renderer video|vmr7|vmr9|null] "
                 "[--subtype yuy2|rgb32] [--interpolation none|blend|motion] [--seconds S] "
                 "[--no-clock] [--register MODULE]\n");
    return 2;
  }
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  // Run has released its COM objects by the time it returns, as CoUninitialize below requires.
  const int status = Run(options);
  std::fflush(stdout);
  CoUninitialize();
  return status;
}
