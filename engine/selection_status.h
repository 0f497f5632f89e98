// Plain results of the grid and selection code; the filter maps them to HRESULTs.
#pragma once

enum class SelectionStatus {
  kOk,               // S_OK
  kInvalidRate,      // output rate not above 0 (NaN included): E_INVALIDARG
  kNoFrameDuration,  // output rate gives a frame duration <= 0 (rate above 10^7): E_INVALIDARG
  kFail,             // dropped frame / slot beyond the current frame: E_FAIL
};
