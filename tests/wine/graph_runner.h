// A real graph around the converter: File Source -> AVI Splitter -> converter ->
// Sample Grabber -> Null Renderer, run without a clock, recording every output sample.
#pragma once

#include "tests/wine/wine_suite.h"

#include <qedit.h>

#include <vector>

namespace wine_suite {

// Which clip frame a picture line came from, and the parity of its row in that frame.
struct LineSource {
  int frame;
  int parity;
  bool operator==(const LineSource& o) const { return frame == o.frame && parity == o.parity; }
};

struct OutputFrame {
  REFERENCE_TIME start;
  REFERENCE_TIME stop;
  LineSource line0;  // memory line 0
  LineSource line1;  // memory line 1
};

// What the application sets on the converter before it connects the graph.
struct ConverterSetup {
  float outputFps;
  ZMCombineMode mode;
  int fillFlags;                      // IZMFillFrame flags; the fill time is the segment's stop
  BOOL acceptDecoderFormats = FALSE;  // NV12, YV12, I420, UYVY switched on
};

class ConverterGraph {
 public:
  ConverterGraph();
  ~ConverterGraph();

  // Builds the graph for a clip, sets up the converter and connects it; S_OK or the first
  // failure.
  HRESULT Build(const std::wstring& clip, const ConverterSetup& setup);
  // AvgTimePerFrame and subtype of the type the grabber was connected with.
  REFERENCE_TIME outputFrameTime() const { return outputFrameTime_; }
  const GUID& outputSubtype() const { return outputSubtype_; }
  IMediaSeeking* seeking() const { return seeking_.get(); }
  // IMediaSeeking of the converter's output pin.
  HRESULT OutputPinSeeking(IMediaSeeking** out) const;
  IMediaControl* control() const { return control_.get(); }

  // Runs until EC_COMPLETE; a graph that does not complete within timeoutMs fails.
  HRESULT RunToCompletion(DWORD timeoutMs);
  std::vector<OutputFrame> TakeFrames();

  // Called by the grabber on the delivering thread.
  void Record(IMediaSample* sample);

 private:
  class Grabber;

  ComPtr<IGraphBuilder> graph_;
  ComPtr<IBaseFilter> converter_;
  ComPtr<IZMFramerateConverter6> settings_;
  ComPtr<IZMFillFrame> fill_;
  ComPtr<IMediaSeeking> seeking_;
  ComPtr<IMediaControl> control_;
  ComPtr<IMediaEvent> events_;
  ComPtr<ISampleGrabber> grabber_;
  Grabber* callback_;
  LONG lumaPitch_ = 0;   // bytes from one luma line to the next
  LONG lumaOffset_ = 0;  // of the first luma sample of a line (UYVY: 1)
  REFERENCE_TIME outputFrameTime_ = 0;
  GUID outputSubtype_ = GUID_NULL;
  CRITICAL_SECTION lock_;
  std::vector<OutputFrame> frames_;
};

}  // namespace wine_suite
