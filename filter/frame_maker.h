// What one output frame is made from and how it is marked: the recipe that the output pin's
// one frame maker (CFramerateConverterOutputPin::MakeFrame) follows on every road. Each kind
// has its named constructor, which takes exactly what that kind uses.
#pragma once

#include <optional>

#include "baseclasses/streams.h"
#include "engine/interpolation/interpolation_picture.h"
#include "engine/slot_selection.h"
#include "include/ZMFramerateConverterModes.h"

class ConversionInterpolation;

enum class FrameCopy {
  // A slot of the conversion grid: a progressive copy of pSource, the weave of fields
  // `opening` and `closing` of the pair (pSource, pNext), or a frame made between the two.
  // Sync point, preroll and discontinuity follow pSource; the pending type is attached.
  kConversion,
  // A fill frame: a copy of pSource as a sync point without preroll; the first frame of a
  // stream takes pSource's attached type (which pSource then loses) and the discontinuity.
  kRepeat,
};

// What waits to go out with the next frame made: a media type (bTypeChanged: pNewType
// attached) and a discontinuity, both from samples whose own frames did not show them.
struct PendingType {
  int bTypeChanged = 0;
  AM_MEDIA_TYPE* pNewType = nullptr;
  int bDiscontinuity = 0;
};

struct OutputFrame {
  // pSource whole in [rtStart, rtStop).
  static OutputFrame Whole(IMediaSample* pSource, REFERENCE_TIME rtStart, REFERENCE_TIME rtStop,
                           PendingType type) {
    OutputFrame frame(FrameCopy::kConversion, pSource, rtStart, rtStop);
    frame.type = type;
    return frame;
  }
  // Fields opening and closing of the pair (pSource, pNext) woven; defaultFieldOrder is the
  // line parity of first fields.
  static OutputFrame Woven(IMediaSample* pSource, IMediaSample* pNext, REFERENCE_TIME rtStart,
                           REFERENCE_TIME rtStop, int opening, int closing, int defaultFieldOrder,
                           PendingType type) {
    OutputFrame frame = Whole(pSource, rtStart, rtStop, type);
    frame.pNext = pNext;
    frame.opening = opening;
    frame.closing = closing;
    frame.defaultFieldOrder = defaultFieldOrder;
    return frame;
  }
  // The frame at `phase` / 256 of the way from pSource to pNext, made by pInterpolation in
  // `interpolation` from pictures of `format` (none: the planar subtypes, told by their
  // geometry); pSource whole when it cannot be made.
  static OutputFrame Made(IMediaSample* pSource, IMediaSample* pNext, REFERENCE_TIME rtStart,
                          REFERENCE_TIME rtStop, ConversionInterpolation* pInterpolation,
                          ZMInterpolation interpolation, int phase,
                          std::optional<PixelFormat> format, PendingType type) {
    OutputFrame frame = Whole(pSource, rtStart, rtStop, type);
    frame.pNext = pNext;
    frame.pInterpolation = pInterpolation;
    frame.interpolation = interpolation;
    frame.phase = phase;
    frame.format = format;
    return frame;
  }
  // A fill frame of pSource; bFirstFrame: the first frame of a stream.
  static OutputFrame Repeat(IMediaSample* pSource, REFERENCE_TIME rtStart, REFERENCE_TIME rtStop,
                            int bFirstFrame) {
    OutputFrame frame(FrameCopy::kRepeat, pSource, rtStart, rtStop);
    frame.bFirstFrame = bFirstFrame;
    return frame;
  }

  FrameCopy copy;
  IMediaSample* pSource;
  REFERENCE_TIME rtStart;
  REFERENCE_TIME rtStop;
  // kConversion
  PendingType type;
  IMediaSample* pNext = nullptr;  // the weave's or the made frame's later frame
  int opening = kNoField;         // kNoField: a whole frame
  int closing = kNoField;
  int defaultFieldOrder = 1;
  ConversionInterpolation* pInterpolation = nullptr;  // null: not made between two frames
  ZMInterpolation interpolation = ZMINTERPOLATE_None;
  int phase = 0;
  std::optional<PixelFormat> format;
  // kRepeat
  int bFirstFrame = 0;

 private:
  OutputFrame(FrameCopy eCopy, IMediaSample* pFrom, REFERENCE_TIME tStart, REFERENCE_TIME tStop)
      : copy(eCopy), pSource(pFrom), rtStart(tStart), rtStop(tStop) {}
};
