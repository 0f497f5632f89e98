// A push source of PanScene pictures on our base classes: one output pin offering one
// uncompressed video type, and a thread that delivers the frames as fast as downstream
// takes them, stamped on the frame grid from 0, then the end of the stream.
#pragma once

#include <thread>

#include "baseclasses/streams.h"
#include "bench/realtime/pan_scene.h"

class PictureSource : public CBaseFilter {
 public:
  // rateNumerator / rateDenominator frames a second, frames frames; *phr as the base.
  PictureSource(const PanScene& scene, const GUID& subtype, int width, int height,
                LONGLONG rateNumerator, LONGLONG rateDenominator, int frames, HRESULT* phr);
  ~PictureSource() override;

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override;
  // The stream time offset of the last Run (clock time at stream time 0).
  REFERENCE_TIME RunStart() const { return m_tStart; }
  // Start time of frame n.
  REFERENCE_TIME FrameStart(int n) const {
    return n * 10000000LL * rateDenominator_ / rateNumerator_;
  }

 private:
  class OutputPin;
  CCritSec lock_;
  const PanScene& scene_;
  LONGLONG rateNumerator_, rateDenominator_;
  int frames_;
  OutputPin* pin_;
};
