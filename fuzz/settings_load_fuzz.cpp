// IPersistStream::Load of a filter over an arbitrary stream, and what it leaves behind.
// Input: one byte naming the read call that fails (0xFF: none; else its low 4 bits), then
// the stream's bytes. Reads past the end are short and succeed, as memory streams do.
// Checked: a failed Load changes no setting; a successful one leaves settings the engine can
// run, and Save writes them back in 32 bytes (36 with the frame interpolation on, from a
// stream of version 1), the size GetSizeMax gives, that load to the same values.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "filter/settings_rules.h"
#include "filter/framerate_converter.h"
#include "tests/control/scripted_stream.h"

namespace {

void Require(bool bHolds) {
  if (!bHolds) std::abort();
}

CFramerateConverter* NewFilter() {
  HRESULT hr = E_FAIL;
  CUnknown* pUnknown = CFramerateConverter::CreateInstance(nullptr, &hr);
  Require(SUCCEEDED(hr) && pUnknown != nullptr);
  pUnknown->NonDelegatingAddRef();
  return static_cast<CFramerateConverter*>(pUnknown);
}

// Load through the interface a client would use.
HRESULT LoadSettings(CFramerateConverter* pFilter, IStream* pStream) {
  IPersistStream* pPersist = nullptr;
  Require(pFilter->NonDelegatingQueryInterface(IID_IPersistStream,
                                               reinterpret_cast<void**>(&pPersist)) == S_OK);
  const HRESULT hr = pPersist->Load(pStream);
  pPersist->Release();
  return hr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const LONG nObjectsBefore = CBaseObject::ObjectsActive();
  CFramerateConverter* pFilter = NewFilter();
  // Values a Load cannot produce by chance, so that an unwanted change shows.
  const float fRateBefore = 23.97f;
  Require(pFilter->SetOutputFramerate(fRateBefore) == S_OK);
  Require(pFilter->SetCombineMode(ZMCOMBINE_Field, 0) == S_OK);
  Require(pFilter->SetFrameInterpolation(ZMINTERPOLATE_Motion) == S_OK);

  CScriptedStream stream(std::vector<BYTE>(data + 1, data + size));
  stream.m_nFailingRead = data[0] == 0xFF ? -1 : (data[0] & 0x0F);
  const HRESULT hr = LoadSettings(pFilter, &stream);

  float fRate = 0.0f;
  int nMode = -1;
  int nInterpolation = -1;
  Require(pFilter->GetOutputFramerate(&fRate) == S_OK);
  Require(pFilter->GetCombineMode(&nMode, 0) == S_OK);
  Require(pFilter->GetFrameInterpolation(&nInterpolation) == S_OK);
  if (FAILED(hr)) {
    Require(std::memcmp(&fRate, &fRateBefore, sizeof fRate) == 0 && nMode == ZMCOMBINE_Field &&
            nInterpolation == ZMINTERPOLATE_Motion);
  } else {
    Require(IsRunnableFramerate(fRate) && IsAcceptedCombineMode(nMode));
    CScriptedStream saved;
    IPersistStream* pPersist = nullptr;
    Require(pFilter->NonDelegatingQueryInterface(IID_IPersistStream,
                                                 reinterpret_cast<void**>(&pPersist)) == S_OK);
    Require(pPersist->Save(&saved, TRUE) == S_OK);
    ULARGE_INTEGER size;
    size.QuadPart = 0;
    Require(pPersist->GetSizeMax(&size) == S_OK);
    pPersist->Release();
    // 32 bytes, or 36 with the frame interpolation on (a stream of version 1 loaded it).
    Require(saved.m_Data.size() == (nInterpolation == ZMINTERPOLATE_None ? 32u : 36u));
    Require(size.QuadPart == saved.m_Data.size());

    CFramerateConverter* pSecond = NewFilter();
    saved.m_nPos = 0;
    Require(LoadSettings(pSecond, &saved) == S_OK);
    float fRateAgain = 0.0f;
    int nModeAgain = -1;
    int nInterpolationAgain = -1;
    pSecond->GetOutputFramerate(&fRateAgain);
    pSecond->GetCombineMode(&nModeAgain, 0);
    pSecond->GetFrameInterpolation(&nInterpolationAgain);
    Require(std::memcmp(&fRate, &fRateAgain, sizeof fRate) == 0 && nMode == nModeAgain &&
            nInterpolation == nInterpolationAgain);
    pSecond->NonDelegatingRelease();
  }
  pFilter->NonDelegatingRelease();
  Require(CBaseObject::ObjectsActive() == nObjectsBefore);
  return 0;
}
