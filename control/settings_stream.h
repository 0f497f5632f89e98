// The filter's data in its persisted settings stream, after the version field:
// the output frame rate (IEEE single) then the combination mode (32-bit signed),
// both little-endian, 8 bytes in all.
#pragma once

#include "platform/win32.h"

struct StoredSettings {
  float fOutputFps;
  int nCombineMode;
};

inline constexpr int kStoredSettingsBytes = 8;

// Two writes of 4 bytes; the first failure ends it.
HRESULT WriteStoredSettings(IStream* pStream, const StoredSettings& settings);

// Reads both values. *pSettings changes only when both arrived whole and the engine
// can run them; a short stream or a value out of range gives VFW_E_INVALID_FILE_FORMAT.
HRESULT ReadStoredSettings(IStream* pStream, StoredSettings* pSettings);
