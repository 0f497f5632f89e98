/*
 * Drives the zmframerate element through a GstHarness: the constructor sets properties and caps,
 * Push feeds generated pictures, and Pull turns the queued output into plain records. Times are
 * converted between 100 ns units and nanoseconds on the way in and out. Each input format is
 * remembered, because output may still arrive in an earlier one after a caps change.
 */
#include "tests/gst/element_harness.h"

#include <gtest/gtest.h>

namespace {

GstClockTime Ns(int64_t units) { return static_cast<GstClockTime>(units) * kNsPerUnit; }

}  // namespace

// Properties and downstream caps are set before the input caps, whose arrival starts the
// negotiation. An empty property string splits into no settings, so the defaults stay.
ElementHarness::ElementHarness(const std::string& properties, const std::string& inputCaps,
                               const std::string& outputCaps) {
  EXPECT_TRUE(StartGstreamer()) << "zmframerate is not in GST_PLUGIN_PATH";
  harness_ = gst_harness_new("zmframerate");
  gchar** settings = g_strsplit(properties.c_str(), " ", -1);
  for (gchar** setting = settings; *setting != nullptr; ++setting) {
    gchar** pair = g_strsplit(*setting, "=", 2);
    if (pair[0] != nullptr && pair[1] != nullptr) {
      gst_util_set_object_arg(G_OBJECT(harness_->element), pair[0], pair[1]);
    }
    g_strfreev(pair);
  }
  g_strfreev(settings);
  gst_harness_set_sink_caps_str(harness_, outputCaps.c_str());
  info_ = InfoOf(inputCaps);
  gst_harness_set_src_caps_str(harness_, inputCaps.c_str());
}

ElementHarness::~ElementHarness() { gst_harness_teardown(harness_); }

// Also records the format in infos_, where Pull looks up the arrangement of each output buffer.
GstVideoInfo ElementHarness::InfoOf(const std::string& caps) {
  GstCaps* parsed = gst_caps_from_string(caps.c_str());
  GstVideoInfo info;
  EXPECT_TRUE(gst_video_info_from_caps(&info, parsed)) << caps;
  gst_caps_unref(parsed);
  infos_.push_back(info);
  return info;
}

void ElementHarness::ChangeInputCaps(const std::string& caps) {
  // Later Push calls build their pictures from info_, so it has to change together with the caps.
  info_ = InfoOf(caps);
  gst_harness_push_event(harness_, gst_event_new_caps(gst_caps_from_string(caps.c_str())));
}

GstFlowReturn ElementHarness::Push(int frame, int64_t start, int64_t duration, guint flags) {
  return gst_harness_push(harness_,
                          FramePicture(info_, frame, Ns(start),
                                       duration < 0 ? GST_CLOCK_TIME_NONE : Ns(duration), flags));
}

void ElementHarness::EndOfStream() { gst_harness_push_event(harness_, gst_event_new_eos()); }

// Takes what is queued without waiting, and releases each buffer once its values are copied.
std::vector<OutputBuffer> ElementHarness::Pull() {
  std::vector<OutputBuffer> out;
  while (GstBuffer* buffer = gst_harness_try_pull(harness_)) {
    OutputBuffer o;
    o.start = static_cast<int64_t>(GST_BUFFER_PTS(buffer) / kNsPerUnit);
    o.duration = static_cast<int64_t>(GST_BUFFER_DURATION(buffer) / kNsPerUnit);
    o.flags = GST_BUFFER_FLAGS(buffer);
    o.size = gst_buffer_get_size(buffer);
    for (const GstVideoInfo& info : infos_) {
      // The byte size alone picks the format, and the earliest match wins, so caps changes in a
      // test need different sizes, such as 64 and 48 bytes. Without a match both line values stay
      // -1.
      if (o.size != GST_VIDEO_INFO_SIZE(&info)) continue;
      o.line0 = LineByte(info, buffer, 0);
      o.line1 = LineByte(info, buffer, 1);
      break;
    }
    out.push_back(o);
    gst_buffer_unref(buffer);
  }
  return out;
}

void PushRegularFrames(ElementHarness* harness, int count, int64_t t, guint flags) {
  for (int n = 0; n < count; ++n) {
    EXPECT_EQ(harness->Push(n, n * t, t, flags), GST_FLOW_OK) << "frame " << n;
  }
}
