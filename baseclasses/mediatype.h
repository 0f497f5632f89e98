// CMediaType, an AM_MEDIA_TYPE that owns its format block and its pUnk reference, and
// the helpers for AM_MEDIA_TYPE records allocated with CoTaskMemAlloc.
#pragma once

#include "platform/win32.h"

// Not polymorphic: an AM_MEDIA_TYPE may be viewed as a CMediaType.
class CMediaType : public AM_MEDIA_TYPE {
 public:
  CMediaType();
  explicit CMediaType(const GUID* majortype);
  // A deep copy; *phr (when given) is E_OUTOFMEMORY if the format block could not be copied.
  CMediaType(const AM_MEDIA_TYPE& mt, HRESULT* phr = NULL);
  CMediaType(const CMediaType& mt, HRESULT* phr = NULL);
  ~CMediaType();

  CMediaType& operator=(const CMediaType& mt);
  CMediaType& operator=(const AM_MEDIA_TYPE& mt);
  // Same major type, subtype, format type and format bytes.
  BOOL operator==(const CMediaType& mt) const;
  BOOL operator!=(const CMediaType& mt) const;

  // Replaces this type with a deep copy: S_OK or E_OUTOFMEMORY (this type then empty).
  HRESULT Set(const CMediaType& mt);
  HRESULT Set(const AM_MEDIA_TYPE& mt);

  // The major type is set.
  BOOL IsValid() const;

  const GUID* Type() const { return &majortype; }
  void SetType(const GUID* ptype) { majortype = *ptype; }
  const GUID* Subtype() const { return &subtype; }
  void SetSubtype(const GUID* ptype) { subtype = *ptype; }
  BOOL IsFixedSize() const { return bFixedSizeSamples; }
  BOOL IsTemporalCompressed() const { return bTemporalCompression; }
  ULONG GetSampleSize() const;
  void SetSampleSize(ULONG sz);
  void SetVariableSize();
  void SetTemporalCompression(BOOL bCompressed);

  const GUID* FormatType() const { return &formattype; }
  void SetFormatType(const GUID* pformattype) { formattype = *pformattype; }
  BYTE* Format() const { return pbFormat; }
  ULONG FormatLength() const { return cbFormat; }
  // Copies length bytes into a new format block: FALSE when it cannot be allocated.
  BOOL SetFormat(BYTE* pFormat, ULONG length);
  // Frees the format block.
  void ResetFormatBuffer();
  // A format block of length bytes (the existing one when it is big enough), or null.
  BYTE* AllocFormatBuffer(ULONG length);
  // A format block of length bytes keeping the existing bytes that fit, or null (the
  // old block then stays).
  BYTE* ReallocFormatBuffer(ULONG length);

  // Frees the format block and pUnk and sets the defaults: fixed-size samples of 1 byte.
  void InitMediaType();

  // Every field that ppartial sets (a GUID other than GUID_NULL) equals this type's.
  BOOL MatchesPartial(const CMediaType* ppartial) const;
  // The major type, subtype or format type is GUID_NULL.
  BOOL IsPartiallySpecified() const;
};

// A deep copy allocated with CoTaskMemAlloc, or null; free it with DeleteMediaType.
AM_MEDIA_TYPE* WINAPI CreateMediaType(const AM_MEDIA_TYPE* pSrc);
// Frees a CreateMediaType copy (format block, pUnk and the record); null is allowed.
void WINAPI DeleteMediaType(AM_MEDIA_TYPE* pmt);
// Deep copy into pmtTarget, whose old contents are not freed: S_OK or E_OUTOFMEMORY
// (target then without format block).
HRESULT WINAPI CopyMediaType(AM_MEDIA_TYPE* pmtTarget, const AM_MEDIA_TYPE* pmtSource);
// Frees the format block and pUnk of mt, leaving the record.
void WINAPI FreeMediaType(AM_MEDIA_TYPE& mt);

// Bytes of a picture: lines of ((biWidth * biBitCount + 31) & ~31) / 8 bytes, |biHeight|
// lines. A picture that would exceed 0xFFFFFFFF bytes gives 0xFFFFFFFF, a negative
// width 0.
DWORD WINAPI GetBitmapSize(const BITMAPINFOHEADER* pHeader);
