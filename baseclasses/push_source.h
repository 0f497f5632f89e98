// CPushSourcePin: the output pin of a source filter that pushes its frames from a streaming
// thread of its own. It offers one media type, asks for buffers of one frame, starts the
// thread when the filter leaves the stopped state and ends it when the filter stops (the
// decommit frees a thread that waits in GetBuffer). The thread delivers a new segment, then
// frame after frame, each stamped with its times, a sync point and, for the first, a
// discontinuity, and an end of stream when the frames run out or the stream ends early,
// unless the filter is stopping. A derived pin says what the type is and fills each frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/win32.h"
#include "baseclasses/mediatype.h"
#include "baseclasses/output_pin.h"

class CPushSourcePin : public CBaseOutputPin {
 public:
  // Why the streaming thread stopped pushing.
  enum class StreamEnd {
    kLastFrame,  // there was no next frame
    kStopped,    // the filter is stopping
    kNoBuffer,   // GetDeliveryBuffer failed
    kNoData,     // the buffer had no memory
    kDeclined,   // the downstream pin took a frame with S_FALSE
    kRefused,    // the downstream pin failed a frame
    kFailed,     // FillFrame failed or threw
  };

  // nMinBuffers: the fewest buffers asked for, when the downstream pin asks for fewer.
  CPushSourcePin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                 LPCWSTR pName, long nMinBuffers);

  // The type of OfferedType, and only that.
  HRESULT CheckMediaType(const CMediaType* pmt) override;
  HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
  // At least nMinBuffers buffers of at least SampleBytes each; the allocator must grant a
  // buffer of SampleBytes.
  HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override;
  // Commit the allocator, then start the streaming thread; Inactive stops it.
  HRESULT Active() override;
  HRESULT Inactive() override;

  // Frames handed to the downstream pin since the pin last became active (read once the
  // streaming thread has ended, or as a progress count).
  LONGLONG FramesSent() const { return m_nSent.load(); }

 protected:
  // The one media type of the stream.
  virtual HRESULT OfferedType(CMediaType* pmt) = 0;
  // The bytes of one frame: the buffer size asked for and each sample's data length.
  virtual long SampleBytes() = 0;
  // The times of frame n by the stream's rate; false when there is no frame n.
  virtual bool FrameTimes(LONGLONG n, REFERENCE_TIME* prtStart, REFERENCE_TIME* prtStop) = 0;
  // Writes frame n into pData (cbData bytes) and may give it other times: S_OK to deliver it,
  // S_FALSE when there is no frame n after all (the end of the stream), an error (or an
  // exception) to stop with kFailed.
  virtual HRESULT FillFrame(LONGLONG n, BYTE* pData, long cbData, REFERENCE_TIME* prtStart,
                            REFERENCE_TIME* prtStop) = 0;
  // The stop time of the segment delivered before the first frame (default: open-ended).
  virtual REFERENCE_TIME SegmentStop() { return INT64_MAX; }
  // Called last on the streaming thread, after the end of stream: why the stream ended, at
  // which frame, and for kFailed what the exception said (else empty).
  virtual void StreamEnded(StreamEnd /*eEnd*/, LONGLONG /*nFrame*/, const std::string& /*what*/) {}

 private:
  static DWORD WINAPI ThreadEntry(LPVOID pv);
  void Stream();
  StreamEnd PushFrames(LONGLONG* pnFrame);

  const long m_nMinBuffers;
  HANDLE m_hThread = NULL;
  std::atomic<bool> m_bStop{false};
  std::atomic<LONGLONG> m_nSent{0};
};
