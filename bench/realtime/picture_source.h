// A push source of PanScene pictures on our base classes: one output pin offering one
// uncompressed video type, and a thread that delivers the frames as fast as downstream
// takes them, stamped on the frame grid from 0, then the end of the stream.
#pragma once

#include "baseclasses/push_source.h"
#include "baseclasses/streams.h"
#include "bench/realtime/pan_scene.h"

class CPictureSource : public CBaseFilter {
 public:
  // rateNumerator / rateDenominator frames a second, frames frames; *phr as the base.
  CPictureSource(const PanScene& scene, const GUID& subtype, int width, int height,
                 LONGLONG rateNumerator, LONGLONG rateDenominator, int frames, HRESULT* phr);
  ~CPictureSource() override;

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override;
  // The stream time offset of the last Run (clock time at stream time 0).
  REFERENCE_TIME RunStart() const { return m_tStart; }
  // Start time of frame n.
  REFERENCE_TIME FrameStart(LONGLONG n) const {
    return n * 10000000LL * m_nRateDenominator / m_nRateNumerator;
  }

 private:
  class COutputPin;
  CCritSec m_Lock;
  const PanScene& m_Scene;
  const LONGLONG m_nRateNumerator, m_nRateDenominator;
  const int m_nFrames;
  COutputPin* m_pPin;
};
