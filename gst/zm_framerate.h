// The zmframerate element: raw video to the frame rate of downstream's caps, by the engine's
// slot selection, field weave and frame interpolation.
#pragma once

#include <gst/base/gstbasetransform.h>
#include <gst/gst.h>

G_BEGIN_DECLS

#define GST_TYPE_ZM_FRAMERATE (gst_zm_framerate_get_type())
G_DECLARE_FINAL_TYPE(GstZmFramerate, gst_zm_framerate, GST, ZM_FRAMERATE, GstBaseTransform)

GST_ELEMENT_REGISTER_DECLARE(zmframerate);

G_END_DECLS
