// An allocator that attaches a media type to the next buffer it gives, as a video renderer's
// allocator does to switch the stride or surface of the frames it is given (after asking the
// upstream pin's QueryAccept). Allocator is any allocator class of the base classes.
#pragma once

#include "baseclasses/streams.h"

template <class Allocator>
class CAttachingAllocator : public Allocator {
 public:
  using Allocator::Allocator;

  // The next buffer comes with mt attached (may be called while streaming).
  void AttachToNextBuffer(const AM_MEDIA_TYPE& mt) {
    CAutoLock lock(&m_csAttach);
    m_mtNext.Set(mt);
    m_bAttachNext = true;
  }

  STDMETHODIMP GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStart, REFERENCE_TIME* pEnd,
                         DWORD dwFlags) override {
    const HRESULT hr = Allocator::GetBuffer(ppBuffer, pStart, pEnd, dwFlags);
    if (FAILED(hr)) return hr;
    CAutoLock lock(&m_csAttach);
    if (m_bAttachNext) {
      (*ppBuffer)->SetMediaType(&m_mtNext);
      m_bAttachNext = false;
    }
    return hr;
  }

 private:
  CCritSec m_csAttach;
  bool m_bAttachNext = false;
  CMediaType m_mtNext;
};
