// CFramerateConverter's persisted settings: the output frame rate and the combination mode.
#include "filter/framerate_converter.h"

#include "control/settings_stream.h"

int CFramerateConverter::SizeMax() { return kStoredSettingsBytes; }

HRESULT CFramerateConverter::WriteToStream(IStream* pStream) {
  if (!pStream) return E_POINTER;
  return WriteStoredSettings(pStream, StoredSettings{m_fOutputFps, m_nCombineMode});
}

HRESULT CFramerateConverter::ReadFromStream(IStream* pStream) {
  if (!pStream) return E_POINTER;
  StoredSettings settings{m_fOutputFps, m_nCombineMode};
  const HRESULT hr = ReadStoredSettings(pStream, &settings);
  if (FAILED(hr)) return hr;
  m_fOutputFps = settings.fOutputFps;
  m_nCombineMode = settings.nCombineMode;
  return hr;
}
