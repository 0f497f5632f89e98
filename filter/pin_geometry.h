// Both pins keep their frame geometry as separate members (m_nWidth, m_nHeight,
// m_nStride, m_bBottomUp, m_Layout) guarded by their own m_csGeometry; these read and
// write them as one record, so that a reader never sees a mix of two geometries.
#pragma once

#include "baseclasses/streams.h"
#include "formats/frame_geometry.h"

template <typename Pin>
FrameGeometry LoadPinGeometry(const Pin& pin) {
  CAutoLock lock(&pin.m_csGeometry);
  FrameGeometry geometry;
  geometry.width = pin.m_nWidth;
  geometry.height = pin.m_nHeight;
  geometry.stride = pin.m_nStride;
  geometry.bottomUp = pin.m_bBottomUp;
  geometry.layout = pin.m_Layout;
  return geometry;
}

template <typename Pin>
void StorePinGeometry(Pin& pin, const FrameGeometry& geometry) {
  CAutoLock lock(&pin.m_csGeometry);
  pin.m_nWidth = geometry.width;
  pin.m_nHeight = geometry.height;
  pin.m_nStride = geometry.stride;
  pin.m_bBottomUp = geometry.bottomUp;
  pin.m_Layout = geometry.layout;
}
