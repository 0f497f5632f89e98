// CFramerateConverter's persisted settings: the output frame rate and the combination mode,
// and the frame interpolation in a stream of its own version while it is on.
#include "filter/framerate_converter.h"

#include "filter/settings_stream.h"

int CFramerateConverter::SizeMax() {
  return m_nInterpolation == ZMINTERPOLATE_None ? kStoredSettingsBytes
                                                : kInterpolationSettingsBytes;
}

DWORD CFramerateConverter::GetSoftwareVersion() { return StreamVersionFor(m_nInterpolation); }

HRESULT CFramerateConverter::WriteToStream(IStream* pStream) {
  if (!pStream) return E_POINTER;
  const ZMInterpolation nInterpolation = m_nInterpolation;
  const HRESULT hr = WriteStoredSettings(pStream, StoredSettings{m_fOutputFps, m_nCombineMode});
  if (FAILED(hr) || nInterpolation == ZMINTERPOLATE_None) return hr;
  return WriteStoredInterpolation(pStream, nInterpolation);
}

HRESULT CFramerateConverter::ReadFromStream(IStream* pStream) {
  if (!pStream) return E_POINTER;
  StoredSettings settings{m_fOutputFps, m_nCombineMode};
  int nInterpolation = ZMINTERPOLATE_None;
  const HRESULT hr = ReadVersionedSettings(pStream, mPS_dwFileVersion, &settings, &nInterpolation);
  if (FAILED(hr)) return hr;
  m_fOutputFps = settings.fOutputFps;
  // Both read as accepted values.
  m_nCombineMode = static_cast<ZMCombineMode>(settings.nCombineMode);
  m_nInterpolation = static_cast<ZMInterpolation>(nInterpolation);
  return hr;
}
