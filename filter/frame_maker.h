// What one output frame is made from and how it is marked: the recipe that the output pin's
// one frame maker (CFramerateConverterOutputPin::MakeFrame) follows on every road.
#pragma once

#include "baseclasses/streams.h"
#include "engine/slot_selection.h"

class ConversionInterpolation;

enum class FrameCopy {
  // A slot of the conversion grid: a progressive copy of pSource, or the weave of fields
  // `opening` and `closing` of the pair (pSource, pNext). Sync point, preroll and
  // discontinuity follow pSource; the pending type (bTypeChanged) is attached.
  kConversion,
  // A fill frame: a copy of pSource as a sync point without preroll; the first frame of a
  // stream takes pSource's attached type (which pSource then loses) and the discontinuity.
  kRepeat,
};

struct OutputFrame {
  FrameCopy copy = FrameCopy::kConversion;
  REFERENCE_TIME rtStart = 0;
  REFERENCE_TIME rtStop = 0;
  IMediaSample* pSource = nullptr;
  IMediaSample* pNext = nullptr;  // the weave's current frame
  int opening = kNoField;         // kNoField: a whole frame
  int closing = kNoField;
  int defaultFieldOrder = 1;  // the weave's line parity of first fields
  int bTypeChanged = 0;       // kConversion: pNewType is attached
  AM_MEDIA_TYPE* pNewType = nullptr;
  int bFirstFrame = 0;  // kRepeat
  // kConversion of a whole frame with the frame interpolation on: the frame at `phase` / 256
  // of the way from pSource to pNext is made by pInterpolation in `interpolation` (a
  // ZMInterpolation value) from pictures of `format`; a null pInterpolation copies pSource.
  ConversionInterpolation* pInterpolation = nullptr;
  int interpolation = 0;
  int phase = 0;
  int format = -1;
};
