// The DirectShow media type of a video stream, and the stream described by one.
#pragma once

#include <string>

#include "baseclasses/mediatype.h"
#include "tools/zmfrc/media/video_format.h"

// MEDIATYPE_Video of the pixel format's subtype with fixed-size samples of one frame; a
// VIDEOINFOHEADER2 block carrying the interlace flags and the picture aspect when the stream is
// interlaced or its pixel aspect is known, else a VIDEOINFOHEADER block. AvgTimePerFrame is
// AvgTimePerFrame(format.rate); biHeight is positive (RGB32 bottom-up). FALSE when the format
// block cannot be allocated.
BOOL BuildVideoMediaType(const VideoFormat& format, CMediaType* mt);

// The stream a media type describes: pixel format, size, rate (from AvgTimePerFrame, exactly)
// and interlace flags. False, with why, for a type that is not one of the four video formats.
bool VideoFormatFromMediaType(const AM_MEDIA_TYPE& mt, VideoFormat& format, std::string& why);
