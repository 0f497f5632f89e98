// CFramerateConverter's persisted settings: the output frame rate and the combination mode,
// and the frame interpolation in a stream of its own version while it is on.
#include "filter/framerate_converter.h"

#include "filter/settings_stream.h"

int CFramerateConverter::SizeMax() { return StoredBytesFor(m_nInterpolation); }

DWORD CFramerateConverter::GetSoftwareVersion() { return StreamVersionFor(m_nInterpolation); }

PersistedSettings CFramerateConverter::SettingsToPersist() {
  return PersistedSettings{StoredSettings{m_fOutputFps, m_nCombineMode}, m_nInterpolation};
}

HRESULT CFramerateConverter::WriteToStream(IStream* pStream) {
  if (!pStream) return E_POINTER;
  return WritePersistedSettings(pStream, SettingsToPersist());
}

// The version field and the data from one reading of the settings: an interpolation switched
// on or off meanwhile cannot give a version that does not fit the bytes after it.
HRESULT CFramerateConverter::WriteVersionedData(IStream* pStream) {
  const PersistedSettings persisted = SettingsToPersist();
  const HRESULT hr = WriteVersionField(pStream, StreamVersionFor(persisted.nInterpolation));
  if (FAILED(hr)) return hr;
  return WritePersistedSettings(pStream, persisted);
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
