// The element's frame maker: every output buffer of the stream is made and pushed here. A
// whole frame shares its source's memory; a woven frame and an interpolated one are made into
// a buffer of the negotiated pool. With QoS on and downstream keeping time (it sends QoS
// events), a motion frame that would be late (its running time at or before the earliest time
// the QoS events ask for, or nearer to the clock than twice the recent cost of a motion frame)
// is blended instead and a QoS message says so. Without QoS events (a file written as fast as
// it can be) every motion frame is made in motion.
#pragma once

#include <gst/base/gstbasetransform.h>
#include <gst/video/video.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/interpolation/frame_interpolator.h"
#include "engine/interpolation/motion_pace.h"
#include "gst/element_formats.h"
#include "gst/rate_stream.h"

class FrameMaker final : public FrameOutput {
 public:
  explicit FrameMaker(GstBaseTransform* element) : element_(element) {}
  ~FrameMaker() { ReleasePair(); }
  FrameMaker(const FrameMaker&) = delete;
  FrameMaker& operator=(const FrameMaker&) = delete;

  void SetStream(RateStream* stream) { stream_ = stream; }

  // The negotiated input and output video and the format's entry.
  void Configure(const GstVideoInfo& input, const GstVideoInfo& output,
                 const ElementFormat* format);

  // A fresh start: no pair, no interpolator yet (made at the first interpolated frame with
  // `threads`, 0 for one per processor), no recent cost.
  void Restart(int threads);

  // A QoS event from downstream (timestamp in running time); ResetQos forgets it.
  void UpdateQos(double proportion, GstClockTimeDiff diff, GstClockTime timestamp);
  void ResetQos();

  // Lets go of the pair the interpolator works on (its buffers stay mapped until then).
  void ReleasePair();

  GstFlowReturn Deliver(const OutputFrame& frame, InterpolationMode* madeBy) override;

 private:
  struct MappedFrame {
    GstBuffer* buffer = nullptr;
    GstVideoFrame frame{};
  };

  GstBuffer* NewBuffer(const StreamFrame& source);
  GstBuffer* Whole(const OutputFrame& frame);
  GstBuffer* Woven(const OutputFrame& frame);
  GstBuffer* Made(const OutputFrame& frame, InterpolationMode* madeBy);
  bool MapPair(GstBuffer* earlier, GstBuffer* later);
  FrameInterpolator* PreparePair(GstBuffer* earlier, GstBuffer* later, InterpolationMode mode);
  bool WouldBeLate(GstClockTime pts, GstClockTimeDiff* jitter);
  void PostFallback(const OutputFrame& frame, GstClockTimeDiff jitter);

  GstBaseTransform* element_;
  RateStream* stream_ = nullptr;
  const ElementFormat* format_ = nullptr;
  GstVideoInfo input_{};
  GstVideoInfo output_{};
  int threads_ = 0;
  // QoS, under the element's object lock.
  double proportion_ = 1.0;
  GstClockTime earliest_ = GST_CLOCK_TIME_NONE;
  bool keepsTime_ = false;  // a QoS event came since the start or the last flush
  // The interpolation: the pair's frames stay mapped while it lasts. Motion and its blend in
  // time have an interpolator each, so that a pair's motion, once measured, is not measured
  // again after a blended slot.
  struct PairedInterpolator {
    std::unique_ptr<FrameInterpolator> interpolator;  // made at its first use
    bool ready = false;                               // SetPair done for the mapped pair
  };
  PairedInterpolator motion_;
  PairedInterpolator blend_;
  MappedFrame earlier_;
  MappedFrame later_;
  PictureLayout layout_{};
  MotionPace pace_;  // of the recent motion frames in nanoseconds, their pair's search included
  std::vector<uint8_t> scratch_;
};
