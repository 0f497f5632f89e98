// A pin's frame geometry (width, height, stride, row order and pixel layout) as one record
// under its own lock: a reader gets a whole snapshot, never a mix of two geometries, and
// each output frame is made from one snapshot of each pin.
#pragma once

#include "baseclasses/streams.h"
#include "formats/frame_geometry.h"

class GeometryRecord {
 public:
  FrameGeometry Load() const {
    CAutoLock lock(&m_csGeometry);
    return m_Geometry;
  }
  void Store(const FrameGeometry& geometry) {
    CAutoLock lock(&m_csGeometry);
    m_Geometry = geometry;
  }

 private:
  mutable CCritSec m_csGeometry;
  FrameGeometry m_Geometry;
};
