// Moving pictures between FFmpeg's frames and the converter's frame buffers: which of the
// converter's layouts a decoded picture goes to, and the copies both ways (libswscale where
// the layouts differ, plain repacking where it would not be exact).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "tools/zmfrc/media/video_format.h"

struct SwsContext;

// The converter's layout for pictures of a decoder's format; exact is false when the move
// loses something (chroma resampled, depth or colour model changed). Any size keeps its
// layout: an odd one's chroma is rounded up, as FFmpeg's own layouts do.
struct ConverterLayout {
  PixelFormat format;
  bool exact;
};
ConverterLayout LayoutForDecoded(AVPixelFormat decoded);

// The twin of one of FFmpeg's full-range aliases (yuvj420p → yuv420p); any other format as it is.
// The range is the stream's colour description, not the samples' layout.
AVPixelFormat WithoutRangeAlias(AVPixelFormat format);

// Where FFmpeg says the chroma sits, as the three sitings Y4M names (centre when it does not
// say or says another), and the other way.
ChromaSiting SitingOf(AVChromaLocation location);
AVChromaLocation ChromaLocationOf(ChromaSiting siting);

// FFmpeg's range of a stream (a full-range alias such as yuvj420p says full) and the other way.
ColourRange RangeOf(AVColorRange range, AVPixelFormat format);
AVColorRange ColorRangeOf(ColourRange range);

// FFmpeg's name of the frame buffer layout of a pixel format (bgra, yuyv422, p010le, y210le).
AVPixelFormat AvPixelFormatOf(PixelFormat format);

// FFmpeg's name of a pixel format, "none" when it has none.
std::string AvPixelFormatName(AVPixelFormat format);

// Copies decoded pictures into frame buffers of one format, scaling them to its size when a
// stream changes its picture size midway.
class PictureImporter {
 public:
  explicit PictureImporter(const VideoFormat& target) : target_(target) {}
  ~PictureImporter();
  PictureImporter(const PictureImporter&) = delete;
  PictureImporter& operator=(const PictureImporter&) = delete;

  // Writes FrameBytes(target) bytes at frame. Throws MediaError when libswscale cannot
  // convert the picture.
  void Import(const AVFrame& picture, uint8_t* frame);

 private:
  const VideoFormat target_;
  SwsContext* sws_ = nullptr;
  AVFrame* staging_ = nullptr;  // planes of the planar twin of a format libswscale does not write
};

// Copies frame buffers of one format into pictures of an encoder's format and size.
class PictureExporter {
 public:
  PictureExporter(const VideoFormat& source, AVPixelFormat encoderFormat);
  ~PictureExporter();
  PictureExporter(const PictureExporter&) = delete;
  PictureExporter& operator=(const PictureExporter&) = delete;

  // picture has its buffers (format, width and height of the encoder). Throws MediaError when
  // libswscale cannot convert.
  void Export(const uint8_t* frame, AVFrame& picture);

 private:
  const VideoFormat source_;
  const AVPixelFormat encoderFormat_;
  SwsContext* sws_ = nullptr;
};
