#include "tests/gst/gst_test_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

class GstreamerEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    if (started_) gst_deinit();
    if (!registry_.empty()) std::remove(registry_.c_str());
  }
  bool Start() {
    if (started_) return present_;
    started_ = true;
    gchar* path = g_build_filename(g_get_tmp_dir(), "zm-gst-registry-XXXXXX", nullptr);
    const int fd = g_mkstemp(path);
    if (fd >= 0) close(fd);
    registry_ = path;
    g_free(path);
    setenv("GST_REGISTRY", registry_.c_str(), 1);
    // Plugins are scanned in this process, whose sanitizer runtime the plugin may need.
    setenv("GST_REGISTRY_FORK", "no", 1);
    gst_init(nullptr, nullptr);
    GstElementFactory* factory = gst_element_factory_find("zmframerate");
    present_ = factory != nullptr;
    if (factory != nullptr) gst_object_unref(factory);
    return present_;
  }

 private:
  std::string registry_;
  bool started_ = false;
  bool present_ = false;
};

GstreamerEnvironment* const environment = static_cast<GstreamerEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new GstreamerEnvironment));

}  // namespace

bool StartGstreamer() { return environment->Start(); }

// GLib allocates a block for itself when it is loaded and keeps it: no leak of ours, and the
// leak checker of the sanitizer builds is told so (by the loader's frame, which the slow
// unwinding finds below GLib's own frames, built without frame pointers).
extern "C" const char* __lsan_default_suppressions() { return "leak:_dl_init\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

GstBuffer* FramePicture(const GstVideoInfo& info, int frame, GstClockTime pts,
                        GstClockTime duration, guint flags) {
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr);
  GstVideoFrame picture;
  gst_video_frame_map(&picture, &info, buffer, GST_MAP_WRITE);
  for (guint p = 0; p < GST_VIDEO_FRAME_N_PLANES(&picture); ++p) {
    auto* data = static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&picture, p));
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&picture, p);
    gint components[GST_VIDEO_MAX_COMPONENTS];
    gst_video_format_info_component(info.finfo, p, components);
    const int lines = GST_VIDEO_FRAME_COMP_HEIGHT(&picture, components[0]);
    for (int l = 0; l < lines; ++l) memset(data + l * stride, 16 * frame + l % 16, stride);
  }
  gst_video_frame_unmap(&picture);
  GST_BUFFER_PTS(buffer) = pts;
  GST_BUFFER_DURATION(buffer) = duration;
  GST_BUFFER_FLAG_SET(buffer, flags);
  return buffer;
}

int LineByte(const GstVideoInfo& info, GstBuffer* buffer, int line, int plane) {
  GstVideoFrame picture;
  if (!gst_video_frame_map(&picture, &info, buffer, GST_MAP_READ)) return -1;
  const auto* data = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&picture, plane));
  const int value = data[line * GST_VIDEO_FRAME_PLANE_STRIDE(&picture, plane)];
  gst_video_frame_unmap(&picture);
  return value;
}

uint64_t Counter(GstElement* element, const char* name) {
  guint64 value = 0;
  g_object_get(element, name, &value, nullptr);
  return value;
}
