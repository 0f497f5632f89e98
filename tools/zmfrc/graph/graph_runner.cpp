#include "tools/zmfrc/graph/graph_runner.h"

#include <cstdio>
#include <memory>

#include "platform/win32.h"  // the public header expects the platform first
#include "include/ZMFramerateConverter.h"
#include "baseclasses/module_entry.h"
#include "tools/zmfrc/graph/file_sink_filter.h"
#include "tools/zmfrc/graph/file_source_filter.h"
#include "tools/zmfrc/graph/sample_digester.h"

namespace {

using Side = GraphError::Side;

// A COM result in words, with its number beside them for a search.
std::string ResultText(HRESULT hr) {
  struct Known {
    HRESULT hr;
    const char* words;
  };
  static const Known kKnown[] = {
      {E_INVALIDARG, "a value out of range"},
      {E_OUTOFMEMORY, "out of memory"},
      {E_POINTER, "a missing pointer"},
      {E_NOTIMPL, "not implemented"},
      {E_NOINTERFACE, "no such interface"},
      {E_FAIL, "an unspecified failure"},
      {E_UNEXPECTED, "a call at the wrong time"},
      {CLASS_E_CLASSNOTAVAILABLE, "the module makes no such object"},
      {VFW_E_INVALIDMEDIATYPE, "the media type is invalid"},
      {VFW_E_ALREADY_CONNECTED, "the pin is already connected"},
      {VFW_E_NO_ACCEPTABLE_TYPES, "the pins have no media type in common"},
      {VFW_E_NOT_CONNECTED, "the pin is not connected"},
      {VFW_E_NOT_STOPPED, "the filter is not stopped"},
      {VFW_E_WRONG_STATE, "the filter is in the wrong state"},
      {VFW_E_TYPE_NOT_ACCEPTED, "the media type is not accepted"},
  };
  const char* words = "a failure without a name here";
  for (const Known& k : kKnown) {
    if (k.hr == hr) words = k.words;
  }
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX",
                static_cast<unsigned long>(static_cast<uint32_t>(hr)));
  return std::string(words) + ", " + text;
}

// Holds one reference and releases it at the end of the scope.
template <typename T>
class Ref {
 public:
  // Takes over a reference the caller already has; it does not call AddRef.
  explicit Ref(T* p = nullptr) : p_(p) {}
  ~Ref() {
    if (p_) p_->Release();
  }
  // A copy would release the same single reference a second time.
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  // For calls that return an interface through a pointer. The old pointer is overwritten without a
  // Release, so use it on an empty Ref only.
  T** out() { return &p_; }

 private:
  T* p_;
};

// A new converter from the module's class factory, with one reference. The module's objects
// are linked into the program, so its DllGetClassObject is the one called here.
IBaseFilter* CreateConverter() {
  IClassFactory* factory = nullptr;
  HRESULT hr = DllGetClassObject(CLSID_ZMFramerateConverter, IID_IClassFactory,
                                 reinterpret_cast<void**>(&factory));
  if (FAILED(hr) || factory == nullptr) {
    throw GraphError(Side::kConverter,
                     "the converter module gives no class factory (" + ResultText(hr) + ")");
  }
  IBaseFilter* filter = nullptr;
  hr = factory->CreateInstance(NULL, IID_IBaseFilter, reinterpret_cast<void**>(&filter));
  factory->Release();
  if (FAILED(hr) || filter == nullptr) {
    throw GraphError(Side::kConverter,
                     "the converter module cannot create the filter (" + ResultText(hr) + ")");
  }
  return filter;
}

// The pin comes back with a reference that the caller must release. The message tells the two pins
// apart by the first letter of the name alone, so a further pin name would need a change there.
IPin* FindPin(IBaseFilter* filter, const wchar_t* name) {
  IPin* pin = nullptr;
  if (FAILED(filter->FindPin(name, &pin)) || pin == nullptr) {
    throw GraphError(Side::kConverter, "the converter has no pin named " +
                                           std::string(name[0] == L'I' ? "Input" : "Output"));
  }
  return pin;
}

// TRUE when `to` is the setting that lets the input's format in.
BOOL SwitchedOnBy(PixelFormat input, FormatSwitch to) {
  return InfoOf(input).switchedOnBy == to ? TRUE : FALSE;
}

void ApplySettings(IBaseFilter* converter, const ConverterSettings& s, PixelFormat input) {
  Ref<IZMFramerateConverter6> settings;
  if (FAILED(converter->QueryInterface(IID_IZMFramerateConverter6,
                                       reinterpret_cast<void**>(settings.out())))) {
    throw GraphError(Side::kConverter, "the converter has no settings interface");
  }
  // No input rate is set unless one is forced: the filter takes the input format's then.
  const std::pair<const char*, HRESULT> results[] = {
      {"the output rate", settings->SetOutputFramerate(static_cast<float>(RateValue(s.fps)))},
      {"the combination mode", settings->SetCombineMode(s.mode, 1)},
      {"the forced input rate",
       s.inputFpsGiven ? settings->SetInputFramerate(static_cast<float>(RateValue(s.inputFps)))
                       : S_OK},
      {"P010 input", settings->SetAcceptP010(SwitchedOnBy(input, FormatSwitch::kP010))},
      {"Y210 input", settings->SetAcceptY210(SwitchedOnBy(input, FormatSwitch::kY210))},
      {"decoder formats",
       settings->SetAcceptDecoderFormats(SwitchedOnBy(input, FormatSwitch::kDecoderFormats))},
  };
  for (const auto& [what, hr] : results) {
    if (FAILED(hr)) {
      throw GraphError(Side::kConverter,
                       std::string("the converter refused ") + what + " (" + ResultText(hr) + ")");
    }
  }
  if (s.interpolation != ZMINTERPOLATE_None) {
    Ref<IZMFramerateConverter7> interpolation;
    if (FAILED(converter->QueryInterface(IID_IZMFramerateConverter7,
                                         reinterpret_cast<void**>(interpolation.out()))) ||
        FAILED(interpolation->SetFrameInterpolation(s.interpolation))) {
      throw GraphError(Side::kConverter, "the converter does not make frames between input frames");
    }
  }
  if (s.fillFlags != 0) {
    Ref<IZMFillFrame> fill;
    if (FAILED(converter->QueryInterface(IID_IZMFillFrame, reinterpret_cast<void**>(fill.out()))) ||
        FAILED(fill->SetFillFrame(s.fillFlags, s.fillUntil))) {
      throw GraphError(Side::kConverter, "the converter does not take fill-frame settings");
    }
  }
}

// Stops the three filters, upstream first, and breaks their connections.
class RunningGraph {
 public:
  // Keeps plain pointers without references: the caller's own references must outlive this object.
  RunningGraph(IBaseFilter* source, IBaseFilter* converter, IBaseFilter* sink)
      : filters_{source, converter, sink} {}
  ~RunningGraph() {
    // All three stop before any pin is disconnected, since a pin of a filter that is not stopped
    // refuses to disconnect.
    for (IBaseFilter* f : filters_) f->Stop();
    for (IBaseFilter* f : filters_) {
      Ref<IEnumPins> pins;
      if (FAILED(f->EnumPins(pins.out()))) continue;
      IPin* pin = nullptr;
      while (pins->Next(1, &pin, nullptr) == S_OK) {
        // Disconnect clears only the pin's own end, so both ends of each connection are visited.
        // Connected pins hold references on each other, which would otherwise keep the filters
        // alive.
        pin->Disconnect();
        pin->Release();
      }
    }
  }
  RunningGraph(const RunningGraph&) = delete;
  RunningGraph& operator=(const RunningGraph&) = delete;

 private:
  IBaseFilter* filters_[3];
};

}  // namespace

ConversionReport RunConversionGraph(FrameReader& reader, const ConverterSettings& settings,
                                    const WriterFactory& makeWriter,
                                    const ProgressCallback& progress,
                                    const OutputObserver& observe) {
  const VideoFormat& in = reader.format();
  const REFERENCE_TIME segmentStop =
      reader.DeclaredFrames() >= 0 ? FrameStart(in.rate, reader.DeclaredFrames()) : INT64_MAX;
  if ((settings.fillFlags & ZMFILL_EndOfStream) && settings.fillUntil < 0 &&
      reader.DeclaredFrames() < 0) {
    throw GraphError(Side::kInput, "the length of the input is not known: give --fill-until");
  }

  const HRESULT com = CoInitializeEx(NULL, COINIT_MULTITHREADED);
  struct ComScope {
    bool initialised;
    ~ComScope() {
      if (initialised) CoUninitialize();
    }
  } comScope{SUCCEEDED(com)};

  Ref<IBaseFilter> converter(CreateConverter());
  ApplySettings(converter.get(), settings, in.pixelFormat);

  SourceTracker tracker(settings.mode == ZMCOMBINE_Field, [&](const OutputRecord& r) {
    if (observe) observe(r);
  });
  const bool named = static_cast<bool>(observe);  // else no picture is digested
  CFileSourceFilter* sourceFilter =
      new CFileSourceFilter(reader, named ? &tracker : nullptr, segmentStop);
  sourceFilter->NonDelegatingAddRef();
  Ref<IBaseFilter> source(sourceFilter);
  CFileSinkFilter* sinkFilter = new CFileSinkFilter();
  sinkFilter->NonDelegatingAddRef();
  Ref<IBaseFilter> sink(sinkFilter);

  std::unique_ptr<SampleDigester> digester;  // outlives the running graph
  // The converter's counts and record of each output's source, which it keeps until the graph
  // runs again.
  Ref<IZMFramerateStatistics> statistics;
  if (FAILED(converter->QueryInterface(IID_IZMFramerateStatistics,
                                       reinterpret_cast<void**>(statistics.out())))) {
    throw GraphError(Side::kConverter, "the converter does not give its frame counts");
  }
  {
    RunningGraph graph(source.get(), converter.get(), sink.get());
    Ref<IPin> convIn(FindPin(converter.get(), L"Input"));
    Ref<IPin> convOut(FindPin(converter.get(), L"Output"));
    CMediaType type;
    sourceFilter->GetPin(0)->GetMediaType(0, &type);
    HRESULT hr = sourceFilter->GetPin(0)->Connect(convIn.get(), &type);
    if (FAILED(hr)) {
      throw GraphError(Side::kInput,
                       "the converter does not accept " + PixelFormatName(in.pixelFormat) + " " +
                           std::to_string(in.width) + "x" + std::to_string(in.height) + " video (" +
                           ResultText(hr) + ")");
    }
    hr = convOut->Connect(sinkFilter->GetPin(0), NULL);
    if (FAILED(hr))
      throw GraphError(Side::kOutput,
                       "the converter's output cannot be written (" + ResultText(hr) + ")");

    VideoFormat outFormat = sinkFilter->Format();
    // The rate that was asked for, exactly: the output type's frame time is rounded to 100 ns.
    outFormat.rate = settings.fps;
    // The frames keep the input's field order, numbered for the exact output rate (the output
    // type numbers it for the frame time that rate was rounded to).
    outFormat.interlaceFlags = InterlaceFlagsAtRate(in.interlaceFlags, in.rate, outFormat.rate);
    outFormat.aspectX = in.aspectX;
    outFormat.aspectY = in.aspectY;
    // Frames woven from the fields of a progressive input are interlaced all the same: top
    // field first, the converter's weave for a picture that names no field order.
    if (settings.mode == ZMCOMBINE_Field &&
        FieldOrderOf(outFormat.interlaceFlags, outFormat.rate) == FieldOrder::kProgressive) {
      outFormat.interlaceFlags = InterlaceFlagsFor(FieldOrder::kTopFirst, outFormat.rate);
    }
    // What the media type does not carry: where the chroma sits, and the range.
    outFormat.chromaSiting = in.chromaSiting;
    outFormat.colourRange = in.colourRange;
    // The converter carries an odd size padded (ConverterFormat); the output has the input's.
    const VideoFormat carried = outFormat;
    outFormat.width = in.width;
    outFormat.height = in.height;
    FrameWriter& writer = makeWriter(outFormat);
    if (named) digester = std::make_unique<SampleDigester>(carried, tracker);
    sinkFilter->SetWriter(&writer, digester.get(), outFormat);
    sinkFilter->SetSourceQuery(statistics.get());

    for (IBaseFilter* f : {sink.get(), converter.get(), source.get()}) {
      f->SetSyncSource(NULL);
    }
    for (IBaseFilter* f : {sink.get(), converter.get(), source.get()}) {
      hr = f->Run(0);
      if (FAILED(hr))
        throw GraphError(Side::kConverter, "the graph does not run (" + ResultText(hr) + ")");
    }
    // Once the source has sent everything, the converter has a bounded amount left to do.
    constexpr int kDrainPolls = 600;
    int drained = 0;
    while (WaitForSingleObject(sinkFilter->DoneEvent(), 100) == WAIT_TIMEOUT) {
      if (progress) progress(sourceFilter->FramesSent());
      if (WaitForSingleObject(sourceFilter->DoneEvent(), 0) == WAIT_OBJECT_0 &&
          ++drained > kDrainPolls) {
        throw GraphError(Side::kConverter, "the converter did not end the stream");
      }
    }
  }  // stopped and disconnected: the streaming threads have ended
  if (progress) progress(sourceFilter->FramesSent());

  if (!sourceFilter->Error().empty()) throw GraphError(Side::kInput, sourceFilter->Error());
  if (!sinkFilter->Error().empty()) throw GraphError(Side::kOutput, sinkFilter->Error());

  const std::string digestError = digester ? digester->Drain() : std::string();
  if (!digestError.empty()) throw GraphError(Side::kOutput, digestError);

  try {
    tracker.Finish();
  } catch (const std::exception& e) {  // from observe
    throw GraphError(Side::kOutput, e.what());
  }
  sinkFilter->FinishSourceCount();
  ZMFrameCounts counts{};
  if (FAILED(statistics->GetFrameCounts(&counts))) {
    throw GraphError(Side::kConverter, "the converter does not give its frame counts");
  }
  return ConversionReport{counts.llFramesIn,      counts.llFramesOut,  counts.llFramesRepeated,
                          counts.llFramesDropped, sinkFilter->Woven(), sinkFilter->Made()};
}
