// CEnumPins: IEnumPins over a CBaseFilter's pins. Next gives pins with a reference
// added; after the filter's pin version changes, Next and Skip give
// VFW_E_ENUM_OUT_OF_SYNC until Reset.
#pragma once

#include "platform/win32.h"
#include "baseclasses/filter.h"

class CEnumPins final : public IEnumPins {
 public:
  // Holds a reference on the filter. pEnumPins (may be null): continue from its position.
  CEnumPins(CBaseFilter* pFilter, CEnumPins* pEnumPins);
  ~CEnumPins();
  CEnumPins(const CEnumPins&) = delete;
  CEnumPins& operator=(const CEnumPins&) = delete;

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  STDMETHODIMP Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) override;
  STDMETHODIMP Skip(ULONG cPins) override;
  STDMETHODIMP Reset() override;
  STDMETHODIMP Clone(IEnumPins** ppEnum) override;

 private:
  BOOL AreWeOutOfSync() { return m_pFilter->GetPinVersion() != m_Version; }

  LONG m_cRef;
  CBaseFilter* const m_pFilter;
  int m_Position;
  LONG m_Version;
};
