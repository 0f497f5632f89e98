// A C++ client of the public header, built as C++98 to C++20: the identifiers, the UUIDs that
// __uuidof and IID_PPV_ARGS take from the interfaces, and one definition of each identifier across
// two translation units (cpp_client_unit.cpp). Exits 0 when all hold, else the number of the first
// check that failed.
#include "ZMFramerateConverter.h"

const GUID* OtherUnitFilterIid();
const GUID* OtherUnitFillIid();

namespace {

const GUID kConverter5 = {
    0x46f32b74, 0x105a, 0x4152, {0x8d, 0x73, 0x51, 0xe8, 0x7a, 0x45, 0xe8, 0x68}};

// A client's object: every method of the chain can be overridden.
class CClientConverter : public IZMFramerateConverter7 {
 public:
  STDMETHODIMP QueryInterface(REFIID, void** ppv) {
    *ppv = 0;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() { return 1; }
  STDMETHODIMP_(ULONG) Release() { return 1; }
  STDMETHODIMP SetOutputFramerate(float) { return S_OK; }
  STDMETHODIMP GetOutputFramerate(float*) { return S_OK; }
  STDMETHODIMP SetCombineMode(int, int) { return S_OK; }
  STDMETHODIMP GetCombineMode(int*, int) { return S_OK; }
  STDMETHODIMP SetInputFramerate(float) { return S_OK; }
  STDMETHODIMP GetInputFramerate(float*) { return S_OK; }
  STDMETHODIMP SetClientValue(int) { return S_OK; }
  STDMETHODIMP GetClientValue(int*) { return S_OK; }
  STDMETHODIMP SetAcceptP010(BOOL) { return S_OK; }
  STDMETHODIMP GetAcceptP010(BOOL*) { return S_OK; }
  STDMETHODIMP SetAcceptY210(BOOL) { return S_OK; }
  STDMETHODIMP GetAcceptY210(BOOL*) { return S_OK; }
  STDMETHODIMP SetAcceptDecoderFormats(BOOL) { return S_OK; }
  STDMETHODIMP GetAcceptDecoderFormats(BOOL*) { return S_OK; }
  STDMETHODIMP SetFrameInterpolation(int) { return S_OK; }
  STDMETHODIMP GetFrameInterpolation(int*) { return S_OK; }
};

}  // namespace

// Not called: compiles only if IID_PPV_ARGS finds the interfaces' UUIDs.
HRESULT QueryEach(IUnknown* pUnknown) {
  IZMFramerateConverter5* pSettings = 0;
  IZMFramerateConverter7* pNewest = 0;
  IZMFillFrame* pFill = 0;
  IZMFramerateStatistics* pStatistics = 0;
  HRESULT hr = pUnknown->QueryInterface(IID_PPV_ARGS(&pSettings));
  if (SUCCEEDED(hr)) hr = pUnknown->QueryInterface(IID_PPV_ARGS(&pNewest));
  if (SUCCEEDED(hr)) hr = pUnknown->QueryInterface(IID_PPV_ARGS(&pFill));
  if (SUCCEEDED(hr)) hr = pUnknown->QueryInterface(IID_PPV_ARGS(&pStatistics));
  return hr;
}

int main() {
  if (!IsEqualGUID(IID_IZMFramerateConverter5, kConverter5)) return 1;
  if (OtherUnitFilterIid() != &IID_IZMFramerateConverter) return 2;
  if (OtherUnitFillIid() != &IID_IZMFillFrame) return 3;
  if (!IsEqualGUID(__uuidof(IZMFramerateConverter), IID_IZMFramerateConverter)) return 4;
  if (!IsEqualGUID(__uuidof(IZMFramerateConverter2), IID_IZMFramerateConverter2)) return 5;
  if (!IsEqualGUID(__uuidof(IZMFramerateConverter3), IID_IZMFramerateConverter3)) return 6;
  if (!IsEqualGUID(__uuidof(IZMFramerateConverter4), IID_IZMFramerateConverter4)) return 7;
  if (!IsEqualGUID(__uuidof(IZMFramerateConverter5), IID_IZMFramerateConverter5)) return 8;
  if (!IsEqualGUID(__uuidof(IZMFillFrame), IID_IZMFillFrame)) return 9;
  if (!IsEqualGUID(__uuidof(IZMFramerateStatistics), IID_IZMFramerateStatistics)) return 11;
  if (!IsEqualGUID(__uuidof(IZMFramerateConverter6), IID_IZMFramerateConverter6)) return 12;
  if (!IsEqualGUID(__uuidof(IZMFramerateConverter7), IID_IZMFramerateConverter7)) return 13;
  CClientConverter converter;
  IZMFramerateConverter* pOldest = &converter;
  if (pOldest->SetCombineMode(ZMCOMBINE_Progressive, 0) != S_OK) return 10;
  IZMFramerateConverter7* pNewest = &converter;
  if (pNewest->SetFrameInterpolation(ZMINTERPOLATE_Blend) != S_OK) return 14;
  return 0;
}
