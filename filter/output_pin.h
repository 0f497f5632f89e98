// CFramerateConverterOutputPin: the filter's "Output" pin. Negotiation and buffer
// sizing in output_pin_negotiation.cpp; the output queue, delivery and the seeking
// pass-through in output_pin_delivery.cpp; the one frame maker in frame_maker.cpp.
#pragma once

#include "baseclasses/streams.h"
#include "engine/picture_copy.h"
#include "filter/frame_maker.h"
#include "filter/geometry_record.h"
#include "filter/pin_site.h"

class CFramerateConverterOutputPin : public CBaseOutputPin {
  friend class CFramerateConverter;

 public:
  CFramerateConverterOutputPin(CBaseFilter* pFilter, PinSite* pSite, CCritSec* pLock, HRESULT* phr);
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
  // Pictures of mt hold the frames of the input connection (false while it is unconnected).
  // Takes no filter lock: the frame maker asks it under the streaming lock.
  bool HoldsInputPictures(const AM_MEDIA_TYPE& mt);
  // A type that the downstream allocator attached to a buffer it gave (a renderer switching
  // to a padded stride or another surface): from this frame on the frames are made in it.
  // S_OK without a type or with one taken; VFW_E_TYPE_NOT_ACCEPTED for a type whose pictures
  // cannot hold the input's, VFW_E_BUFFER_OVERFLOW for one larger than the buffer; then the
  // geometry stays as it was.
  HRESULT TakeAttachedType(IMediaSample* pSample);
  // The output type for frames of the input type `input`: a copy of it whose frame duration
  // is the output frame duration (when the output rate is set).
  HRESULT OutputTypeFor(const AM_MEDIA_TYPE& input, CMediaType* pmt);
  // Puts the output frame duration into a video type's frame duration (when the output rate
  // is set and the block holds one), and the interlace flags of a VIDEOINFOHEADER2 into the
  // numbering of that duration (InterlaceFlagsAtFrameTime), so that they name the field
  // order of the frames made.
  void StampOutputFrameDuration(AM_MEDIA_TYPE* pmt);
  // The output buffers hold at least cbNeeded bytes: the agreed allocator is decommitted,
  // given the size and committed again when smaller, once its samples are back
  // (ResizeWhenBuffersReturn; the caller holds the streaming lock, so no frame takes one
  // meanwhile). A size it refuses (a sample still downstream after the wait) brings the old
  // one back, committed, and that failure is the result.
  HRESULT GrowBuffers(LONG cbNeeded);
  // Every frame handed to the output queue has been passed to the downstream pin: S_OK, or
  // VFW_E_TIMEOUT after about kDeliveryWaitMs (a downstream pin that does not take them). The
  // caller holds the streaming lock.
  HRESULT WaitUntilDelivered();

  // The one frame maker: a new output frame made as `frame` says from the input geometry
  // snapshot `input` and one snapshot of the output geometry, then delivered. A frame that
  // cannot be made (no source, no buffer, a buffer whose attached type cannot be taken)
  // gives that failure and nothing is delivered;
  // otherwise S_OK, with the delivery's result in *phrDelivery and, when pnMadeBy is given,
  // the ZMInterpolation mode that made the picture between two input frames
  // (ZMINTERPOLATE_None: copied or woven).
  HRESULT MakeFrame(const OutputFrame& frame, const FrameGeometry& input, HRESULT* phrDelivery,
                    ZMInterpolation* pnMadeBy = nullptr);

  // A buffer of the output allocator and its address; on failure nothing is held.
  HRESULT GetFrameBuffer(DWORD dwFlags, IMediaSample** ppSample, BYTE** ppData);
  // A sample's picture as the copies read it: its address and size, or missing.
  static SourcePicture PictureOf(IMediaSample* pSample);

  // One consistent copy of the output frame geometry; copies use one snapshot per frame.
  FrameGeometry Geometry() const { return m_Geometry.Load(); }

  PinSite* const m_pSite;        // the owning filter, as its pins see it
  IUnknown* m_pPosition;         // inner unknown of the seeking pass-through
  COutputQueue* m_pOutputQueue;  // exists from Active to Inactive

 private:
  GeometryRecord m_Geometry;  // output frame geometry, one locked record
};
