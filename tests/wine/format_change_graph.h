// The converter between a source and a renderer-like sink of the test's own (on our base
// classes), in a graph of Wine's filter graph manager run without a clock. The source
// delivers YUY2 frames whose every line says which frame and which line it is, and changes
// its picture as a decoder does (a reconnection of the converter's input from its streaming
// thread). The sink keeps the last sample it received, as a renderer keeps the picture it
// shows (until the next one, a new type or Stop), and changes its stride as a video renderer
// does: QueryAccept on the converter's output pin, then the type attached to the next buffer
// of its allocator; it may also ask and then not follow. It reads every sample in the type it
// has (a type on a sample: that one from then on).
#pragma once

#include "tests/wine/wine_suite.h"

#include <vector>

namespace wine_suite {

// Before the source's frame `frame`, the converter's input is reconnected with a picture of
// width × height.
struct PictureChange {
  int frame;
  LONG width, height;
};

// Once the sink has received `afterFrames` frames it asks the converter to accept its
// picture with lines of strideWidth pixels, and (follow) attaches that type to its next
// buffer.
struct StrideChange {
  int afterFrames;
  LONG strideWidth;
  bool follow;
};

struct FormatChangeSetup {
  float outputFps;
  ZMCombineMode mode;
  LONG width, height;
  DWORD interlaceFlags;  // of the source's VIDEOINFOHEADER2
  int frames;            // at 25 frames a second unless frameTime says otherwise
  std::vector<PictureChange> pictures;
  std::vector<StrideChange> strides;
  // The frames' start times (empty: frame n at n × frameTime), and whether they carry a stop
  // (start + frameTime) or none, as capture sources send them.
  std::vector<REFERENCE_TIME> starts = {};
  bool stopTimes = true;
  REFERENCE_TIME frameTime = 400000;         // the type's frame time, and each frame's length
  std::vector<REFERENCE_TIME> stops = {};    // each frame's own stop (empty: start + frameTime)
  REFERENCE_TIME segmentStop = MAXLONGLONG;  // of the segment the source starts with
  int fillFlags = 0;                         // ZMFILL_ flags given to the converter, if any
};

// One frame as the sink read it: for each picture line (top first), the source frame and
// source line its words hold (-1, -1 when the words of the line disagree).
struct ReadFrame {
  REFERENCE_TIME start = 0;
  LONG width = 0, height = 0, pitch = 0;  // the sink's picture and stride for this sample
  bool typed = false;                     // the sample came with a type
  bool discontinuity = false;             // the sample was marked as a discontinuity
  std::vector<int> frame;
  std::vector<int> line;
};

struct FormatChangeRun {
  HRESULT hr = E_FAIL;              // building and running the graph
  std::vector<HRESULT> reconnects;  // of each picture change
  std::vector<HRESULT> queries;     // the converter's answer to each stride change
  std::vector<ReadFrame> frames;
};

// Builds the graph, runs it until the sink has the end of the stream (at most timeoutMs),
// stops it and gives what happened.
FormatChangeRun RunFormatChanges(const FormatChangeSetup& setup, DWORD timeoutMs);

}  // namespace wine_suite
