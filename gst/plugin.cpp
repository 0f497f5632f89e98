// The zmframerate plugin: one element of that name.
#include <gst/gst.h>

#include "gst/zm_framerate.h"

namespace {

// The result goes back to GStreamer: FALSE makes the plugin's loading fail.
gboolean PluginInit(GstPlugin* plugin) { return GST_ELEMENT_REGISTER(zmframerate, plugin); }

}  // namespace

// GST_PLUGIN_DEFINE expands to code that uses PACKAGE, so it must be defined before that line.
#define PACKAGE "zmframerate"
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, zmframerate,
                  "Frame rate conversion: repeat and drop, field weave, blended and "
                  "motion-compensated frames",
                  PluginInit, ZM_GST_VERSION, "Proprietary", "Zelmar Frame Rate Converter",
                  "https://zelmar.invalid/")
