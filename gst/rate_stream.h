// The element's stream: input buffers on the engine's output grid. The conversion road hands
// each pair (previous, current) to the engine's ConversionSlots and turns every slot into an
// output frame; the pass-through road (rates within the engine's pass-through test) re-times
// each buffer onto the grid, with the gap and end fills. Times are kept as the engine keeps
// them: 100 ns units from the segment's start; buffers carry nanoseconds.
#pragma once

#include <gst/gst.h>
#include <gst/video/video.h>

#include <atomic>
#include <cstdint>

#include "engine/conversion_slots.h"
#include "engine/interpolation/frame_interpolator.h"
#include "include/ZMFramerateConverterModes.h"

// What the stream does, read from the element's properties once per buffer or event.
struct StreamSettings {
  ZMCombineMode mode = ZMCOMBINE_Progressive;
  InterpolationMode interpolation = InterpolationMode::kNone;
  bool fillGaps = false;  // pass-through road: repeats into the empty slots, drops of doubles
  bool fillEnd = false;   // pass-through road: repeats up to the segment's stop at the end
};

// The counters the element shows, with the meanings of GStreamer's videorate: every input
// frame is either shown or dropped, a frame shown again is a duplicate, so that
// out = in - drop + duplicate + made once the stream has let its frames go (at the end, a
// flush or a new segment).
struct StreamCounters {
  std::atomic<uint64_t> in{0};
  std::atomic<uint64_t> out{0};        // buffers downstream took
  std::atomic<uint64_t> duplicate{0};  // whole input frames shown again
  std::atomic<uint64_t> drop{0};       // input frames let go without being shown
  std::atomic<uint64_t> made{0};       // frames interpolated between two inputs
  std::atomic<uint64_t> fallback{0};   // of those, blended because motion would be late

  void Reset();
};

// One input frame as the stream keeps it.
struct StreamFrame {
  GstBuffer* buffer = nullptr;  // one reference, the stream's
  int64_t start = 0;            // 100 ns units from the segment's start
  int64_t stop = 0;             // its end: the buffer's duration, or the length it is given
  bool stopKnown = false;       // the buffer had a duration
  bool interlaced = false;      // by the caps' interlace mode or, when mixed, the buffer's flag
  bool topFieldFirst = true;    // by the caps' field order or the buffer's flag
  bool shown = false;           // once shown whole
};

// How an output frame's picture is made.
enum class OutputPicture {
  kWhole,  // source, shown whole (no picture copy: the output shares its memory)
  kWeave,  // fields opening, closing of the pair (source, next)
  kMade,   // interpolated at phase between source and next, in `interpolation`
};

struct OutputFrame {
  OutputPicture picture = OutputPicture::kWhole;
  const StreamFrame* source = nullptr;
  const StreamFrame* next = nullptr;
  GstBuffer* handOver = nullptr;  // kWhole: the buffer itself goes out (the stream's reference)
  int opening = kNoField;
  int closing = kNoField;
  int phase = 0;
  InterpolationMode interpolation = InterpolationMode::kNone;
  GstClockTime pts = 0;
  GstClockTime duration = 0;
  uint64_t offset = 0;  // the output frame's number
  bool discont = false;
};

// Where the stream's frames go: the element makes and pushes each one. *madeBy tells how a
// kMade frame was made: its interpolation, kBlend for a motion frame blended in time, or kNone
// when it could not be made and the source went out whole instead.
class FrameOutput {
 public:
  virtual GstFlowReturn Deliver(const OutputFrame& frame, InterpolationMode* madeBy) = 0;

 protected:
  ~FrameOutput() = default;
};

class RateStream {
 public:
  explicit RateStream(FrameOutput* output) : output_(output) {}
  ~RateStream() { LetGoAll(); }
  RateStream(const RateStream&) = delete;
  RateStream& operator=(const RateStream&) = delete;

  // The caps' rates (frames a second; 0 for a variable input rate) and interlacing. The road is
  // decided afresh at the next buffer.
  void Configure(float inputFps, float outputFps, GstVideoInterlaceMode interlace,
                 GstVideoFieldOrder fieldOrder);

  // A new time segment: the grid starts again at its start.
  void SetSegment(const GstSegment& segment);
  const GstSegment& Segment() const { return segment_; }

  // One input buffer (the stream takes the reference). discont: the first after a flush, a
  // new segment or a discontinuity upstream.
  GstFlowReturn Receive(GstBuffer* buffer, bool discont, const StreamSettings& settings);

  // A GAP event over [pts, pts + duration): true when the stream filled or will fill its slots
  // itself, so that the event goes no further.
  bool Gap(GstClockTime pts, GstClockTime duration, const StreamSettings& settings);

  // The kept frame's remaining slots, as at the end of the stream, before new caps or a new
  // segment take over; the pass-through road's frame goes.
  void Finish(const StreamSettings& settings);

  // The end of the stream: Finish, then the end fill of the pass-through road.
  void EndOfStream(const StreamSettings& settings);

  // A flush: every frame goes unseen, the grid starts again.
  void Flush();

  StreamCounters& Counters() { return counters_; }

 private:
  StreamFrame FrameOf(GstBuffer* buffer) const;
  void DecideRoad();
  GstFlowReturn ReceivePassThrough(StreamFrame frame, const StreamSettings& settings);
  GstFlowReturn ReceiveConversion(StreamFrame frame, const StreamSettings& settings);
  GstFlowReturn FillBefore(int64_t t, const StreamFrame* first, bool* skip);
  void FillAtEnd(const StreamSettings& settings);
  GstFlowReturn DeliverSlots(ConversionSlots& slots, StreamFrame* prev, StreamFrame* cur,
                             InterpolationMode interpolation);
  GstFlowReturn Emit(OutputFrame& frame, StreamFrame* shown);
  GstFlowReturn EmitWhole(StreamFrame* source, int64_t start, int64_t duration);
  GstFlowReturn EmitHandOver(StreamFrame frame, GstClockTime pts, GstClockTime duration);
  static ZMCombineMode CallMode(const StreamSettings& settings, const StreamFrame& prev);
  void KeepOrLetGo(StreamFrame* frame, ZMCombineMode mode);
  void LetGo(StreamFrame* frame);
  void LetGoAll();
  void RestartGrid();
  GstClockTime PtsOf(int64_t start) const;
  int64_t SegmentStartUnits() const;
  int64_t SegmentStopUnits() const;
  int64_t OutputDuration() const;
  // A grid to convert onto: an output rate, and a segment played forwards.
  bool Converting() const { return outputFps_ > 0.0f && (!haveSegment_ || segment_.rate > 0); }

  FrameOutput* output_;
  StreamCounters counters_;
  GstSegment segment_{};
  bool haveSegment_ = false;
  float inputFps_ = 0.0f;
  float outputFps_ = 0.0f;
  GstVideoInterlaceMode interlace_ = GST_VIDEO_INTERLACE_MODE_PROGRESSIVE;
  GstVideoFieldOrder fieldOrder_ = GST_VIDEO_FIELD_ORDER_UNKNOWN;

  bool roadDecided_ = false;
  bool passThrough_ = false;
  bool discont_ = false;  // the next output frame is marked as a discontinuity
  // The conversion road.
  int64_t nextOutput_ = 0;
  StreamFrame prev_;
  // The pass-through road.
  StreamFrame held_;  // kept while a fill may repeat it
  int64_t lastOutput_ = 0;
  bool outputStarted_ = false;
};
