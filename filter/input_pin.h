// CFramerateConverterInputPin: the filter's "Input" pin. Negotiation and the growing
// allocator in input_pin_negotiation.cpp; the sample flow in input_pin_streaming.cpp.
#pragma once

#include "baseclasses/streams.h"
#include "formats/frame_geometry.h"

class CFramerateConverter;

class CFramerateConverterInputPin : public CBaseInputPin {
  friend class CFramerateConverter;
  friend class CFramerateConverterOutputPin;

 public:
  CFramerateConverterInputPin(CFramerateConverter* pFilter, CCritSec* pLock, HRESULT* phr);
  ~CFramerateConverterInputPin() override;

  // Negotiation
  HRESULT CheckMediaType(const CMediaType* pmt) override;
  HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
  HRESULT SetMediaType(const CMediaType* pmt) override;
  STDMETHODIMP ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) override;
  STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override;
  STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override;

  // Sample flow
  STDMETHODIMP Receive(IMediaSample* pSample) override;
  STDMETHODIMP EndOfStream() override;
  STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;
  STDMETHODIMP BeginFlush() override;
  STDMETHODIMP EndFlush() override;
  // Lets go of m_pPrevSample, if any.
  HRESULT ReleasePrevSample();

  // One consistent copy of the input frame geometry; copies use one snapshot per frame.
  FrameGeometry Geometry() const;

 private:
  // The reconnection of a connected pin with a new type.
  HRESULT Reconnect(const AM_MEDIA_TYPE* pmt);
  // Re-sizes the input connection's buffers for a picture of cbBuffer bytes.
  HRESULT ResizeBuffers(LONG cbBuffer);

 public:
  CFramerateConverter* const m_pFilter;  // owning filter
  IMediaSample* m_pPrevSample;           // previous input sample; one reference held
  // Input frame geometry; written under m_csGeometry, read through Geometry().
  int m_nWidth;
  int m_nHeight;
  int m_nStride;
  int m_bBottomUp;
  int m_bTypeChanged;        // a media-type change waits for the next conversion call
  AM_MEDIA_TYPE* m_pNewType;  // own copy of that type (CreateMediaType / DeleteMediaType)

 private:
  // Writes the geometry (and its pixel layout) as one record under m_csGeometry.
  void StoreGeometry(const FrameGeometry& geometry);

 public:
  mutable CCritSec m_csGeometry;  // guards the geometry members and m_Layout as one record
  PixelLayout m_Layout;           // pixel layout of the frames (P010 is planar)
};
