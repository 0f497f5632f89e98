// CEnumMediaTypes: IEnumMediaTypes over CBasePin::GetMediaType(0, 1, ...), stopping at
// the first position that does not give S_OK. Next hands out CreateMediaType copies the
// caller frees with DeleteMediaType; after the pin's type version changes, Next and Skip
// give VFW_E_ENUM_OUT_OF_SYNC until Reset.
#pragma once

#include "platform/win32.h"
#include "baseclasses/pin.h"

class CEnumMediaTypes final : public IEnumMediaTypes {
 public:
  // Holds a reference on the pin. pEnumMediaTypes (may be null): continue from its position.
  CEnumMediaTypes(CBasePin* pPin, CEnumMediaTypes* pEnumMediaTypes);
  ~CEnumMediaTypes();
  CEnumMediaTypes(const CEnumMediaTypes&) = delete;
  CEnumMediaTypes& operator=(const CEnumMediaTypes&) = delete;

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  STDMETHODIMP Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes, ULONG* pcFetched) override;
  STDMETHODIMP Skip(ULONG cMediaTypes) override;
  STDMETHODIMP Reset() override;
  STDMETHODIMP Clone(IEnumMediaTypes** ppEnum) override;

 private:
  BOOL AreWeOutOfSync() { return m_pPin->GetMediaTypeVersion() != m_Version; }

  LONG m_cRef;
  CBasePin* const m_pPin;
  int m_Position;
  LONG m_Version;
};
