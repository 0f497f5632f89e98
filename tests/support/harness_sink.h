// The harness's sink filter: one input pin that accepts, enumerates, blocks and refuses as
// the recorder says, and records what arrives.
#pragma once

#include <memory>

#include "baseclasses/streams.h"
#include "tests/support/attaching_allocator.h"
#include "tests/support/harness_recorder.h"

class CHarnessSink;

class CHarnessSinkPin : public CBaseInputPin {
 public:
  CHarnessSinkPin(CHarnessSink* pFilter, CCritSec* pLock,
                  std::shared_ptr<HarnessRecorder> pRecorder);

  HRESULT CheckMediaType(const CMediaType* pmt) override;
  HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
  STDMETHODIMP ReceiveCanBlock() override;
  // While connected and taking reconnections: a reconnection by the connected pin with a
  // type CheckMediaType accepts.
  STDMETHODIMP ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) override;
  STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override;
  // The sink's own allocator: a memory allocator that can attach a type to the next buffer.
  STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override;
  // The sink's own allocator, while it is the connection's, attaches mt to its next buffer.
  void AttachToNextBuffer(const AM_MEDIA_TYPE& mt);
  // The base check, then refusal, blocking and the record.
  STDMETHODIMP Receive(IMediaSample* pSample) override;
  STDMETHODIMP EndOfStream() override;
  STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;
  STDMETHODIMP BeginFlush() override;
  STDMETHODIMP EndFlush() override;
  // Lets go of the kept sample, then the base class's Inactive.
  HRESULT Inactive() override;

  IMemAllocator* Allocator() { return m_pAllocator; }

 private:
  // Keeps pSample (null: none) in place of the kept one, which is released.
  void Keep(IMediaSample* pSample);
  // Bytes from one line of the picture to the next, by pmt (or the connection type); 0 unknown.
  LONG LineBytes(const AM_MEDIA_TYPE* pmt);

  const std::shared_ptr<HarnessRecorder> m_pRecorder;
  // The allocator GetAllocator made (no reference: m_pAllocator holds it while it is the
  // connection's).
  CAttachingAllocator<CMemAllocator>* m_pOwnAllocator = nullptr;
};

class CHarnessSink : public CBaseFilter {
 public:
  explicit CHarnessSink(std::shared_ptr<HarnessRecorder> pRecorder);
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? &m_Pin : nullptr; }

  CCritSec m_csFilter;  // the filter lock
  CHarnessSinkPin m_Pin;
};
