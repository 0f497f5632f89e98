// PinSite: what the filter offers its two pins. The pins see their filter only through this
// interface (its settings, connection and stream state stay the filter's own); the filter
// sees the pins whole.
#pragma once

#include "baseclasses/streams.h"
#include "include/ZMFramerateConverterModes.h"

class CFramerateConverterInputPin;
class CFramerateConverterOutputPin;

class PinSite {
 public:
  // The streaming lock: Receive, EndOfStream and NewSegment hold it end to end.
  virtual CCritSec* StreamingLock() = 0;
  // The acceptance test of both pins.
  virtual HRESULT CheckVideoType(const AM_MEDIA_TYPE* pmt) = 0;
  // P010, Y210 or a decoder format (NV12, YV12, IYUV, I420, UYVY) switched on by the
  // settings (false for other subtypes).
  virtual bool SubtypeSwitchedOn(const GUID& subtype) = 0;
  // The input type's frame time and field order take effect.
  virtual void TakeInputTiming(const AM_MEDIA_TYPE* pmt) = 0;
  virtual float OutputFramerate() = 0;
  // The frame interpolation setting.
  virtual ZMInterpolation FrameInterpolation() = 0;
  // S_OK with the stream time left before rtStart in a graph running on a clock (negative when
  // it has passed); S_FALSE, with *pLeft untouched, without a clock or while not running.
  virtual HRESULT TimeBeforeStart(REFERENCE_TIME rtStart, REFERENCE_TIME* pLeft) = 0;

  // Flushes begun so far; read before a sample's checks, so that a flush that begins while
  // they run is seen.
  virtual unsigned FlushGeneration() = 0;
  // The input pin's sample flow, after its own checks; the caller holds StreamingLock().
  // nGeneration: FlushGeneration() before the checks (a flush since then: S_FALSE, the
  // sample goes no further, as one that arrives while flushing).
  virtual HRESULT ReceiveSample(IMediaSample* pSample, unsigned nGeneration) = 0;
  virtual HRESULT EndOfInputStream() = 0;
  virtual HRESULT NewInputSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) = 0;
  // A flush began (the caller holds the filter lock only).
  virtual void BeginInputFlush() = 0;
  // The samples the filter holds (the previous and the pass-through sample) are let go of:
  // their picture format is ending. The slots the previous sample still claims are made
  // first, in its own picture, as at the end of a stream. Takes StreamingLock().
  virtual void LetGoOfHeldPictures() = 0;
  // A type that waits to go out with the next frame made is dropped: a reconnection gave the
  // frames their type. Takes StreamingLock().
  virtual void ForgetPendingType() = 0;

  virtual CFramerateConverterInputPin& InputPin() = 0;
  virtual CFramerateConverterOutputPin& OutputPin() = 0;

 protected:
  ~PinSite() = default;
};
