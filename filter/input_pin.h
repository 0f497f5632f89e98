// CFramerateConverterInputPin: the filter's "Input" pin. Negotiation and the growing
// allocator in input_pin_negotiation.cpp; the sample flow in input_pin_streaming.cpp, which
// hands each sample to the filter through its PinSite.
#pragma once

#include <atomic>
#include <optional>

#include "baseclasses/streams.h"
#include "engine/interpolation/interpolation_picture.h"
#include "filter/geometry_record.h"
#include "filter/pin_site.h"

class CFramerateConverterInputPin : public CBaseInputPin {
  friend class CFramerateConverter;

 public:
  CFramerateConverterInputPin(CBaseFilter* pFilter, PinSite* pSite, CCritSec* pLock, HRESULT* phr);
  ~CFramerateConverterInputPin() override;

  // Negotiation
  HRESULT CheckMediaType(const CMediaType* pmt) override;
  HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
  HRESULT SetMediaType(const CMediaType* pmt) override;
  STDMETHODIMP ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) override;
  STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override;
  STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override;
  // S_OK for a type the pin follows when it comes attached to a sample (FollowedInStream);
  // S_FALSE for another accepted type, which the upstream filter must reconnect with; the
  // acceptance test's failure otherwise.
  STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* pmt) override;
  // A type attached to a sample is followed when its subtype and frame geometry are the
  // connection's: its frame time and field order take effect, and it goes on with the next
  // frame made. A change of picture needs a reconnection (the frames held and queued are of
  // the old picture).
  bool FollowedInStream(const AM_MEDIA_TYPE& mt);

  // Sample flow
  STDMETHODIMP Receive(IMediaSample* pSample) override;
  STDMETHODIMP EndOfStream() override;
  STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;
  STDMETHODIMP BeginFlush() override;
  STDMETHODIMP EndFlush() override;

  // One consistent copy of the input frame geometry; copies use one snapshot per frame.
  FrameGeometry Geometry() const { return m_Geometry.Load(); }
  // A copy of the type SetMediaType last stored, under a lock of its own: for the streaming
  // thread, which holds the streaming lock and so must not take the filter lock that
  // ConnectionMediaType takes. Read with IsConnected.
  CMediaType ConnectionType() const {
    CAutoLock lock(&m_csConnectionType);
    return m_ConnectionType;
  }

 private:
  // The reconnection of a connected pin with a new type.
  HRESULT Reconnect(const AM_MEDIA_TYPE* pmt);

 public:
  PinSite* const m_pSite;  // the owning filter, as its pins see it

  // InterpolationFormatOf the connection's subtype, set with the type (read by the stream).
  std::optional<PixelFormat> InterpolationFormat() const {
    const int32_t nFormat = m_nInterpolationFormat.load();
    if (nFormat == kNoInterpolationFormat) return std::nullopt;
    return static_cast<PixelFormat>(nFormat);
  }

 private:
  // The format's value in one word, so that every compiler keeps the atomic lock-free (an
  // atomic optional needs the atomics library under clang).
  static constexpr int32_t kNoInterpolationFormat = -1;
  std::atomic<int32_t> m_nInterpolationFormat{kNoInterpolationFormat};
  GeometryRecord m_Geometry;  // input frame geometry, one locked record
  mutable CCritSec m_csConnectionType;
  CMediaType m_ConnectionType;  // guarded by m_csConnectionType
};
