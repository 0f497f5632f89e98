// The frame geometry of one pin, as one record: what a frame copy reads of a pin.
#pragma once

struct PinGeometry {
  int nWidth;     // pixels per line
  int nHeight;    // lines, |biHeight|
  int nStride;    // bytes from one line to the next
  int bBottomUp;  // 1: the first line in memory is the bottom line of the picture
};
