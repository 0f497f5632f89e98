/*
 * Carries one buffer's data, times, flags and optional format between pins, and goes back to its
 * allocator when the last reference is released. m_dwFlags is the shared state: setters store a
 * value and mark it valid there, and getters consult the flag before trusting the field.
 * GetProperties and SetProperties move most of the same state in one AM_SAMPLE2_PROPERTIES block,
 * which may be cut short. The buffer belongs to the allocator, while an attached media type is the
 * sample's own copy.
 */
#include "baseclasses/media_sample.h"

#include <cstring>

#include "baseclasses/allocator.h"
#include "baseclasses/mediatype.h"

// The count starts at 0, as the allocator sets it when handing the sample out. A negative length
// is reported through phr, which is otherwise left untouched.
CMediaSample::CMediaSample(LPCTSTR /*pName*/, CBaseAllocator* pAllocator, HRESULT* phr,
                           LPBYTE pBuffer, LONG length)
    : m_dwFlags(0),
      m_dwTypeSpecificFlags(0),
      m_pBuffer(pBuffer),
      m_lActual(length),
      m_cbBuffer(length),
      m_pAllocator(pAllocator),
      m_pNext(NULL),
      m_Start(0),
      m_End(0),
      m_MediaStart(0),
      m_MediaEnd(0),
      m_pMediaType(NULL),
      m_dwStreamId(AM_STREAM_MEDIA),
      m_cRef(0) {
  if (length < 0 && phr) *phr = VFW_E_BUFFER_OVERFLOW;
}

CMediaSample::~CMediaSample() { DeleteMediaType(m_pMediaType); }

STDMETHODIMP CMediaSample::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  // IMediaSample2 derives from IMediaSample and so from IUnknown, so a single pointer answers the
  // three interfaces.
  if (IsEqualIID(riid, IID_IMediaSample) || IsEqualIID(riid, IID_IMediaSample2) ||
      IsEqualIID(riid, IID_IUnknown)) {
    *ppv = static_cast<IMediaSample2*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = NULL;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CMediaSample::AddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) CMediaSample::Release() {
  // The result is kept in a local because the sample may no longer exist after ReleaseBuffer, so
  // no member may be read past that call.
  const LONG lRef = InterlockedDecrement(&m_cRef);
  if (lRef == 0) {
    // Back to the allocator clean; it may delete the sample (and itself) here.
    if (m_dwFlags & Sample_TypeChanged) SetMediaType(NULL);
    // The cleanup comes before ReleaseBuffer, since from then on the allocator may hand the sample
    // out again. Clearing the flags is enough to invalidate old times, whose values stay in the
    // fields.
    m_dwFlags = 0;
    m_dwTypeSpecificFlags = 0;
    m_dwStreamId = AM_STREAM_MEDIA;
    m_pAllocator->ReleaseBuffer(this);
  }
  return static_cast<ULONG>(lRef);
}

HRESULT CMediaSample::SetPointer(BYTE* ptr, LONG cBytes) {
  if (cBytes < 0) return E_INVALIDARG;
  // A null pointer with a length of 0 is accepted and leaves the sample without a buffer.
  if (!ptr && cBytes) return E_POINTER;
  m_pBuffer = ptr;
  m_cbBuffer = cBytes;
  m_lActual = cBytes;
  return S_OK;
}

STDMETHODIMP CMediaSample::GetPointer(BYTE** ppBuffer) {
  if (!ppBuffer) return E_POINTER;
  *ppBuffer = m_pBuffer;
  return S_OK;
}

STDMETHODIMP_(LONG) CMediaSample::GetSize() { return m_cbBuffer; }

STDMETHODIMP CMediaSample::GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) {
  // The valid flag is tested before the pointers, so a sample without times gives
  // VFW_E_SAMPLE_TIME_NOT_SET even for null arguments.
  if (!(m_dwFlags & Sample_TimeValid)) return VFW_E_SAMPLE_TIME_NOT_SET;
  if (!pTimeStart || !pTimeEnd) return E_POINTER;
  *pTimeStart = m_Start;
  // Without a stop time the end is made up: a start of 1000 gives an end of 1001 and the success
  // code VFW_S_NO_STOP_TIME.
  if (!(m_dwFlags & Sample_StopValid)) {
    *pTimeEnd = m_Start + 1;
    return VFW_S_NO_STOP_TIME;
  }
  *pTimeEnd = m_End;
  return S_OK;
}

STDMETHODIMP CMediaSample::SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) {
  if (!pTimeStart) {
    m_dwFlags &= ~(Sample_TimeValid | Sample_StopValid);
    return S_OK;
  }
  m_Start = *pTimeStart;
  m_dwFlags |= Sample_TimeValid;
  if (pTimeEnd) {
    m_End = *pTimeEnd;
    m_dwFlags |= Sample_StopValid;
  } else {
    // A stop left over from an earlier call stays in m_End, and dropping the flag keeps GetTime
    // from returning it.
    m_dwFlags &= ~Sample_StopValid;
  }
  return S_OK;
}

STDMETHODIMP CMediaSample::IsSyncPoint() { return (m_dwFlags & Sample_SyncPoint) ? S_OK : S_FALSE; }

STDMETHODIMP CMediaSample::SetSyncPoint(BOOL bIsSyncPoint) {
  if (bIsSyncPoint) {
    m_dwFlags |= Sample_SyncPoint;
  } else {
    m_dwFlags &= ~Sample_SyncPoint;
  }
  return S_OK;
}

STDMETHODIMP CMediaSample::IsPreroll() { return (m_dwFlags & Sample_Preroll) ? S_OK : S_FALSE; }

STDMETHODIMP CMediaSample::SetPreroll(BOOL bIsPreroll) {
  if (bIsPreroll) {
    m_dwFlags |= Sample_Preroll;
  } else {
    m_dwFlags &= ~Sample_Preroll;
  }
  return S_OK;
}

STDMETHODIMP_(LONG) CMediaSample::GetActualDataLength() { return m_lActual; }

STDMETHODIMP CMediaSample::SetActualDataLength(LONG lActual) {
  // The range is inclusive at both ends: 0 marks an empty sample, and m_cbBuffer a full one.
  if (lActual < 0 || lActual > m_cbBuffer) return VFW_E_BUFFER_OVERFLOW;
  m_lActual = lActual;
  return S_OK;
}

STDMETHODIMP CMediaSample::GetMediaType(AM_MEDIA_TYPE** ppMediaType) {
  if (!ppMediaType) return E_POINTER;
  *ppMediaType = NULL;
  // Both tests are needed, because SetProperties accepts the type-changed flag with a null
  // pMediaType, which can leave the flag set and no type attached.
  if (!(m_dwFlags & Sample_TypeChanged) || !m_pMediaType) return S_FALSE;
  *ppMediaType = CreateMediaType(m_pMediaType);
  return *ppMediaType ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CMediaSample::SetMediaType(AM_MEDIA_TYPE* pMediaType) {
  if (!pMediaType) {
    DeleteMediaType(m_pMediaType);
    m_pMediaType = NULL;
    m_dwFlags &= ~Sample_TypeChanged;
    return S_OK;
  }
  // The copy is made before the old type is deleted. A failed allocation thus keeps the old type,
  // and passing the sample's own type pointer works.
  AM_MEDIA_TYPE* pCopy = CreateMediaType(pMediaType);
  if (!pCopy) return E_OUTOFMEMORY;
  DeleteMediaType(m_pMediaType);
  m_pMediaType = pCopy;
  m_dwFlags |= Sample_TypeChanged;
  return S_OK;
}

STDMETHODIMP CMediaSample::IsDiscontinuity() {
  return (m_dwFlags & Sample_Discontinuity) ? S_OK : S_FALSE;
}

STDMETHODIMP CMediaSample::SetDiscontinuity(BOOL bDiscontinuity) {
  if (bDiscontinuity) {
    m_dwFlags |= Sample_Discontinuity;
  } else {
    m_dwFlags &= ~Sample_Discontinuity;
  }
  return S_OK;
}

STDMETHODIMP CMediaSample::GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) {
  if (!(m_dwFlags & Sample_MediaTimeValid)) return VFW_E_MEDIA_TIME_NOT_SET;
  if (!pTimeStart || !pTimeEnd) return E_POINTER;
  *pTimeStart = m_MediaStart;
  *pTimeEnd = m_MediaStart + m_MediaEnd;
  return S_OK;
}

STDMETHODIMP CMediaSample::SetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) {
  if (!pTimeStart) {
    m_dwFlags &= ~Sample_MediaTimeValid;
    return S_OK;
  }
  if (!pTimeEnd) return E_POINTER;
  m_MediaStart = *pTimeStart;
  // Just the distance from the start is kept, so it has to fit in a LONG.
  m_MediaEnd = static_cast<LONG>(*pTimeEnd - *pTimeStart);
  m_dwFlags |= Sample_MediaTimeValid;
  return S_OK;
}

STDMETHODIMP CMediaSample::GetProperties(DWORD cbProperties, BYTE* pbProperties) {
  if (cbProperties == 0) return S_OK;
  if (!pbProperties) return E_POINTER;
  AM_SAMPLE2_PROPERTIES props;
  // A small caller buffer receives a prefix of the structure, and cbData tells how much. With 12
  // bytes that is cbData and the two flag fields; a buffer larger than the structure keeps its
  // remaining bytes unchanged.
  props.cbData = cbProperties < sizeof(props) ? cbProperties : static_cast<DWORD>(sizeof(props));
  props.dwTypeSpecificFlags = m_dwTypeSpecificFlags;
  // The media-time bit is internal to this class and is hidden from callers. The other bits go out
  // unchanged, so the Sample_ values have to match the AM_SAMPLE_ flags.
  props.dwSampleFlags = m_dwFlags & ~Sample_MediaTimeValid;
  props.lActual = m_lActual;
  props.tStart = m_Start;
  props.tStop = m_End;
  props.dwStreamId = m_dwStreamId;
  // This is the sample's own pointer, not a copy, so the caller must not free it.
  props.pMediaType = (m_dwFlags & Sample_TypeChanged) ? m_pMediaType : NULL;
  props.pbBuffer = m_pBuffer;
  props.cbBuffer = m_cbBuffer;
  std::memcpy(pbProperties, &props, props.cbData);
  return S_OK;
}

STDMETHODIMP CMediaSample::SetProperties(DWORD cbProperties, const BYTE* pbProperties) {
  // The fields up to and including dwStreamId may be set; the buffer fields must not move.
  if (cbProperties == 0) return S_OK;
  if (!pbProperties) return E_POINTER;
  // The block must reach at least through dwSampleFlags, which makes 12 bytes the minimum, as both
  // flag fields are applied unconditionally below.
  if (cbProperties < offsetof(AM_SAMPLE2_PROPERTIES, dwSampleFlags) + sizeof(DWORD) ||
      cbProperties > sizeof(AM_SAMPLE2_PROPERTIES))
    return E_INVALIDARG;
  AM_SAMPLE2_PROPERTIES props;
  // Fields beyond a short block read as zero, and Covers keeps those zeros from being stored as
  // values.
  std::memset(&props, 0, sizeof(props));
  std::memcpy(&props, pbProperties, cbProperties);
  if (props.cbData != cbProperties) return E_INVALIDARG;
  const DWORD cbReach = cbProperties;
  // True when the caller's block holds the whole field. A 16-byte block covers lActual, at bytes
  // 12 to 15, but not tStart, which ends at byte 24.
  auto Covers = [cbReach](size_t offset, size_t size) { return cbReach >= offset + size; };
  // A null pbBuffer or zero cbBuffer counts as not given. Other values must equal the current
  // ones, so a block from GetProperties can be edited and handed back.
  if (Covers(offsetof(AM_SAMPLE2_PROPERTIES, pbBuffer), sizeof(BYTE*)) && props.pbBuffer &&
      props.pbBuffer != m_pBuffer)
    return E_INVALIDARG;
  if (Covers(offsetof(AM_SAMPLE2_PROPERTIES, cbBuffer), sizeof(LONG)) && props.cbBuffer &&
      props.cbBuffer != m_cbBuffer)
    return E_INVALIDARG;
  if (Covers(offsetof(AM_SAMPLE2_PROPERTIES, lActual), sizeof(LONG)) &&
      (props.lActual < 0 || props.lActual > m_cbBuffer))
    return VFW_E_BUFFER_OVERFLOW;
  // Handing back the pointer that GetProperties lent needs no new copy. Copying is the last step
  // that can fail, so an error return leaves the sample unchanged.
  if (Covers(offsetof(AM_SAMPLE2_PROPERTIES, pMediaType), sizeof(AM_MEDIA_TYPE*)) &&
      (props.dwSampleFlags & AM_SAMPLE_TYPECHANGED) && props.pMediaType &&
      props.pMediaType != m_pMediaType) {
    AM_MEDIA_TYPE* pCopy = CreateMediaType(props.pMediaType);
    if (!pCopy) return E_OUTOFMEMORY;
    DeleteMediaType(m_pMediaType);
    m_pMediaType = pCopy;
  }
  m_dwTypeSpecificFlags = props.dwTypeSpecificFlags;
  // The caller's media-time bit is ignored and the sample's own is kept, since the structure
  // carries no media times.
  m_dwFlags = (m_dwFlags & Sample_MediaTimeValid) | (props.dwSampleFlags & ~Sample_MediaTimeValid);
  // Clearing the type-changed flag also detaches the type, as SetMediaType does for null.
  if (!(m_dwFlags & Sample_TypeChanged)) {
    DeleteMediaType(m_pMediaType);
    m_pMediaType = NULL;
  }
  if (Covers(offsetof(AM_SAMPLE2_PROPERTIES, lActual), sizeof(LONG))) m_lActual = props.lActual;
  if (Covers(offsetof(AM_SAMPLE2_PROPERTIES, tStart), sizeof(REFERENCE_TIME)))
    m_Start = props.tStart;
  if (Covers(offsetof(AM_SAMPLE2_PROPERTIES, tStop), sizeof(REFERENCE_TIME))) m_End = props.tStop;
  if (Covers(offsetof(AM_SAMPLE2_PROPERTIES, dwStreamId), sizeof(DWORD)))
    m_dwStreamId = props.dwStreamId;
  return S_OK;
}
