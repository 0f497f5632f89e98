// An IStream over a byte vector for tests: reads and writes move one position, a chosen
// read or write call fails, and every call is counted. Lives on the stack of a test.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/win32.h"

class CScriptedStream : public IStream {
 public:
  explicit CScriptedStream(std::vector<BYTE> data = {}) : m_Data(std::move(data)) {}

  // Index of the Read or Write call (from 0) that fails, and with what.
  int m_nFailingRead = -1;
  int m_nFailingWrite = -1;
  HRESULT m_hrFailure = STG_E_READFAULT;

  // Called at the start of every Write with the call's index (from 0), when set: what another
  // thread might do while the stream is written.
  std::function<void(int)> m_OnWrite;

  std::vector<BYTE> m_Data;
  size_t m_nPos = 0;
  int m_nReads = 0;
  int m_nWrites = 0;

  // IUnknown: not reference counted, the test owns the object.
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream) {
      *ppv = static_cast<IStream*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }

  // ISequentialStream: a read at the end gives fewer bytes with S_OK, as memory streams do.
  STDMETHODIMP Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    if (m_nReads++ == m_nFailingRead) return m_hrFailure;
    const size_t n = std::min<size_t>(cb, m_Data.size() - std::min(m_nPos, m_Data.size()));
    if (n) std::memcpy(pv, m_Data.data() + m_nPos, n);
    m_nPos += n;
    if (pcbRead) *pcbRead = static_cast<ULONG>(n);
    return S_OK;
  }
  STDMETHODIMP Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    if (m_OnWrite) m_OnWrite(m_nWrites);
    if (m_nWrites++ == m_nFailingWrite) return m_hrFailure;
    if (m_Data.size() < m_nPos + cb) m_Data.resize(m_nPos + cb);
    std::memcpy(m_Data.data() + m_nPos, pv, cb);
    m_nPos += cb;
    if (pcbWritten) *pcbWritten = cb;
    return S_OK;
  }

  // IStream: nothing else is used by the code under test.
  STDMETHODIMP Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  STDMETHODIMP SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  STDMETHODIMP CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP Commit(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP Revert() override { return E_NOTIMPL; }
  STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP Clone(IStream**) override { return E_NOTIMPL; }
};

// Bytes of a stream: ASCII text as UTF-16LE code units, and little-endian 32-bit values.
inline void AppendUtf16Le(std::vector<BYTE>& bytes, const char* text, size_t nUnits) {
  for (size_t i = 0; i < nUnits; ++i) {
    bytes.push_back(static_cast<BYTE>(text[i]));
    bytes.push_back(0);
  }
}
inline void AppendUtf16Le(std::vector<BYTE>& bytes, const char* text) {
  AppendUtf16Le(bytes, text, std::strlen(text));
}
inline void AppendLittleEndian32(std::vector<BYTE>& bytes, uint32_t nValue) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(nValue >> (8 * i)));
}
inline void AppendFloat(std::vector<BYTE>& bytes, float fValue) {
  uint32_t nBits;
  std::memcpy(&nBits, &fValue, sizeof nBits);
  AppendLittleEndian32(bytes, nBits);
}
