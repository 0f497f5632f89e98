/*
 * Keeps AM_MEDIA_TYPE records as owners of two resources: a format block from CoTaskMemAlloc and
 * one counted reference on pUnk. The CMediaType methods rest on the free functions at the end: Set
 * releases the old contents with FreeMediaType, deep-copies with CopyMediaType and falls back to
 * the defaults when that fails. The order matters, because CopyMediaType and ClearMediaType
 * overwrite a record without releasing what it held.
 */
#include "baseclasses/mediatype.h"

#include <cstring>

namespace {

// Overwrites without freeing, so the record must be raw or already freed. The zeroed GUIDs equal
// GUID_NULL, which makes the result fail IsValid.
void ClearMediaType(AM_MEDIA_TYPE* pmt) {
  std::memset(pmt, 0, sizeof(*pmt));
  pmt->lSampleSize = 1;
  pmt->bFixedSizeSamples = TRUE;
}

}  // namespace

CMediaType::CMediaType() { ClearMediaType(this); }

CMediaType::CMediaType(const GUID* ptype) {
  ClearMediaType(this);
  majortype = *ptype;
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& mt, HRESULT* phr) {
  // Set starts by freeing this record, so its pointers must be null by then rather than
  // uninitialised memory.
  ClearMediaType(this);
  const HRESULT hr = Set(mt);
  // *phr is written only on failure, so the caller initialises it and an earlier error in it
  // survives a successful copy.
  if (phr && FAILED(hr)) *phr = hr;
}

CMediaType::CMediaType(const CMediaType& mt, HRESULT* phr)
    : CMediaType(static_cast<const AM_MEDIA_TYPE&>(mt), phr) {}

CMediaType::~CMediaType() { FreeMediaType(*this); }

CMediaType& CMediaType::operator=(const CMediaType& mt) {
  // The result is dropped here; after a failed copy this type holds the defaults, and IsValid
  // returns FALSE.
  Set(mt);
  return *this;
}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& mt) {
  Set(mt);
  return *this;
}

// Sample size, flags and pUnk play no part. The lengths are compared before the bytes, so memcmp
// stays inside both blocks.
BOOL CMediaType::operator==(const CMediaType& mt) const {
  return IsEqualGUID(majortype, mt.majortype) && IsEqualGUID(subtype, mt.subtype) &&
         IsEqualGUID(formattype, mt.formattype) && cbFormat == mt.cbFormat &&
         (cbFormat == 0 || std::memcmp(pbFormat, mt.pbFormat, cbFormat) == 0);
}

BOOL CMediaType::operator!=(const CMediaType& mt) const { return !(*this == mt); }

HRESULT CMediaType::Set(const CMediaType& mt) { return Set(static_cast<const AM_MEDIA_TYPE&>(mt)); }

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& mt) {
  // Freeing first would destroy the source of a self-assignment.
  if (&mt == this) return S_OK;
  FreeMediaType(*this);
  const HRESULT hr = CopyMediaType(this, &mt);
  if (FAILED(hr)) ClearMediaType(this);
  return hr;
}

BOOL CMediaType::IsValid() const { return !IsEqualGUID(majortype, GUID_NULL); }

ULONG CMediaType::GetSampleSize() const { return IsFixedSize() ? lSampleSize : 0; }

// Size 0 means variable-size samples, the same convention GetSampleSize uses; lSampleSize then
// keeps its old value.
void CMediaType::SetSampleSize(ULONG sz) {
  if (sz == 0) {
    SetVariableSize();
  } else {
    bFixedSizeSamples = TRUE;
    lSampleSize = sz;
  }
}

void CMediaType::SetVariableSize() { bFixedSizeSamples = FALSE; }

void CMediaType::SetTemporalCompression(BOOL bCompressed) { bTemporalCompression = bCompressed; }

// pFormat must lie outside this type's own block, which AllocFormatBuffer may free before the
// copy. It may be null when length is 0.
BOOL CMediaType::SetFormat(BYTE* pFormat, ULONG length) {
  if (!AllocFormatBuffer(length)) return FALSE;
  if (length) std::memcpy(pbFormat, pFormat, length);
  return TRUE;
}

void CMediaType::ResetFormatBuffer() {
  if (pbFormat) CoTaskMemFree(pbFormat);
  pbFormat = NULL;
  cbFormat = 0;
}

BYTE* CMediaType::AllocFormatBuffer(ULONG length) {
  // A reused block forgets its larger capacity: 100 bytes cut to 40 and then asked for 60 gets a
  // new allocation, since cbFormat is 40.
  if (pbFormat && cbFormat >= length) {
    cbFormat = length;
    return pbFormat;
  }
  // A length of 0 still allocates one byte, so a null return means failure. The old block is freed
  // only after this succeeds.
  BYTE* pNew = static_cast<BYTE*>(CoTaskMemAlloc(length ? length : 1));
  if (!pNew) return NULL;
  ResetFormatBuffer();
  pbFormat = pNew;
  cbFormat = length;
  return pbFormat;
}

BYTE* CMediaType::ReallocFormatBuffer(ULONG length) {
  if (pbFormat && cbFormat >= length) {
    cbFormat = length;
    return pbFormat;
  }
  BYTE* pNew = static_cast<BYTE*>(CoTaskMemAlloc(length ? length : 1));
  if (!pNew) return NULL;
  // Here length exceeds cbFormat, so the old bytes fit. Growing 40 to 60 copies 40 and leaves the
  // last 20 uninitialised.
  if (pbFormat && cbFormat) std::memcpy(pNew, pbFormat, cbFormat);
  ResetFormatBuffer();
  pbFormat = pNew;
  cbFormat = length;
  return pbFormat;
}

void CMediaType::InitMediaType() {
  FreeMediaType(*this);
  ClearMediaType(this);
}

BOOL CMediaType::MatchesPartial(const CMediaType* ppartial) const {
  if (!IsEqualGUID(ppartial->majortype, GUID_NULL) && !IsEqualGUID(majortype, ppartial->majortype))
    return FALSE;
  if (!IsEqualGUID(ppartial->subtype, GUID_NULL) && !IsEqualGUID(subtype, ppartial->subtype))
    return FALSE;
  // The partial type's format block counts only when it names a format type.
  if (!IsEqualGUID(ppartial->formattype, GUID_NULL)) {
    if (!IsEqualGUID(formattype, ppartial->formattype)) return FALSE;
    if (cbFormat != ppartial->cbFormat) return FALSE;
    if (cbFormat && std::memcmp(pbFormat, ppartial->pbFormat, cbFormat) != 0) return FALSE;
  }
  return TRUE;
}

BOOL CMediaType::IsPartiallySpecified() const {
  return IsEqualGUID(majortype, GUID_NULL) || IsEqualGUID(subtype, GUID_NULL) ||
         IsEqualGUID(formattype, GUID_NULL);
}

AM_MEDIA_TYPE* WINAPI CreateMediaType(const AM_MEDIA_TYPE* pSrc) {
  if (!pSrc) return NULL;
  AM_MEDIA_TYPE* pmt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (!pmt) return NULL;
  // A failed copy leaves no block or reference in pmt, so freeing the record alone is enough.
  if (FAILED(CopyMediaType(pmt, pSrc))) {
    CoTaskMemFree(pmt);
    return NULL;
  }
  return pmt;
}

void WINAPI DeleteMediaType(AM_MEDIA_TYPE* pmt) {
  if (!pmt) return;
  FreeMediaType(*pmt);
  CoTaskMemFree(pmt);
}

HRESULT WINAPI CopyMediaType(AM_MEDIA_TYPE* pmtTarget, const AM_MEDIA_TYPE* pmtSource) {
  if (!pmtTarget || !pmtSource) return E_POINTER;
  *pmtTarget = *pmtSource;
  // The assignment above made both records point to one block; the target now gets its own copy or
  // none, so the two can be freed independently.
  if (pmtSource->cbFormat != 0 && pmtSource->pbFormat) {
    pmtTarget->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(pmtSource->cbFormat));
    if (!pmtTarget->pbFormat) {
      pmtTarget->cbFormat = 0;
      // No reference has been taken yet, so keeping the pointer would make a later FreeMediaType
      // release the source's reference.
      pmtTarget->pUnk = NULL;
      return E_OUTOFMEMORY;
    }
    std::memcpy(pmtTarget->pbFormat, pmtSource->pbFormat, pmtSource->cbFormat);
  } else {
    pmtTarget->pbFormat = NULL;
    pmtTarget->cbFormat = 0;
  }
  if (pmtTarget->pUnk) pmtTarget->pUnk->AddRef();
  return S_OK;
}

void WINAPI FreeMediaType(AM_MEDIA_TYPE& mt) {
  // Either test suffices, because AllocFormatBuffer(0) leaves a block with cbFormat 0.
  if (mt.cbFormat != 0 || mt.pbFormat) {
    CoTaskMemFree(mt.pbFormat);
    mt.cbFormat = 0;
    mt.pbFormat = NULL;
  }
  if (mt.pUnk) {
    mt.pUnk->Release();
    mt.pUnk = NULL;
  }
}

DWORD WINAPI GetBitmapSize(const BITMAPINFOHEADER* pHeader) {
  const long long nLineBits = static_cast<long long>(pHeader->biWidth) * pHeader->biBitCount;
  if (nLineBits < 0) return 0;
  // Rounds a line up to whole 32-bit units: 3 pixels of 24 bits are 72 bits, rounded to 96, so 12
  // bytes; with biHeight -2 the result is 24.
  const long long nLineBytes = ((nLineBits + 31) & ~31LL) / 8;
  // Widened before negation, since the lowest 32-bit height has no positive 32-bit counterpart.
  const long long nLines = pHeader->biHeight < 0 ? -static_cast<long long>(pHeader->biHeight)
                                                 : static_cast<long long>(pHeader->biHeight);
  // Saturates before the product could overflow (a line can hold up to 2^44 bytes).
  if (nLineBytes != 0 && nLines > 0xFFFFFFFFLL / nLineBytes) return 0xFFFFFFFFu;
  return static_cast<DWORD>(nLineBytes * nLines);
}
