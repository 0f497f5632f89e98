#include "baseclasses/persist_stream.h"

#include <cstdio>

void FormatPersistVersionField(int nVersion, BYTE (&field)[kPersistVersionFieldBytes]) {
  // "%011d " is 12 characters for every 32-bit value: at most 10 digits and a sign.
  char text[kPersistVersionFieldBytes / 2 + 1];
  // 7 gives "00000000007 " and -5 gives "-0000000005 "; the array's 13th character takes the NUL,
  // which the loop below leaves out of the field.
  std::snprintf(text, sizeof text, "%011d ", nVersion);
  for (ULONG i = 0; i < kPersistVersionFieldBytes / 2; ++i) {
    field[2 * i] = static_cast<BYTE>(text[i]);
    field[2 * i + 1] = 0;
  }
}

CPersistVersionParser::Step CPersistVersionParser::Feed(WORD wUnit) {
  const bool bFirst = m_bFirst;
  m_bFirst = false;
  if (bFirst && wUnit == L'-') {
    m_bNegative = true;
    return kNeedMore;
  }
  if (wUnit >= L'0' && wUnit <= L'9') {
    // Feeding "-5" leaves 5 here, and Version then returns 0u - 5, 0xFFFFFFFB, the same 32 bits as
    // a signed -5.
    m_nValue = 10u * m_nValue + static_cast<uint32_t>(wUnit - L'0');
    return kNeedMore;
  }
  switch (wUnit) {
    case L' ':
    case L'\t':
    case L'\n':
    case L'\r':
    case 0:
      return kDone;
    default:
      return kInvalid;
  }
}

DWORD CPersistVersionParser::Version() const { return m_bNegative ? 0u - m_nValue : m_nValue; }

HRESULT ReadStreamExactly(IStream* pStream, void* pv, ULONG cb) {
  ULONG cbRead = 0;
  const HRESULT hr = pStream->Read(pv, cb, &cbRead);
  if (FAILED(hr)) return hr;
  // A read that meets the end of the stream may still report success, so the count decides.
  return cbRead == cb ? hr : VFW_E_INVALID_FILE_FORMAT;
}

CPersistStream::CPersistStream(IUnknown*, HRESULT*) : mPS_fDirty(FALSE), mPS_dwFileVersion(0) {}

CPersistStream::~CPersistStream() = default;

STDMETHODIMP CPersistStream::IsDirty() { return mPS_fDirty ? S_OK : S_FALSE; }

STDMETHODIMP CPersistStream::Load(IStream* pStm) {
  if (!pStm) return E_POINTER;
  CPersistVersionParser parser;
  CPersistVersionParser::Step step = CPersistVersionParser::kNeedMore;
  while (step == CPersistVersionParser::kNeedMore) {
    BYTE unit[2];
    const HRESULT hr = ReadStreamExactly(pStm, unit, sizeof unit);
    if (FAILED(hr)) {
      mPS_dwFileVersion = 0;
      return hr;
    }
    step = parser.Feed(static_cast<WORD>(unit[0] | (unit[1] << 8)));
  }
  if (step == CPersistVersionParser::kInvalid) {
    mPS_dwFileVersion = 0;
    return VFW_E_INVALID_FILE_FORMAT;
  }
  mPS_dwFileVersion = parser.Version();
  // What a load takes is what the stream holds: nothing to save. Cleared before the data are
  // read, as in Save, so that a change made meanwhile keeps the object dirty; a failed load
  // leaves the flag as it was.
  const BOOL fWasDirty = mPS_fDirty.exchange(FALSE);
  const HRESULT hr = ReadFromStream(pStm);
  if (FAILED(hr) && fWasDirty) mPS_fDirty = TRUE;
  return hr;
}

STDMETHODIMP CPersistStream::Save(IStream* pStm, BOOL fClearDirty) {
  if (!pStm) return E_POINTER;
  // Cleared before the state is read, so that a change made while the stream is written keeps
  // the object dirty; a failed save puts the flag back. A save that keeps the flag leaves the
  // object as dirty as it was (IPersistStream's contract).
  const BOOL fWasDirty = fClearDirty ? mPS_fDirty.exchange(FALSE) : FALSE;
  const HRESULT hr = WriteVersionedData(pStm);
  if (FAILED(hr) && fWasDirty) mPS_fDirty = TRUE;
  return hr;
}

HRESULT CPersistStream::WriteVersionedData(IStream* pStream) {
  const HRESULT hr = WriteVersionField(pStream, GetSoftwareVersion());
  if (FAILED(hr)) return hr;
  return WriteToStream(pStream);
}

HRESULT CPersistStream::WriteVersionField(IStream* pStream, DWORD nVersion) {
  BYTE field[kPersistVersionFieldBytes];
  FormatPersistVersionField(static_cast<int>(nVersion), field);
  return pStream->Write(field, sizeof field, nullptr);
}

STDMETHODIMP CPersistStream::GetSizeMax(ULARGE_INTEGER* pcbSize) {
  if (!pcbSize) return E_POINTER;
  pcbSize->QuadPart = kPersistVersionFieldBytes + static_cast<ULONGLONG>(SizeMax());
  return S_OK;
}

// With these defaults the stream holds the version field alone, and GetSizeMax reports 24.
HRESULT CPersistStream::WriteToStream(IStream*) { return S_OK; }

HRESULT CPersistStream::ReadFromStream(IStream*) { return S_OK; }

int CPersistStream::SizeMax() { return 0; }

DWORD CPersistStream::GetSoftwareVersion() { return 0; }
