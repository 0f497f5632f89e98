// Runs one conversion: a graph of the file source, the converter and the file sink, with no
// clock, from the first frame to the end of stream.
#pragma once

#include <functional>
#include <string>

#include "include/ZMFramerateConverterModes.h"
#include "tools/zmfrc/media/frame_reader.h"
#include "tools/zmfrc/media/frame_writer.h"
#include "tools/zmfrc/media/media_error.h"
#include "tools/zmfrc/media/rate.h"
#include "tools/zmfrc/report/conversion_report.h"

// The converter settings a run applies.
struct ConverterSettings {
  Rate fps{15, 1};
  ZMCombineMode mode = ZMCOMBINE_Progressive;
  ZMInterpolation interpolation = ZMINTERPOLATE_None;
  bool inputFpsGiven = false;
  Rate inputFps{25, 1};
  int fillFlags = 0;  // ZMFillFlags
  int64_t fillUntil = -1;
};

// Which side of the graph an error came from, so that the message can name the file.
struct GraphError : MediaError {
  enum class Side { kInput, kOutput, kConverter };
  GraphError(Side s, const std::string& what) : MediaError(what), side(s) {}
  Side side;
};

// Makes the writer once the output's stream is known (called on the application's thread).
using WriterFactory = std::function<FrameWriter&(const VideoFormat&)>;

// Called now and then while the stream runs, with the input frames sent so far.
using ProgressCallback = std::function<void(int64_t framesSent)>;

// Converts every frame of reader into the writer that makeWriter gives, passes each output
// frame's record, with its source, to observe (in output order, on a streaming thread) and
// returns the counts. An empty observe names no sources: no picture is digested. Throws GraphError
// when the graph cannot be built or the stream fails; a stream that only ends early is not an error
// (reader.warning() says so).
ConversionReport RunConversionGraph(FrameReader& reader, const ConverterSettings& settings,
                                    const WriterFactory& makeWriter,
                                    const ProgressCallback& progress,
                                    const OutputObserver& observe);
