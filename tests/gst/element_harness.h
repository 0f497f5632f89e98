// The element in GStreamer's check harness: caps on both sides, frames pushed with times in
// the engine's 100 ns units, the output pulled with its times, flags and pictures.
#pragma once

#include <gst/check/gstharness.h>
#include <gst/video/video.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/gst/gst_test_env.h"

inline constexpr GstClockTime kNsPerUnit = 100;

struct OutputBuffer {
  int64_t start = 0;  // 100 ns units
  int64_t duration = 0;
  guint flags = 0;
  int line0 = -1;  // LineByte of lines 0 and 1
  int line1 = -1;
  gsize size = 0;
};

class ElementHarness {
 public:
  // `properties` as gst-launch spells them ("mode=field interpolation=blend").
  ElementHarness(const std::string& properties, const std::string& inputCaps,
                 const std::string& outputCaps);
  ~ElementHarness();
  ElementHarness(const ElementHarness&) = delete;
  ElementHarness& operator=(const ElementHarness&) = delete;

  GstElement* Element() const { return harness_->element; }
  GstHarness* Harness() const { return harness_; }
  const GstVideoInfo& Info() const { return info_; }

  // New input caps in mid-stream: a caps event alone, in the same segment.
  void ChangeInputCaps(const std::string& caps);

  // Frame `frame` from start for duration (units; a negative duration: none).
  GstFlowReturn Push(int frame, int64_t start, int64_t duration, guint flags = 0);
  void EndOfStream();
  // What the element pushed so far, each buffer's picture read with the input caps of its
  // size (the output keeps the input's format and size).
  std::vector<OutputBuffer> Pull();
  uint64_t Count(const char* counter) const { return Counter(Element(), counter); }

 private:
  GstVideoInfo InfoOf(const std::string& caps);

  GstHarness* harness_ = nullptr;
  GstVideoInfo info_{};
  std::vector<GstVideoInfo> infos_;  // every input caps so far
};

// Frames 0 .. count - 1 of t units each, from 0.
void PushRegularFrames(ElementHarness* harness, int count, int64_t t, guint flags = 0);
