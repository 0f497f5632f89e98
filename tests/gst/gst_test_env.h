// What every test of the GStreamer element shares: GStreamer started once per test program
// with a registry of its own (a unique temporary file, removed at the end, scanned in the
// process), the plugin found through GST_PLUGIN_PATH (the build tree's folder, set by ctest),
// and the test pictures.
#pragma once

#include <gst/gst.h>
#include <gst/video/video.h>

#include <cstdint>
#include <string>

// Starts GStreamer for the test program (once); true when the element is there.
bool StartGstreamer();

// A buffer of `info` whose every line l of every plane holds the byte 16 × frame + l % 16: the
// frame and the line (so the field) of each line read back from any picture made of them.
GstBuffer* FramePicture(const GstVideoInfo& info, int frame, GstClockTime pts,
                        GstClockTime duration, guint flags = 0);

// The byte at line `line`, column 0 of plane `plane` (0: the first) of a buffer of `info`.
int LineByte(const GstVideoInfo& info, GstBuffer* buffer, int line, int plane = 0);

// A uint64 property of the element (its counters).
uint64_t Counter(GstElement* element, const char* name);
