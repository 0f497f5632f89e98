#include "gst/rate_stream.h"

#include <gst/video/video.h>

#include "engine/frame_duration.h"
#include "engine/interpolation/slot_phase.h"
#include "engine/passthrough_grid.h"
#include "engine/stream_bounds.h"
#include "engine/time_arithmetic.h"
#include "engine/wide_time.h"

namespace {

constexpr int64_t kNsPerUnit = 100;

int64_t UnitsOf(GstClockTimeDiff ns) { return ns / kNsPerUnit; }

GstClockTime NsOf(int64_t units) {
  return units <= 0 ? 0 : static_cast<GstClockTime>(SaturateTime(WideTime{units} * kNsPerUnit));
}

}  // namespace

void StreamCounters::Reset() {
  in = 0;
  out = 0;
  duplicate = 0;
  drop = 0;
  made = 0;
  fallback = 0;
}

void RateStream::Configure(float inputFps, float outputFps, GstVideoInterlaceMode interlace,
                           GstVideoFieldOrder fieldOrder) {
  inputFps_ = inputFps;
  outputFps_ = outputFps;
  interlace_ = interlace;
  fieldOrder_ = fieldOrder;
  roadDecided_ = false;
}

void RateStream::SetSegment(const GstSegment& segment) {
  gst_segment_copy_into(&segment, &segment_);
  haveSegment_ = true;
  RestartGrid();
  discont_ = true;
}

void RateStream::RestartGrid() {
  nextOutput_ = 0;
  lastOutput_ = 0;
  outputStarted_ = false;
  roadDecided_ = false;
}

int64_t RateStream::SegmentStartUnits() const {
  return haveSegment_ ? UnitsOf(static_cast<GstClockTimeDiff>(segment_.start)) : 0;
}

// An open-ended segment's stop is the engine's "no end".
int64_t RateStream::SegmentStopUnits() const {
  if (!haveSegment_ || !GST_CLOCK_TIME_IS_VALID(segment_.stop)) return INT64_MAX;
  return UnitsOf(static_cast<GstClockTimeDiff>(segment_.stop));
}

GstClockTime RateStream::PtsOf(int64_t start) const {
  const GstClockTime origin = haveSegment_ ? segment_.start : 0;
  if (start < 0) {
    const GstClockTime back = NsOf(-start);
    return back >= origin ? 0 : origin - back;
  }
  const GstClockTime ahead = NsOf(start);
  return ahead > G_MAXUINT64 / 2 - origin ? G_MAXUINT64 / 2 : origin + ahead;
}

int64_t RateStream::OutputDuration() const { return FrameDuration(outputFps_); }

// A buffer without a time follows the frame before it; one without a duration lasts the
// input frame time, or without an input rate the output's.
StreamFrame RateStream::FrameOf(GstBuffer* buffer) const {
  StreamFrame frame;
  frame.buffer = buffer;
  if (GST_BUFFER_PTS_IS_VALID(buffer)) {
    const GstClockTime origin = haveSegment_ ? segment_.start : 0;
    frame.start = UnitsOf(static_cast<GstClockTimeDiff>(GST_BUFFER_PTS(buffer)) -
                          static_cast<GstClockTimeDiff>(origin));
  } else if (prev_.buffer != nullptr) {
    frame.start = prev_.stop;
  } else if (outputStarted_) {
    frame.start = AddTime(lastOutput_, OutputDuration());
  }
  frame.stopKnown = GST_BUFFER_DURATION_IS_VALID(buffer);
  const int64_t stop =
      frame.stopKnown ? AddTime(frame.start,
                                UnitsOf(static_cast<GstClockTimeDiff>(GST_BUFFER_DURATION(buffer))))
                      : frame.start;
  frame.stop = FrameEnd(frame.start, stop, frame.stopKnown,
                        inputFps_ > 0.0f ? FrameDuration(inputFps_) : 0, OutputDuration());
  switch (interlace_) {
    case GST_VIDEO_INTERLACE_MODE_INTERLEAVED:
      frame.interlaced = true;
      break;
    case GST_VIDEO_INTERLACE_MODE_MIXED:
      frame.interlaced = GST_BUFFER_FLAG_IS_SET(buffer, GST_VIDEO_BUFFER_FLAG_INTERLACED);
      break;
    default:
      frame.interlaced = false;
      break;
  }
  if (fieldOrder_ == GST_VIDEO_FIELD_ORDER_TOP_FIELD_FIRST) {
    frame.topFieldFirst = true;
  } else if (fieldOrder_ == GST_VIDEO_FIELD_ORDER_BOTTOM_FIELD_FIRST) {
    frame.topFieldFirst = false;
  } else {
    frame.topFieldFirst = GST_BUFFER_FLAG_IS_SET(buffer, GST_VIDEO_BUFFER_FLAG_TFF);
  }
  return frame;
}

void RateStream::DecideRoad() {
  if (roadDecided_) return;
  passThrough_ = RatesWithinPassThrough(inputFps_, outputFps_);
  roadDecided_ = true;
}

GstFlowReturn RateStream::Receive(GstBuffer* buffer, bool discont, const StreamSettings& settings) {
  ++counters_.in;
  if (discont || GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DISCONT)) discont_ = true;
  if (!Converting()) {
    // A variable output rate has no grid: the buffer goes on as it came.
    return EmitHandOver(FrameOf(buffer), GST_BUFFER_PTS(buffer), GST_BUFFER_DURATION(buffer));
  }
  DecideRoad();
  if (passThrough_) return ReceivePassThrough(FrameOf(buffer), settings);
  return ReceiveConversion(FrameOf(buffer), settings);
}

// The pass-through road: the gap fill first, then the buffer itself re-timed onto the grid.
GstFlowReturn RateStream::ReceivePassThrough(StreamFrame frame, const StreamSettings& settings) {
  const int64_t d = OutputDuration();
  if (settings.fillGaps && settings.mode == ZMCOMBINE_Progressive) {
    bool skip = false;
    const GstFlowReturn flow = FillBefore(frame.start, &frame, &skip);
    if (skip || flow != GST_FLOW_OK) {
      LetGo(&frame);
      return flow;
    }
  }
  const RetimedSample slot = RetimePassThrough(frame.start, SegmentStartUnits(), d);
  LetGo(&held_);
  lastOutput_ = slot.start;
  outputStarted_ = true;
  frame.start = slot.start;
  frame.stop = slot.stop;
  if (settings.fillGaps || settings.fillEnd) {
    // Kept for the repeats: the output shares its memory.
    held_ = frame;
    return EmitWhole(&held_, slot.start, d);
  }
  return EmitHandOver(frame, PtsOf(slot.start), NsOf(d));
}

// Repeats into the slots from the one after the last output up to the slot of t, of the held
// frame or, before any output, of `first` itself. *skip: the slot of t is taken already.
GstFlowReturn RateStream::FillBefore(int64_t t, const StreamFrame* first, bool* skip) {
  const int64_t d = OutputDuration();
  const int64_t segmentStart = SegmentStartUnits();
  const GridSlot current = PassThroughSlot(t, segmentStart, d);
  if (current.status != SelectionStatus::kOk) return GST_FLOW_OK;
  const bool before = !outputStarted_;
  const int64_t from = before ? PassThroughSlot(0, segmentStart, d).slot
                              : int64_t{PassThroughSlot(lastOutput_, segmentStart, d).slot} + 1;
  if (!before && from > current.slot) {
    *skip = true;
    return GST_FLOW_OK;
  }
  if (GapBeyondFillLimit(from - 1, current.slot, d)) {
    discont_ = true;
    return GST_FLOW_OK;
  }
  StreamFrame* source = const_cast<StreamFrame*>(before ? first : &held_);
  if (source == nullptr || source->buffer == nullptr) return GST_FLOW_OK;
  for (int64_t q = from; q < current.slot; ++q) {
    const int64_t start = PassThroughSlotStart(static_cast<int32_t>(q), segmentStart, d);
    const GstFlowReturn flow = EmitWhole(source, start, d);
    if (flow != GST_FLOW_OK) return flow;
    lastOutput_ = start;
  }
  return GST_FLOW_OK;
}

// The conversion road: the pair (previous, current) fills the slots the engine hands out; the
// current frame is kept while it can still reach a slot.
// The mode a call with `prev` as its previous frame runs in: fields only for an interlaced frame.
ZMCombineMode RateStream::CallMode(const StreamSettings& settings, const StreamFrame& prev) {
  return settings.mode == ZMCOMBINE_Field && prev.interlaced ? ZMCOMBINE_Field
                                                             : ZMCOMBINE_Progressive;
}

GstFlowReturn RateStream::ReceiveConversion(StreamFrame frame, const StreamSettings& settings) {
  // A jump in the times (a damaged stamp, a source that starts far from its segment) ends the
  // frame before it as at the end of the stream; the grid starts again at the new frame.
  if (prev_.buffer != nullptr && JumpBeyondFillLimit(prev_.start, prev_.stop, frame.start)) {
    Finish(settings);
  }
  if (prev_.buffer == nullptr) {
    if (JumpBeyondFillLimit(nextOutput_, nextOutput_, frame.start)) {
      nextOutput_ = frame.start;
      discont_ = true;
    }
    prev_ = frame;
    KeepOrLetGo(&prev_, CallMode(settings, prev_));
    return GST_FLOW_OK;
  }
  const PairTimes times{prev_.start, prev_.stop, frame.start};
  const ZMCombineMode mode = CallMode(settings, prev_);
  const InterpolationMode interpolation =
      mode == ZMCOMBINE_Progressive ? settings.interpolation : InterpolationMode::kNone;
  GstFlowReturn flow = GST_FLOW_OK;
  if (interpolation != InterpolationMode::kNone) {
    ConversionSlots slots =
        ConversionSlots::Interpolated(outputFps_, inputFps_, nextOutput_, times);
    flow = DeliverSlots(slots, &prev_, &frame, interpolation);
  } else {
    ConversionSlots slots(mode, outputFps_, inputFps_, nextOutput_, times);
    flow = DeliverSlots(slots, &prev_, &frame, interpolation);
  }
  LetGo(&prev_);
  prev_ = frame;
  KeepOrLetGo(&prev_, CallMode(settings, prev_));
  return flow;
}

// A frame without a duration lasts until the next one starts: it is kept whatever the grid.
void RateStream::KeepOrLetGo(StreamFrame* frame, ZMCombineMode mode) {
  if (!frame->stopKnown || KeptForNextCall(mode, frame->stop, nextOutput_)) return;
  LetGo(frame);
}

GstFlowReturn RateStream::DeliverSlots(ConversionSlots& slots, StreamFrame* prev, StreamFrame* cur,
                                       InterpolationMode interpolation) {
  for (SlotRun run; slots.NextRun(1, &run);) {
    OutputFrame out;
    out.source = prev;
    out.next = cur;
    out.pts = PtsOf(run.start);
    out.duration = NsOf(run.duration);
    StreamFrame* shown = prev;
    if (run.opening != kNoField) {
      out.picture = OutputPicture::kWeave;
      out.opening = run.opening;
      out.closing = run.closing;
      if (run.opening >= 2) shown = cur;
    } else if (interpolation != InterpolationMode::kNone) {
      const int phase = SlotPhase(run.start, prev->start, cur->start);
      if (phase >= kPhaseOne) {
        out.source = cur;
        shown = cur;
      } else if (phase > 0) {
        out.picture = OutputPicture::kMade;
        out.phase = phase;
        out.interpolation = interpolation;
      }
    }
    const GstFlowReturn flow = Emit(out, shown);
    nextOutput_ = AddTime(run.start, run.duration);
    if (flow != GST_FLOW_OK) return flow;
  }
  return GST_FLOW_OK;
}

GstFlowReturn RateStream::EmitWhole(StreamFrame* source, int64_t start, int64_t duration) {
  OutputFrame out;
  out.source = source;
  out.pts = PtsOf(start);
  out.duration = NsOf(duration);
  return Emit(out, source);
}

// The frame's buffer itself goes out (it is no longer the stream's); unless downstream took
// it, it counts as dropped.
GstFlowReturn RateStream::EmitHandOver(StreamFrame frame, GstClockTime pts, GstClockTime duration) {
  OutputFrame out;
  out.source = &frame;
  out.handOver = frame.buffer;
  out.pts = pts;
  out.duration = duration;
  const GstFlowReturn flow = Emit(out, &frame);
  if (!frame.shown) ++counters_.drop;
  return flow;
}

GstFlowReturn RateStream::Emit(OutputFrame& frame, StreamFrame* shown) {
  frame.discont = discont_;
  frame.offset = counters_.out;
  InterpolationMode madeBy = frame.interpolation;
  const GstFlowReturn flow = output_->Deliver(frame, &madeBy);
  if (flow != GST_FLOW_OK) return flow;
  discont_ = false;
  ++counters_.out;
  if (frame.picture == OutputPicture::kMade && madeBy != InterpolationMode::kNone) {
    ++counters_.made;
    if (madeBy != frame.interpolation) ++counters_.fallback;
  } else if (shown->shown) {
    ++counters_.duplicate;
  } else {
    shown->shown = true;
  }
  return flow;
}

void RateStream::LetGo(StreamFrame* frame) {
  if (frame->buffer == nullptr) return;
  gst_buffer_unref(frame->buffer);
  if (!frame->shown) ++counters_.drop;
  *frame = StreamFrame{};
}

void RateStream::LetGoAll() {
  LetGo(&prev_);
  LetGo(&held_);
}

bool RateStream::Gap(GstClockTime pts, GstClockTime duration, const StreamSettings& settings) {
  if (!Converting() || !GST_CLOCK_TIME_IS_VALID(pts)) return false;
  DecideRoad();
  if (!passThrough_) return prev_.buffer != nullptr;  // the next pair fills the gap's slots
  if (!settings.fillGaps || settings.mode != ZMCOMBINE_Progressive || held_.buffer == nullptr) {
    return false;
  }
  const GstClockTime origin = haveSegment_ ? segment_.start : 0;
  const GstClockTime end = GST_CLOCK_TIME_IS_VALID(duration) ? pts + duration : pts;
  bool skip = false;
  FillBefore(UnitsOf(static_cast<GstClockTimeDiff>(end) - static_cast<GstClockTimeDiff>(origin)),
             nullptr, &skip);
  return true;
}

void RateStream::Finish(const StreamSettings& settings) {
  if (prev_.buffer != nullptr && Converting()) {
    const ZMCombineMode mode = CallMode(settings, prev_);
    ConversionSlots slots = ConversionSlots::LastFrame(mode, outputFps_, inputFps_, nextOutput_,
                                                       prev_.start, prev_.stop);
    DeliverSlots(slots, &prev_, &prev_, InterpolationMode::kNone);
  }
  LetGoAll();
}

void RateStream::EndOfStream(const StreamSettings& settings) {
  FillAtEnd(settings);
  Finish(settings);
  RestartGrid();
}

// The end fill of the pass-through road: the held frame repeated up to the segment's stop.
void RateStream::FillAtEnd(const StreamSettings& settings) {
  if (!settings.fillEnd || held_.buffer == nullptr || settings.mode != ZMCOMBINE_Progressive) {
    return;
  }
  const int64_t segmentStop = SegmentStopUnits();
  if (segmentStop == INT64_MAX || !Converting() || !roadDecided_ || !passThrough_) return;
  const int64_t d = OutputDuration();
  const int64_t segmentStart = SegmentStartUnits();
  const EndOfStreamFill plan = PlanEndOfStreamFill(d, held_.start, segmentStart, segmentStop, -1);
  if (plan.status != SelectionStatus::kOk) return;
  for (uint64_t k = 0; k < plan.count; ++k) {
    if (EmitWhole(&held_, EndOfStreamRepeatStart(plan, k, d, segmentStart), d) != GST_FLOW_OK) {
      break;
    }
  }
}

void RateStream::Flush() {
  LetGoAll();
  RestartGrid();
  discont_ = true;
}
