/* Values of the Zelmar Frame Rate Converter's settings: the interlace combination mode
 * (IZMFramerateConverter::SetCombineMode), the fill-frame flags (IZMFillFrame::SetFillFrame) and
 * the frame interpolation (IZMFramerateConverter7::SetFrameInterpolation).
 *
 * Plain C, no other header needed, so that code without COM (the conversion engine, command-line
 * options) spells them as clients do. ZMFramerateConverter.h includes it. The methods take and give
 * these as int; the values never change. */
#ifndef ZM_FRAMERATE_CONVERTER_MODES_H
#define ZM_FRAMERATE_CONVERTER_MODES_H

/* The interlace combination mode. */
typedef enum ZMCombineMode {
  ZMCOMBINE_Field = 0,      /* each output frame weaves two fields of the input pair */
  ZMCOMBINE_Progressive = 1 /* whole input frames are repeated or dropped (a new filter's mode) */
} ZMCombineMode;

/* The fill-frame flags, combined with |; the other bits have no meaning. Both work only on the
 * pass-through road (input and output rates agree) in ZMCOMBINE_Progressive. */
typedef enum ZMFillFlags {
  ZMFILL_Gaps = 0x1,       /* repeat the last frame into empty output slots, drop a frame whose
                              slot is taken */
  ZMFILL_EndOfStream = 0x2 /* at the end of the stream repeat the last frame up to the fill time */
} ZMFillFlags;

/* How the conversion road makes an output frame that lies between two input frames, in
 * ZMCOMBINE_Progressive (IZMFramerateConverter7::SetFrameInterpolation). */
typedef enum ZMInterpolation {
  ZMINTERPOLATE_None = 0, /* the nearer input frame, repeated or dropped (a new filter's setting) */
  ZMINTERPOLATE_Blend = 1, /* the two input frames weighted by the slot's position between them */
  ZMINTERPOLATE_Motion = 2 /* motion compensated between the two input frames */
} ZMInterpolation;

#endif
