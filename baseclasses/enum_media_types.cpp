/*
 * Walks a pin's media types by position, asking the pin for each type when it is needed and
 * handing out allocated copies. The version noted at creation or Reset is compared before Next,
 * Skip or Clone uses the position, so a walk stops when the pin's types change instead of mixing
 * two lists.
 */
#include "baseclasses/enum_media_types.h"

#include <new>

// A clone takes the version along with the position, since a position means something just for the
// list it was counted in.
CEnumMediaTypes::CEnumMediaTypes(CBasePin* pPin, CEnumMediaTypes* pEnumMediaTypes)
    : m_cRef(1),
      m_pPin(pPin),
      m_Position(pEnumMediaTypes ? pEnumMediaTypes->m_Position : 0),
      m_Version(pEnumMediaTypes ? pEnumMediaTypes->m_Version : pPin->GetMediaTypeVersion()) {
  m_pPin->AddRef();
}

CEnumMediaTypes::~CEnumMediaTypes() { m_pPin->Release(); }

STDMETHODIMP CEnumMediaTypes::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (IsEqualIID(riid, IID_IEnumMediaTypes) || IsEqualIID(riid, IID_IUnknown)) {
    *ppv = static_cast<IEnumMediaTypes*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = NULL;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CEnumMediaTypes::AddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) CEnumMediaTypes::Release() {
  const LONG lRef = InterlockedDecrement(&m_cRef);
  if (lRef == 0) delete this;
  return static_cast<ULONG>(lRef);
}

STDMETHODIMP CEnumMediaTypes::Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes,
                                   ULONG* pcFetched) {
  if (!ppMediaTypes) return E_POINTER;
  // A short fetch would leave the caller unable to tell how many entries were filled.
  if (cMediaTypes > 1 && !pcFetched) return E_INVALIDARG;
  if (pcFetched) *pcFetched = 0;
  if (AreWeOutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
  ULONG cFetched = 0;
  while (cFetched < cMediaTypes) {
    CMediaType mt;
    if (m_pPin->GetMediaType(m_Position, &mt) != S_OK) break;
    AM_MEDIA_TYPE* pCopy = CreateMediaType(&mt);
    if (!pCopy) break;
    // Moves on after the copy exists, so a type whose copy failed is offered again by the next
    // call.
    m_Position++;
    ppMediaTypes[cFetched++] = pCopy;
  }
  if (pcFetched) *pcFetched = cFetched;
  // Asking for 3 with 2 left fills two entries and gives S_FALSE.
  return cFetched == cMediaTypes ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumMediaTypes::Skip(ULONG cMediaTypes) {
  if (AreWeOutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
  for (; cMediaTypes > 0; cMediaTypes--) {
    // The end shows itself only when GetMediaType stops giving S_OK, so skipping fetches each
    // type; a skip that runs out leaves the position at the end.
    CMediaType mt;
    if (m_pPin->GetMediaType(m_Position, &mt) != S_OK) return S_FALSE;
    m_Position++;
  }
  return S_OK;
}

STDMETHODIMP CEnumMediaTypes::Reset() {
  m_Version = m_pPin->GetMediaTypeVersion();
  m_Position = 0;
  return S_OK;
}

STDMETHODIMP CEnumMediaTypes::Clone(IEnumMediaTypes** ppEnum) {
  if (!ppEnum) return E_POINTER;
  *ppEnum = NULL;
  if (AreWeOutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
  CEnumMediaTypes* pEnum = new (std::nothrow) CEnumMediaTypes(m_pPin, this);
  if (!pEnum) return E_OUTOFMEMORY;
  *ppEnum = pEnum;
  return S_OK;
}
