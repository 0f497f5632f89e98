/*
 * Builds the buffer for each planned output frame and pushes it downstream: an input frame passed
 * on whole, two inputs woven together, or a picture interpolated between two. The mapped input
 * pair and the interpolators prepared for it are kept between calls, so several output frames
 * between the same two inputs share that work. Configure has to supply the video infos and the
 * format before frames are woven or interpolated. Lateness reports are kept under the element's
 * object lock, and they can lower a motion frame to a blend.
 */
#include "gst/frame_maker.h"

#include <algorithm>
#include <chrono>

#include "gst/frame_pictures.h"

namespace {

// The flags an output frame takes from its source: the interlacing of its picture, and a
// whole frame's gap mark. A repeat of the first field is no field order at another rate.
constexpr guint kPictureFlags = GST_VIDEO_BUFFER_FLAG_INTERLACED | GST_VIDEO_BUFFER_FLAG_TFF;
constexpr guint kDroppedFlags = GST_VIDEO_BUFFER_FLAG_RFF | GST_VIDEO_BUFFER_FLAG_ONEFIELD |
                                GST_BUFFER_FLAG_DISCONT | GST_BUFFER_FLAG_RESYNC;

// Needs a writable buffer. It replaces the input's times and offsets, which a buffer passed on
// whole still carries, and a DISCONT mark inherited from the input goes unless this output frame
// has one of its own.
void Stamp(GstBuffer* buffer, const OutputFrame& frame) {
  GST_BUFFER_PTS(buffer) = frame.pts;
  GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
  GST_BUFFER_DURATION(buffer) = frame.duration;
  GST_BUFFER_OFFSET(buffer) = frame.offset;
  GST_BUFFER_OFFSET_END(buffer) = frame.offset + 1;
  GST_BUFFER_FLAG_UNSET(buffer, kDroppedFlags);
  if (frame.discont) GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DISCONT);
}

}  // namespace

void FrameMaker::Configure(const GstVideoInfo& input, const GstVideoInfo& output,
                           const ElementFormat* format) {
  // MapPair recognises a pair by its buffer pointers alone, so one mapped under the old video info
  // would otherwise still pass as current.
  ReleasePair();
  input_ = input;
  output_ = output;
  format_ = format;
}

void FrameMaker::Restart(int threads) {
  ReleasePair();
  // PreparePair creates an interpolator only when there is none, so dropping both is what makes
  // the new thread count take effect.
  for (PairedInterpolator* paired : {&motion_, &blend_}) paired->interpolator.reset();
  threads_ = threads;
  pace_.Reset();
}

// Turns a QoS report into the running time up to which frames count as late. A report for 1000 ms
// that was 20 ms late gives 1040 ms; one that was 20 ms early gives 980 ms.
void FrameMaker::UpdateQos(double proportion, GstClockTimeDiff diff, GstClockTime timestamp) {
  GST_OBJECT_LOCK(element_);
  proportion_ = proportion;
  keepsTime_ = true;
  if (!GST_CLOCK_TIME_IS_VALID(timestamp)) {
    earliest_ = GST_CLOCK_TIME_NONE;
  } else if (diff > 0) {
    // Late: the next frames are as late again, as GStreamer's own transforms reckon.
    earliest_ = timestamp + 2 * static_cast<GstClockTime>(diff);
  } else {
    earliest_ = timestamp + diff;
  }
  GST_OBJECT_UNLOCK(element_);
}

void FrameMaker::ResetQos() {
  GST_OBJECT_LOCK(element_);
  proportion_ = 1.0;
  earliest_ = GST_CLOCK_TIME_NONE;
  // Until the next QoS report, WouldBeLate answers false and motion frames are made at full
  // quality.
  keepsTime_ = false;
  GST_OBJECT_UNLOCK(element_);
}

void FrameMaker::ReleasePair() {
  for (MappedFrame* mapped : {&earlier_, &later_}) {
    // A null buffer marks a frame that is not mapped, so this is harmless to call twice or after
    // only half a pair was mapped.
    if (mapped->buffer == nullptr) continue;
    gst_video_frame_unmap(&mapped->frame);
    mapped->buffer = nullptr;
  }
  // Both interpolators were prepared from the planes just unmapped, so neither may render again
  // before a new SetPair.
  motion_.ready = false;
  blend_.ready = false;
}

// Sets madeBy only for a made frame. The push takes over the buffer whatever it returns, so
// nothing is released here afterwards.
GstFlowReturn FrameMaker::Deliver(const OutputFrame& frame, InterpolationMode* madeBy) {
  GstBuffer* out = nullptr;
  switch (frame.picture) {
    case OutputPicture::kWhole:
      out = Whole(frame);
      break;
    case OutputPicture::kWeave:
      out = Woven(frame);
      break;
    case OutputPicture::kMade:
      out = Made(frame, madeBy);
      break;
  }
  if (out == nullptr) {
    GST_ELEMENT_ERROR(element_, RESOURCE, FAILED, ("no buffer for an output frame"), (nullptr));
    return GST_FLOW_ERROR;
  }
  Stamp(out, frame);
  return gst_pad_push(GST_BASE_TRANSFORM_SRC_PAD(element_), out);
}

GstBuffer* FrameMaker::Whole(const OutputFrame& frame) {
  GstBuffer* buffer =
      frame.handOver != nullptr ? frame.handOver : gst_buffer_ref(frame.source->buffer);
  // Consumes the reference it is given: the one handed over, or the extra one taken above so that
  // the source keeps its own. If others still hold the buffer, a copy is made for Stamp to change.
  return gst_buffer_make_writable(buffer);
}

// Prefers the transform's negotiated pool, activating it if needed, and falls back to a plain
// allocation when there is no pool or it yields no buffer.
GstBuffer* FrameMaker::NewBuffer(const StreamFrame& source) {
  GstBuffer* out = nullptr;
  if (GstBufferPool* pool = gst_base_transform_get_buffer_pool(element_)) {
    if (gst_buffer_pool_is_active(pool) || gst_buffer_pool_set_active(pool, TRUE)) {
      gst_buffer_pool_acquire_buffer(pool, &out, nullptr);
    }
    gst_object_unref(pool);
  }
  if (out == nullptr)
    out = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&output_), nullptr);
  if (out != nullptr) {
    // A pooled buffer may still have flags from earlier use, so the interlacing flags are cleared
    // before the source's are copied.
    GST_BUFFER_FLAG_UNSET(out, kPictureFlags);
    GST_BUFFER_FLAG_SET(out, GST_BUFFER_FLAGS(source.buffer) & kPictureFlags);
  }
  return out;
}

// Maps its two inputs itself instead of through MapPair, so a weave leaves the pair kept for
// interpolation untouched.
GstBuffer* FrameMaker::Woven(const OutputFrame& frame) {
  GstBuffer* out = NewBuffer(*frame.source);
  if (out == nullptr) return nullptr;
  GstVideoFrame target;
  GstVideoFrame prev;
  GstVideoFrame cur;
  if (!gst_video_frame_map(&target, &output_, out, GST_MAP_WRITE)) return out;
  if (gst_video_frame_map(&prev, &input_, frame.source->buffer, GST_MAP_READ)) {
    if (gst_video_frame_map(&cur, &input_, frame.next->buffer, GST_MAP_READ)) {
      WeaveFrame(*format_, &target, prev, cur, frame.opening, frame.closing,
                 frame.source->topFieldFirst, &scratch_);
      gst_video_frame_unmap(&cur);
    }
    gst_video_frame_unmap(&prev);
  }
  gst_video_frame_unmap(&target);
  return out;
}

bool FrameMaker::MapPair(GstBuffer* earlier, GstBuffer* later) {
  // Comparing pointers is enough because a mapped video frame holds a reference to its buffer, so
  // the address cannot be reused by another one meanwhile.
  if (earlier_.buffer == earlier && later_.buffer == later) return true;
  ReleasePair();
  for (auto [mapped, buffer] : {std::pair{&earlier_, earlier}, std::pair{&later_, later}}) {
    if (!gst_video_frame_map(&mapped->frame, &input_, buffer, GST_MAP_READ)) {
      ReleasePair();
      return false;
    }
    // Set only once the mapping has succeeded, so that ReleasePair unmaps exactly what was mapped.
    mapped->buffer = buffer;
  }
  layout_ = LayoutOfFrame(*format_, earlier_.frame);
  // One layout describes both pictures to the interpolator, so the later frame must have the same
  // pitches as the earlier one.
  if (!IsInterpolable(layout_) || !SamePitches(layout_, later_.frame)) {
    ReleasePair();
    return false;
  }
  return true;
}

FrameInterpolator* FrameMaker::PreparePair(GstBuffer* earlier, GstBuffer* later,
                                           InterpolationMode mode) {
  if (!MapPair(earlier, later)) return nullptr;
  PairedInterpolator& paired = mode == InterpolationMode::kMotion ? motion_ : blend_;
  // Each mode has its own interpolator and ready mark, so changing between motion and blend within
  // a pair does not discard the other's preparation.
  if (paired.ready) return paired.interpolator.get();
  PictureView first;
  PictureView second;
  for (int p = 0; p < PlaneCount(layout_.format); ++p) {
    first.plane[p] = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&earlier_.frame, p));
    second.plane[p] = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&later_.frame, p));
  }
  if (paired.interpolator == nullptr) {
    InterpolatorOptions options;
    options.threads = threads_;
    paired.interpolator = std::make_unique<FrameInterpolator>(options);
  }
  if (!paired.interpolator->SetPair(layout_, first, second, mode)) return nullptr;
  paired.ready = true;
  return paired.interpolator.get();
}

GstBuffer* FrameMaker::Made(const OutputFrame& frame, InterpolationMode* madeBy) {
  InterpolationMode mode = frame.interpolation;
  GstClockTimeDiff jitter = 0;
  if (mode == InterpolationMode::kMotion && WouldBeLate(frame.pts, &jitter)) {
    mode = InterpolationMode::kBlend;
  }
  // Started before the pair is prepared, so the first motion frame of a pair includes that cost
  // while later ones time little more than the rendering.
  const auto started = std::chrono::steady_clock::now();
  FrameInterpolator* interpolator = PreparePair(frame.source->buffer, frame.next->buffer, mode);
  if (interpolator == nullptr) {
    *madeBy = InterpolationMode::kNone;
    // Without a usable pair the earlier input is repeated, and madeBy reports that nothing was
    // interpolated.
    return gst_buffer_make_writable(gst_buffer_ref(frame.source->buffer));
  }
  GstBuffer* out = NewBuffer(*frame.source);
  if (out == nullptr) return nullptr;
  GstVideoFrame target;
  if (!gst_video_frame_map(&target, &output_, out, GST_MAP_WRITE)) return out;
  PictureTarget planes;
  // Render is given no pitches for its target, so it can write straight into the output only if
  // that has the input's pitches. Otherwise it draws into scratch memory and the planes are copied
  // over.
  const bool direct = SamePitches(layout_, target);
  int64_t offsets[kMaxPlanes] = {};
  if (!direct) {
    int64_t bytes = 0;
    for (int p = 0; p < PlaneCount(layout_.format); ++p) {
      // Planes lie back to back: with planes of 3072 and 1536 bytes the offsets are 0 and 3072,
      // and the scratch size is 4608.
      offsets[p] = bytes;
      bytes += PlaneBytes(layout_, p);
    }
    scratch_.resize(static_cast<size_t>(bytes));
  }
  for (int p = 0; p < PlaneCount(layout_.format); ++p) {
    planes.plane[p] = direct ? static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&target, p))
                             : scratch_.data() + offsets[p];
  }
  interpolator->Render(frame.phase, planes);
  if (!direct) {
    PictureView made;
    for (int p = 0; p < PlaneCount(layout_.format); ++p) made.plane[p] = planes.plane[p];
    CopyPlanes(layout_, made, &target);
  }
  gst_video_frame_unmap(&target);
  int64_t cost = 0;
  if (mode == InterpolationMode::kMotion) {
    const auto elapsed = std::chrono::steady_clock::now() - started;
    cost = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
  }
  pace_.Made(cost);
  *madeBy = mode;
  if (mode != frame.interpolation) PostFallback(frame, jitter);
  return out;
}

// Tries the last QoS report first, then the clock and the measured pace. It answers false whenever
// lateness cannot be judged: QoS off, no stream, a time outside the segment, no report yet or no
// clock.
bool FrameMaker::WouldBeLate(GstClockTime pts, GstClockTimeDiff* jitter) {
  if (!gst_base_transform_is_qos_enabled(element_) || stream_ == nullptr) return false;
  const GstClockTime runningTime =
      gst_segment_to_running_time(&stream_->Segment(), GST_FORMAT_TIME, pts);
  if (!GST_CLOCK_TIME_IS_VALID(runningTime)) return false;
  GST_OBJECT_LOCK(element_);
  const GstClockTime earliest = earliest_;
  const bool keepsTime = keepsTime_;
  // The lock is released before the clock and base time are fetched below, since those calls take
  // the same non-recursive lock.
  GST_OBJECT_UNLOCK(element_);
  if (!keepsTime) return false;
  if (GST_CLOCK_TIME_IS_VALID(earliest) && runningTime <= earliest) {
    *jitter = GST_CLOCK_DIFF(runningTime, earliest);
    return true;
  }
  GstElement* element = GST_ELEMENT(element_);
  GstClock* clock = gst_element_get_clock(element);
  if (clock == nullptr) return false;
  bool late = false;
  if (GST_STATE(element) == GST_STATE_PLAYING) {
    const GstClockTime now = gst_clock_get_time(clock);
    const GstClockTime base = gst_element_get_base_time(element);
    if (now > base) {
      // With the clock 1000 ms past the base time and the frame due at 1030 ms, 30 ms are left and
      // the jitter is -30 ms; a positive jitter means the frame is already overdue.
      const GstClockTimeDiff left = GST_CLOCK_DIFF(now - base, runningTime);
      late = pace_.TooSlowFor(left);
      *jitter = -left;
    }
  }
  gst_object_unref(clock);
  return late;
}

// A QoS message for a motion frame blended in time: processed counts the output frames so far,
// dropped the frames made at the lower quality.
void FrameMaker::PostFallback(const OutputFrame& frame, GstClockTimeDiff jitter) {
  // The stream is not null here: a mode is lowered only after WouldBeLate returned true, which it
  // cannot do without one.
  const GstSegment& segment = stream_->Segment();
  const GstClockTime runningTime =
      gst_segment_to_running_time(&segment, GST_FORMAT_TIME, frame.pts);
  const GstClockTime streamTime = gst_segment_to_stream_time(&segment, GST_FORMAT_TIME, frame.pts);
  GstMessage* message = gst_message_new_qos(GST_OBJECT(element_), FALSE, runningTime, streamTime,
                                            frame.pts, frame.duration);
  GST_OBJECT_LOCK(element_);
  const double proportion = proportion_;
  GST_OBJECT_UNLOCK(element_);
  gst_message_set_qos_values(message, jitter, proportion, 500000);
  StreamCounters& counters = stream_->Counters();
  // The added ones count the frame being reported, which has not been pushed yet.
  gst_message_set_qos_stats(message, GST_FORMAT_BUFFERS, counters.out.load() + 1,
                            counters.fallback.load() + 1);
  gst_element_post_message(GST_ELEMENT(element_), message);
}
