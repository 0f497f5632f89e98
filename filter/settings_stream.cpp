/*
 * Turns the settings into little-endian 32-bit fields of an IStream and back, the rate travelling
 * as its raw bit pattern. Writing passes the values on untested, while reading checks each against
 * settings_rules.h and touches the caller's variables only after the last check. The version is
 * not among these bytes, so ReadVersionedSettings has to be told it to know whether a third field
 * follows.
 */
#include "filter/settings_stream.h"

#include <cstdint>
#include <cstring>

#include "baseclasses/persist_stream.h"
#include "filter/settings_rules.h"

namespace {

void PutLittleEndian32(uint32_t nValue, BYTE (&bytes)[4]) {
  // Shifts give the same order on any host: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<BYTE>(nValue >> (8 * i));
}

uint32_t GetLittleEndian32(const BYTE (&bytes)[4]) {
  // Each byte is widened to unsigned first; as a promoted int, a top byte of 0x80 or more would be
  // shifted into the sign bit.
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

HRESULT WriteStoredSettings(IStream* pStream, const StoredSettings& settings) {
  uint32_t nRateBits;
  std::memcpy(&nRateBits, &settings.fOutputFps, sizeof nRateBits);
  BYTE rate[4];
  BYTE mode[4];
  PutLittleEndian32(nRateBits, rate);
  PutLittleEndian32(static_cast<uint32_t>(settings.nCombineMode), mode);
  const HRESULT hr = pStream->Write(rate, sizeof rate, nullptr);
  if (FAILED(hr)) return hr;
  return pStream->Write(mode, sizeof mode, nullptr);
}

HRESULT ReadStoredSettings(IStream* pStream, StoredSettings* pSettings) {
  BYTE rate[4];
  HRESULT hr = ReadStreamExactly(pStream, rate, sizeof rate);
  if (FAILED(hr)) return hr;
  const uint32_t nRateBits = GetLittleEndian32(rate);
  float fRate;
  std::memcpy(&fRate, &nRateBits, sizeof fRate);
  if (!IsRunnableFramerate(fRate)) return VFW_E_INVALID_FILE_FORMAT;

  BYTE mode[4];
  hr = ReadStreamExactly(pStream, mode, sizeof mode);
  if (FAILED(hr)) return hr;
  const int nMode = static_cast<int>(GetLittleEndian32(mode));
  if (!IsAcceptedCombineMode(nMode)) return VFW_E_INVALID_FILE_FORMAT;

  pSettings->fOutputFps = fRate;
  pSettings->nCombineMode = nMode;
  return hr;
}

// Tests the same condition as StoredBytesFor and WritePersistedSettings; the three must change
// together, or version, size and bytes disagree.
DWORD StreamVersionFor(int nInterpolation) {
  return nInterpolation == ZMINTERPOLATE_None ? 0 : kInterpolationStreamVersion;
}

HRESULT WriteStoredInterpolation(IStream* pStream, int nInterpolation) {
  BYTE value[4];
  PutLittleEndian32(static_cast<uint32_t>(nInterpolation), value);
  return pStream->Write(value, sizeof value, nullptr);
}

int StoredBytesFor(int nInterpolation) {
  return nInterpolation == ZMINTERPOLATE_None ? kStoredSettingsBytes : kInterpolationSettingsBytes;
}

HRESULT WritePersistedSettings(IStream* pStream, const PersistedSettings& persisted) {
  const HRESULT hr = WriteStoredSettings(pStream, persisted.settings);
  if (FAILED(hr) || persisted.nInterpolation == ZMINTERPOLATE_None) return hr;
  return WriteStoredInterpolation(pStream, persisted.nInterpolation);
}

HRESULT ReadVersionedSettings(IStream* pStream, DWORD nVersion, StoredSettings* pSettings,
                              int* pnInterpolation) {
  // A working copy, since ReadStoredSettings fills its target before the interpolation is read: a
  // stream ending after 8 bytes would otherwise leave new settings beside the old interpolation.
  StoredSettings settings = *pSettings;
  HRESULT hr = ReadStoredSettings(pStream, &settings);
  if (FAILED(hr)) return hr;
  int nInterpolation = ZMINTERPOLATE_None;
  if (nVersion == kInterpolationStreamVersion) {
    BYTE value[4];
    hr = ReadStreamExactly(pStream, value, sizeof value);
    if (FAILED(hr)) return hr;
    nInterpolation = static_cast<int>(GetLittleEndian32(value));
    if (!IsAcceptedInterpolation(nInterpolation)) return VFW_E_INVALID_FILE_FORMAT;
  }
  *pSettings = settings;
  *pnInterpolation = nInterpolation;
  return hr;
}
