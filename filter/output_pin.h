// CFramerateConverterOutputPin: the filter's "Output" pin. Negotiation and buffer
// sizing in output_pin_negotiation.cpp; the output queue, delivery and the seeking
// pass-through in output_pin_delivery.cpp; DeliverCopy in fill_frames.cpp.
#pragma once

#include "baseclasses/streams.h"
#include "engine/picture_copy.h"
#include "formats/frame_geometry.h"

class CFramerateConverter;

class CFramerateConverterOutputPin : public CBaseOutputPin {
  friend class CFramerateConverter;
  friend class CFramerateConverterInputPin;

 public:
  CFramerateConverterOutputPin(CFramerateConverter* pFilter, CCritSec* pLock, HRESULT* phr);
  ~CFramerateConverterOutputPin() override;

  // Delivery through the output queue
  HRESULT Active() override;
  HRESULT Inactive() override;
  HRESULT Deliver(IMediaSample* pSample) override;
  HRESULT DeliverEndOfStream() override;
  HRESULT DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;
  HRESULT DeliverBeginFlush() override;
  HRESULT DeliverEndFlush() override;
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP Notify(IBaseFilter* pSender, Quality q) override;

  // Negotiation and buffer sizing
  HRESULT CheckMediaType(const CMediaType* pmt) override;
  HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
  HRESULT SetMediaType(const CMediaType* pmt) override;
  STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* pmt) override;
  HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProps) override;

  // Copies pSource into a new output frame [rtStart, rtStop) and delivers it.
  HRESULT DeliverCopy(IMediaSample* pSource, int bInputBottomUp, int nInputLines,
                      int nInputStride, REFERENCE_TIME rtStart, REFERENCE_TIME rtStop,
                      int bFirstFrame);

  // A buffer of the output allocator and its address; on failure nothing is held.
  HRESULT GetFrameBuffer(DWORD dwFlags, IMediaSample** ppSample, BYTE** ppData);
  // A sample's picture as the copies read it: its address and size, or missing.
  static SourcePicture PictureOf(IMediaSample* pSample);

  // One consistent copy of the output frame geometry; copies use one snapshot per frame.
  FrameGeometry Geometry() const;

  CFramerateConverter* const m_pFilter;  // owning filter
  IUnknown* m_pPosition;                 // inner unknown of the seeking pass-through
  COutputQueue* m_pOutputQueue;          // exists from Active to Inactive
  // Output frame geometry; written under m_csGeometry, read through Geometry().
  int m_nStride;
  int m_bBottomUp;
  int m_nWidth;
  int m_nHeight;

 private:
  // Writes the geometry (and its pixel layout) as one record under m_csGeometry.
  void StoreGeometry(const FrameGeometry& geometry);

 public:
  mutable CCritSec m_csGeometry;  // guards the geometry members and m_Layout as one record
  PixelLayout m_Layout;           // pixel layout of the frames (P010 is planar)
};
