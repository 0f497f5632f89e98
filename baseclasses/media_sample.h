// CMediaSample: a media sample over a buffer that its allocator owns. The sample's last
// Release gives it back to the allocator (CBaseAllocator::ReleaseBuffer) instead of
// deleting it; the allocator deletes its samples.
#pragma once

#include "platform/win32.h"

class CBaseAllocator;
class CSampleList;

class CMediaSample : public IMediaSample2 {
 public:
  // pName is a debugging name and may be null. The sample does not own pBuffer.
  CMediaSample(LPCTSTR pName, CBaseAllocator* pAllocator, HRESULT* phr, LPBYTE pBuffer = NULL,
               LONG length = 0);
  virtual ~CMediaSample();
  CMediaSample(const CMediaSample&) = delete;
  CMediaSample& operator=(const CMediaSample&) = delete;

  // IUnknown: IMediaSample, IMediaSample2, IUnknown.
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // Sets the buffer: E_POINTER for a null buffer with a length, E_INVALIDARG for a
  // negative length. The actual data length becomes the whole buffer.
  HRESULT SetPointer(BYTE* ptr, LONG cBytes);

  // IMediaSample
  STDMETHODIMP GetPointer(BYTE** ppBuffer) override;
  STDMETHODIMP_(LONG) GetSize() override;
  // S_OK with both; VFW_S_NO_STOP_TIME with *pEnd = start + 1; VFW_E_SAMPLE_TIME_NOT_SET
  // with nothing written.
  STDMETHODIMP GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) override;
  // Null start: no times. Null end: start only.
  STDMETHODIMP SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) override;
  STDMETHODIMP IsSyncPoint() override;
  STDMETHODIMP SetSyncPoint(BOOL bIsSyncPoint) override;
  STDMETHODIMP IsPreroll() override;
  STDMETHODIMP SetPreroll(BOOL bIsPreroll) override;
  STDMETHODIMP_(LONG) GetActualDataLength() override;
  // VFW_E_BUFFER_OVERFLOW beyond the buffer's size (or negative).
  STDMETHODIMP SetActualDataLength(LONG lActual) override;
  // S_OK with a CreateMediaType copy the caller frees with DeleteMediaType; S_FALSE
  // (*ppMediaType null) without an attached type.
  STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** ppMediaType) override;
  // Attaches a copy of the type; null detaches.
  STDMETHODIMP SetMediaType(AM_MEDIA_TYPE* pMediaType) override;
  STDMETHODIMP IsDiscontinuity() override;
  STDMETHODIMP SetDiscontinuity(BOOL bDiscontinuity) override;
  // VFW_E_MEDIA_TIME_NOT_SET without media times.
  STDMETHODIMP GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) override;
  STDMETHODIMP SetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) override;

  // IMediaSample2. GetProperties' pMediaType points at the sample's own type (valid while
  // the sample is held and its type unchanged).
  STDMETHODIMP GetProperties(DWORD cbProperties, BYTE* pbProperties) override;
  STDMETHODIMP SetProperties(DWORD cbProperties, const BYTE* pbProperties) override;

 protected:
  friend class CBaseAllocator;
  friend class CSampleList;

  enum {
    Sample_SyncPoint = 0x01,
    Sample_Preroll = 0x02,
    Sample_Discontinuity = 0x04,
    Sample_TypeChanged = 0x08,
    Sample_TimeValid = 0x10,
    Sample_MediaTimeValid = 0x20,
    Sample_TimeDiscontinuity = 0x40,
    Sample_StopValid = 0x100,
    Sample_ValidFlags = 0x1FF
  };

  DWORD m_dwFlags;               // Sample_* flags
  DWORD m_dwTypeSpecificFlags;   // AM_SAMPLE2_PROPERTIES' type-specific flags
  LPBYTE m_pBuffer;              // the buffer (not owned)
  LONG m_lActual;                // bytes of valid data
  LONG m_cbBuffer;               // bytes of the buffer
  CBaseAllocator* m_pAllocator;  // the allocator the sample returns to
  CMediaSample* m_pNext;         // link of the allocator's free list
  REFERENCE_TIME m_Start;        // stream times
  REFERENCE_TIME m_End;
  LONGLONG m_MediaStart;        // media times
  LONG m_MediaEnd;              // media stop, relative to m_MediaStart
  AM_MEDIA_TYPE* m_pMediaType;  // attached type (own copy) or null
  DWORD m_dwStreamId;

 public:
  // The reference count; an allocator sets it to 1 when it hands the sample out.
  volatile LONG m_cRef;
};
