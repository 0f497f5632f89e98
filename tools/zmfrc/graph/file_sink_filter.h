// A sink filter that writes what it receives: one input pin, taking samples on the thread
// that delivers them (the converter's output queue) and writing them in arrival order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "baseclasses/streams.h"
#include "include/ZMFramerateConverter.h"
#include "tools/zmfrc/media/frame_writer.h"
#include "tools/zmfrc/graph/sample_digester.h"

class CFileSinkFilter;

class CFileSinkPin : public CBaseInputPin {
 public:
  CFileSinkPin(CFileSinkFilter* pFilter, CCritSec* pLock, HRESULT* phr);

  // Any of the four video formats with a picture header.
  HRESULT CheckMediaType(const CMediaType* pmt) override;
  // Keeps the stream the agreed type describes.
  HRESULT SetMediaType(const CMediaType* pmt) override;
  // The converter's output pool: enough buffers that it never waits for this pin in steady state.
  STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override;
  STDMETHODIMP Receive(IMediaSample* pSample) override;
  STDMETHODIMP EndOfStream() override;

 private:
  CFileSinkFilter* m_pSink;
};

class CFileSinkFilter : public CBaseFilter {
 public:
  // The filter starts with no references (COM rules: AddRef it).
  CFileSinkFilter();
  ~CFileSinkFilter() override;

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? &m_Pin : nullptr; }

  // The stream of the connection (valid once connected).
  const VideoFormat& Format() const { return m_Format; }
  // Where the frames go, and what digests them for the reports (none: no digests); set once
  // connected and before the graph runs.
  // The writer takes pictures of `written`'s size; the converter's padded ones are cropped
  // to it.
  void SetWriter(FrameWriter* writer, SampleDigester* digester, const VideoFormat& written) {
    m_pWriter = writer;
    m_pDigester = digester;
    m_Written = written;
  }

  // The converter's record of what each output frame shows, asked for every frame written
  // (none: not asked); set before the graph runs, held by the caller while it runs.
  void SetSourceQuery(IZMFramerateStatistics* sources) { m_pSources = sources; }
  // Counts the sources of the frames not counted yet, once the graph has stopped.
  void FinishSourceCount();
  // Frames written whose two fields come from two input frames, and frames made between two
  // input frames (by the converter's record); read after FinishSourceCount.
  int64_t Woven() const { return m_nWoven; }
  int64_t Made() const { return m_nMade; }

  // Read once the graph stopped.
  const std::string& Error() const { return m_Error; }
  // Set at the end of stream, or at the first error.
  HANDLE DoneEvent() const { return m_hDone; }

 private:
  friend class CFileSinkPin;

  // Counts the sources of the frames before end (under m_csReceive).
  void CountSources(int64_t end);

  CCritSec m_Lock;       // the filter lock
  CCritSec m_csReceive;  // the count, the writer and the error
  CFileSinkPin m_Pin;
  VideoFormat m_Format;
  VideoFormat m_Written;           // the writer's picture size (m_Format's, or smaller)
  std::vector<uint8_t> m_Cropped;  // a picture cropped to it
  FrameWriter* m_pWriter = nullptr;
  SampleDigester* m_pDigester = nullptr;
  int64_t m_nReceived = 0;
  IZMFramerateStatistics* m_pSources = nullptr;
  int64_t m_nCounted = 0;  // frames whose source is counted
  int64_t m_nWoven = 0;
  int64_t m_nMade = 0;
  std::string m_Error;
  HANDLE m_hDone;
};
