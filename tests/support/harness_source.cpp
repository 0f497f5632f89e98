/*
 * Lets a test play the upstream filter: the pin proposes and accepts m_mtOffered alone, sizes the
 * allocator's buffers during connection, and can switch type while connected. The public fields
 * must be set before connecting, since negotiation reads them. Quality messages come back through
 * Notify and collect under a mutex of their own, apart from the filter lock.
 */
#include "tests/support/harness_source.h"

#include "formats/bitmap_header.h"

CHarnessSourcePin::CHarnessSourcePin(CHarnessSource* pFilter, CCritSec* pLock, HRESULT* phr)
    : CBaseOutputPin(nullptr, pFilter, pLock, phr, L"Out") {}

HRESULT CHarnessSourcePin::CheckMediaType(const CMediaType* pmt) {
  return *pmt == m_mtOffered ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CHarnessSourcePin::GetMediaType(int iPosition, CMediaType* pmt) {
  if (iPosition < 0) return E_INVALIDARG;
  if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
  return pmt->Set(m_mtOffered);
}

HRESULT CHarnessSourcePin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProps) {
  LONG cbBuffer = m_cbBuffer;
  if (cbBuffer <= 0) {
    const BITMAPINFOHEADER* pHeader = GetBitmapHeader(&m_mt);
    // A type without a bitmap header falls back to lSampleSize; should that be 0 too, the next
    // step asks for 1 byte.
    cbBuffer =
        pHeader ? static_cast<LONG>(GetBitmapSize(pHeader)) : static_cast<LONG>(m_mt.lSampleSize);
  }
  if (cbBuffer <= 0) cbBuffer = 1;
  if (pProps->cBuffers < m_cBuffers) pProps->cBuffers = m_cBuffers;
  if (pProps->cbAlign <= 0) pProps->cbAlign = 1;
  pProps->cbBuffer = cbBuffer;
  ALLOCATOR_PROPERTIES actual;
  const HRESULT hr = pAlloc->SetProperties(pProps, &actual);
  if (FAILED(hr)) return hr;
  return actual.cbBuffer < cbBuffer ? E_FAIL : S_OK;
}

HRESULT CHarnessSourcePin::Reconnect(const CMediaType& mt) {
  if (m_Connected == nullptr) return VFW_E_NOT_CONNECTED;
  const HRESULT hr = m_Connected->ReceiveConnection(this, &mt);
  // S_FALSE stops here too: both types stay as they were unless the peer answers exactly S_OK.
  if (hr != S_OK) return hr;
  m_mtOffered = mt;
  return SetMediaType(&mt);
}

STDMETHODIMP CHarnessSourcePin::Notify(IBaseFilter* pSender, Quality q) {
  std::lock_guard<std::mutex> lock(m_QualityMutex);
  // The sender is stored without a reference, for comparison.
  m_Quality.emplace_back(pSender, q);
  return S_OK;
}

std::vector<std::pair<IBaseFilter*, Quality>> CHarnessSourcePin::QualityMessages() {
  std::lock_guard<std::mutex> lock(m_QualityMutex);
  return m_Quality;
}

CHarnessSource::CHarnessSource()
    : CBaseFilter(nullptr, nullptr, &m_csFilter, GUID_NULL), m_Pin(this, &m_csFilter, nullptr) {}
