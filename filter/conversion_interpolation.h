// The conversion road's made frames: a slot between two input frames, blended or motion
// compensated by the engine's FrameInterpolator, in progressive mode while the frame
// interpolation is switched on. The input pictures are described from the connection's
// subtype and geometry; a made picture reaches an output of another geometry through the
// ordinary progressive copy.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "baseclasses/streams.h"
#include "engine/interpolation/frame_interpolator.h"
#include "engine/interpolation/motion_pace.h"
#include "engine/picture_copy.h"
#include "formats/frame_geometry.h"
#include "include/ZMFramerateConverterModes.h"

// Make's rtLeft without a deadline.
inline constexpr REFERENCE_TIME kNoDeadline = INT64_MAX;

// The interpolator's format for a packed connection subtype; none for any other (the planar
// ones are told by their geometry's layout).
std::optional<PixelFormat> InterpolationFormatOf(const GUID& subtype);

class ConversionInterpolation {
 public:
  ConversionInterpolation();
  ~ConversionInterpolation();

  // A new pair of input frames follows (its motion is measured at its first made frame).
  void NewPair() { m_bPairReady = false; }

  // Makes the frame at phase / 256 between pPrev and pNext (input pictures of `input` geometry,
  // of packed format `format`, an InterpolationFormatOf value) into dst of `output` geometry,
  // in `mode` and returns the mode it was made in. rtLeft is the
  // stream time left before the frame's start in a graph running on a clock, else
  // kNoDeadline: a motion frame that would not be ready well before then (twice the recent
  // cost of a motion frame) is blended instead, so that playback keeps its time. Returns
  // ZMINTERPOLATE_None, with nothing written, when the pictures cannot be interpolated (an
  // unknown format, a geometry that does not describe a picture, buffers too small for it):
  // the caller then copies pPrev as without interpolation.
  ZMInterpolation Make(ZMInterpolation mode, int phase, std::optional<PixelFormat> format,
                       const FrameGeometry& input, IMediaSample* pPrev, IMediaSample* pNext,
                       const TargetPicture& dst, const FrameGeometry& output,
                       REFERENCE_TIME rtLeft);

 private:
  std::unique_ptr<FrameInterpolator> m_pInterpolator;  // made at the first use
  bool m_bPairReady = false;                           // SetPair done for the pair below
  IMediaSample* m_pPrev = nullptr;                     // that pair (no references held)
  IMediaSample* m_pNext = nullptr;
  ZMInterpolation m_nMode = ZMINTERPOLATE_None;
  MotionPace m_MotionPace;         // of the recent motion frames, their pair's search included
  std::vector<uint8_t> m_Scratch;  // the made picture where the output's geometry differs
};
