// A source filter that plays a FrameReader: one output pin, and a streaming thread of its own
// that pushes every frame through the connection's allocator, stamped with the container's
// times or, when it has none, from the exact rate.
#pragma once

#include <string>
#include <vector>

#include "baseclasses/push_source.h"
#include "baseclasses/streams.h"
#include "tools/zmfrc/media/frame_reader.h"
#include "tools/zmfrc/report/source_tracker.h"

class CFileSourceFilter;

class CFileSourcePin : public CPushSourcePin {
 public:
  // Four buffers of one frame each, unless the allocator asks for more.
  CFileSourcePin(CFileSourceFilter* pFilter, CCritSec* pLock, HRESULT* phr);

  // The done event reset, then the streaming thread started.
  HRESULT Active() override;
  // No quality management: the graph runs without a clock.
  STDMETHODIMP Notify(IBaseFilter* pSender, Quality q) override;

 protected:
  // The stream's one type.
  HRESULT OfferedType(CMediaType* pmt) override;
  long SampleBytes() override;
  bool FrameTimes(LONGLONG n, REFERENCE_TIME* prtStart, REFERENCE_TIME* prtStop) override;
  // The picture read straight into the sample's buffer; the container's own times where it
  // stamps each frame; its digest to the tracker.
  HRESULT FillFrame(LONGLONG n, BYTE* pData, long cbData, REFERENCE_TIME* prtStart,
                    REFERENCE_TIME* prtStop) override;
  REFERENCE_TIME SegmentStop() override;
  // Why the stream stopped early, for Error(); then the done event.
  void StreamEnded(StreamEnd eEnd, LONGLONG nFrame, const std::string& what) override;

 private:
  CFileSourceFilter* m_pSource;
  std::vector<uint8_t> m_Picture;  // a frame of a size the converter pads, as read
};

class CFileSourceFilter : public CBaseFilter {
 public:
  // reader (and tracker, which is given each frame's digest before the frame is sent, when
  // there is one) outlives the filter; the segment sent before the frames ends at segmentStop.
  // The filter starts with no references (COM rules: AddRef it).
  CFileSourceFilter(FrameReader& reader, SourceTracker* tracker, REFERENCE_TIME segmentStop);

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? &m_Pin : nullptr; }

  // After the stream ended (or failed), read on the application's thread once the graph stopped.
  int64_t FramesSent() const { return m_Pin.FramesSent(); }
  // Why the stream stopped early (a read error or a refused delivery), empty when it did not.
  const std::string& Error() const { return m_Error; }
  // Set when the end of stream was delivered (or the stream failed): the run may end.
  HANDLE DoneEvent() const { return m_hDone; }

  ~CFileSourceFilter() override;

 private:
  friend class CFileSourcePin;

  CCritSec m_Lock;  // the filter lock
  CFileSourcePin m_Pin;
  FrameReader& m_Reader;
  SourceTracker* const m_pTracker;
  const REFERENCE_TIME m_rtSegmentStop;
  std::string m_Error;  // written by the streaming thread only
  HANDLE m_hDone;
};
