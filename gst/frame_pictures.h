// The pictures of made output frames, plane by plane over mapped GStreamer frames: the
// engine's field weave and the copies between frames whose planes lie at other pitches.
#pragma once

#include <gst/video/video.h>

#include <cstdint>
#include <vector>

#include "engine/interpolation/interpolation_picture.h"
#include "gst/element_formats.h"

// Weaves fields `opening` and `closing` (0, 1 of prev, 2, 3 of cur) into out, each plane by
// the engine's weave. topFieldFirst: first fields are the even lines (the top field);
// otherwise the odd ones. The three frames are of one format and size. A plane whose pitch
// differs between prev and cur is copied from prev whole; a plane whose output pitch is
// narrower than the input's is woven through `scratch`.
void WeaveFrame(const ElementFormat& format, GstVideoFrame* out, const GstVideoFrame& prev,
                const GstVideoFrame& cur, int opening, int closing, bool topFieldFirst,
                std::vector<uint8_t>* scratch);

// Copies each plane of a picture of `layout` at `from` (plane pointers at layout's pitches)
// into out, line by line, the line bytes of the plane.
void CopyPlanes(const PictureLayout& layout, const PictureView& from, GstVideoFrame* out);

// True when out's planes lie at the pitches of layout.
bool SamePitches(const PictureLayout& layout, const GstVideoFrame& out);
