// The harness's source filter: one output pin that offers one media type and sizes the
// buffers of the allocator it agrees with the filter under test.
#pragma once

#include <mutex>
#include <utility>
#include <vector>

#include "baseclasses/streams.h"

class CHarnessSource;

class CHarnessSourcePin : public CBaseOutputPin {
 public:
  CHarnessSourcePin(CHarnessSource* pFilter, CCritSec* pLock, HRESULT* phr);

  // Only the offered type.
  HRESULT CheckMediaType(const CMediaType* pmt) override;
  HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
  // m_cBuffers buffers (or more when asked) of the picture size; E_FAIL when granted less.
  HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProps) override;
  // Quality messages from the filter under test are recorded (QualityMessages).
  STDMETHODIMP Notify(IBaseFilter* pSender, Quality q) override;
  // What Notify received, and from which filter, in arrival order.
  std::vector<std::pair<IBaseFilter*, Quality>> QualityMessages();

  IMemAllocator* Allocator() { return m_pAllocator; }
  // ReceiveConnection of the connected pin with mt; mt becomes the offered and connection
  // type when it succeeds.
  HRESULT Reconnect(const CMediaType& mt);

  CMediaType m_mtOffered;
  LONG m_cBuffers = 1;
  LONG m_cbBuffer = 0;  // 0: the picture size of the type, else its lSampleSize

 private:
  std::mutex m_QualityMutex;
  std::vector<std::pair<IBaseFilter*, Quality>> m_Quality;
};

class CHarnessSource : public CBaseFilter {
 public:
  CHarnessSource();
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? &m_Pin : nullptr; }

  CCritSec m_csFilter;  // the filter lock
  CHarnessSourcePin m_Pin;
};
