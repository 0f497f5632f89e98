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

// With the frame interpolation on, the stream says so: its version field holds
// kInterpolationStreamVersion, and a third little-endian 32-bit value, the ZMInterpolation,
// follows the two. With it off, the stream is the one above, version 0, byte for byte.
inline constexpr DWORD kInterpolationStreamVersion = 1;
inline constexpr int kInterpolationSettingsBytes = 12;

// The version field's value for a filter with this interpolation.
DWORD StreamVersionFor(int nInterpolation);

// The bytes after the version field for a filter with this interpolation.
int StoredBytesFor(int nInterpolation);

// Everything one Save writes, read from the filter once: the version, the size and the bytes
// of a stream all follow from these values, so that they agree whatever changes meanwhile.
struct PersistedSettings {
  StoredSettings settings;
  int nInterpolation;  // a ZMInterpolation
};

// The data after the version field: the two values, then the interpolation while it is on.
HRESULT WritePersistedSettings(IStream* pStream, const PersistedSettings& persisted);

// Two writes of 4 bytes; the first failure ends it.
HRESULT WriteStoredSettings(IStream* pStream, const StoredSettings& settings);

// Reads both values. *pSettings changes only when both arrived whole and the engine
// can run them; a short stream or a value out of range gives VFW_E_INVALID_FILE_FORMAT.
HRESULT ReadStoredSettings(IStream* pStream, StoredSettings* pSettings);

// The interpolation's value after the two; written only with the interpolation on.
HRESULT WriteStoredInterpolation(IStream* pStream, int nInterpolation);

// Reads the settings of a stream of version nVersion: for kInterpolationStreamVersion the two
// values and the interpolation (all three change only when all arrived whole and valid; an
// interpolation that is not a ZMInterpolation gives VFW_E_INVALID_FILE_FORMAT), for any other
// version the two values as ReadStoredSettings does, the interpolation becoming
// ZMINTERPOLATE_None.
HRESULT ReadVersionedSettings(IStream* pStream, DWORD nVersion, StoredSettings* pSettings,
                              int* pnInterpolation);
