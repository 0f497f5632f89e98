// Playback on a clock: videotestsrc through zmframerate with motion frames into ximagesink,
// synchronised to the pipeline's clock on an X display (realtime_test.sh starts a private
// Xvfb). Nothing is judged by time: the test waits for the end of the stream and checks that
// every frame the element made reached the sink and that each motion frame blended to keep
// time was reported in a QoS message; it prints how many frames the sink rendered, dropped and
// found late (its QoS messages) and how many were blended in time.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "tests/gst/gst_test_env.h"

namespace {

struct Playback {
  int sinkQos = 0;     // late buffers, by the sink's QoS messages
  int elementQos = 0;  // motion frames blended in time, by the element's
  bool ended = false;
  std::string error;
};

Playback Play(GstElement* pipeline, GstElement* element, GstElement* sink) {
  Playback playback;
  GstBus* bus = gst_element_get_bus(pipeline);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  const auto types =
      static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR | GST_MESSAGE_QOS);
  // A generous bound on the wait for the end (a stuck pipeline fails instead of hanging).
  while (GstMessage* message = gst_bus_timed_pop_filtered(bus, 120 * GST_SECOND, types)) {
    const GstMessageType type = GST_MESSAGE_TYPE(message);
    if (type == GST_MESSAGE_QOS) {
      if (GST_MESSAGE_SRC(message) == GST_OBJECT(sink)) ++playback.sinkQos;
      if (GST_MESSAGE_SRC(message) == GST_OBJECT(element)) ++playback.elementQos;
    } else if (type == GST_MESSAGE_ERROR) {
      GError* error = nullptr;
      gst_message_parse_error(message, &error, nullptr);
      playback.error = error->message;
      g_error_free(error);
    } else {
      playback.ended = true;
    }
    gst_message_unref(message);
    if (type != GST_MESSAGE_QOS) break;
  }
  gst_object_unref(bus);
  return playback;
}

TEST(RealtimePlayback, EveryMadeFrameReachesTheSink) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  ASSERT_TRUE(StartGstreamer());
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(
      "videotestsrc num-buffers=48 pattern=ball ! "
      "video/x-raw,format=I420,width=640,height=360,framerate=24000/1001 ! "
      "zmframerate name=converter interpolation=motion ! video/x-raw,framerate=60000/1001 ! "
      "videoconvert qos=false ! ximagesink name=sink sync=true qos=true",
      &error);
  ASSERT_NE(pipeline, nullptr) << (error != nullptr ? error->message : "");
  GstElement* element = gst_bin_get_by_name(GST_BIN(pipeline), "converter");
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
  guint64 arrived = 0;
  GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
  gst_pad_add_probe(
      sinkPad, GST_PAD_PROBE_TYPE_BUFFER,
      [](GstPad*, GstPadProbeInfo*, gpointer count) {
        ++*static_cast<guint64*>(count);
        return GST_PAD_PROBE_OK;
      },
      &arrived, nullptr);
  gst_object_unref(sinkPad);
  const Playback playback = Play(pipeline, element, sink);
  EXPECT_TRUE(playback.ended) << playback.error;

  GstStructure* stats = nullptr;
  g_object_get(sink, "stats", &stats, nullptr);
  guint64 rendered = 0;
  guint64 dropped = 0;
  gst_structure_get_uint64(stats, "rendered", &rendered);
  gst_structure_get_uint64(stats, "dropped", &dropped);
  gst_structure_free(stats);
  const uint64_t out = Counter(element, "out");
  EXPECT_EQ(Counter(element, "in"), 48u);
  EXPECT_EQ(out, 120u);  // 48 frames of 23.976 a second make 2 s of 59.94
  EXPECT_EQ(arrived, out);
  EXPECT_EQ(Counter(element, "fallback"), static_cast<uint64_t>(playback.elementQos));
  std::printf(
      "%llu frames: %llu rendered, %llu dropped, %d late (QoS), %llu made, %llu blended "
      "in time\n",
      static_cast<unsigned long long>(out), static_cast<unsigned long long>(rendered),
      static_cast<unsigned long long>(dropped), playback.sinkQos,
      static_cast<unsigned long long>(Counter(element, "made")),
      static_cast<unsigned long long>(Counter(element, "fallback")));

  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(element);
  gst_object_unref(sink);
  gst_object_unref(pipeline);
}

}  // namespace
