// Small stand-ins for the filters around the one under test: an upstream output pin, a
// downstream input pin that records what it is asked and counts what it receives, and an
// allocator that grants what a test tells it to. They live on the stack: reference counts
// are not kept.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "baseclasses/streams.h"

// An IPin with every call answered plainly; direction given at construction.
class FakePinBase : public IPin {
 public:
  explicit FakePinBase(PIN_DIRECTION dir) : dir_(dir) {}
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IPin) {
      *ppv = static_cast<IPin*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
  STDMETHODIMP ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
  STDMETHODIMP Disconnect() override { return S_OK; }
  STDMETHODIMP ConnectedTo(IPin** ppPin) override {
    *ppPin = nullptr;
    return VFW_E_NOT_CONNECTED;
  }
  STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE*) override { return VFW_E_NOT_CONNECTED; }
  STDMETHODIMP QueryPinInfo(PIN_INFO* pInfo) override {
    *pInfo = PIN_INFO{};
    pInfo->dir = dir_;
    return S_OK;
  }
  STDMETHODIMP QueryDirection(PIN_DIRECTION* pDir) override {
    *pDir = dir_;
    return S_OK;
  }
  STDMETHODIMP QueryId(LPWSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE*) override { return S_OK; }
  STDMETHODIMP EnumMediaTypes(IEnumMediaTypes**) override { return E_NOTIMPL; }
  STDMETHODIMP QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
  STDMETHODIMP EndOfStream() override { return S_OK; }
  STDMETHODIMP BeginFlush() override { return S_OK; }
  STDMETHODIMP EndFlush() override { return S_OK; }
  STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

 private:
  PIN_DIRECTION dir_;
};

class FakeUpstreamPin : public FakePinBase {
 public:
  FakeUpstreamPin() : FakePinBase(PINDIR_OUTPUT) {}
};

// A downstream input pin: answers QueryAccept and ReceiveConnection as told, records
// the types it is given, counts the samples it receives (on the caller's thread: it does
// not block) and offers pAllocator, when given, as its own allocator.
class FakeDownstreamPin : public FakePinBase, public IMemInputPin {
 public:
  explicit FakeDownstreamPin(IMemAllocator* pAllocator = nullptr)
      : FakePinBase(PINDIR_INPUT), allocator_(pAllocator) {}
  ~FakeDownstreamPin() {
    for (AM_MEDIA_TYPE* mt : received) DeleteMediaType(mt);
    for (AM_MEDIA_TYPE* mt : queried) DeleteMediaType(mt);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (ppv != nullptr && riid == IID_IMemInputPin) {
      *ppv = static_cast<IMemInputPin*>(this);
      return S_OK;
    }
    return FakePinBase::QueryInterface(riid, ppv);
  }
  STDMETHODIMP ReceiveConnection(IPin*, const AM_MEDIA_TYPE* pmt) override {
    received.push_back(CreateMediaType(pmt));
    if (onReceiveConnection) onReceiveConnection();
    return receiveResult;
  }
  STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* pmt) override {
    queried.push_back(CreateMediaType(pmt));
    return queryAcceptResult;
  }

  // IMemInputPin
  STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override {
    if (allocator_ == nullptr) return VFW_E_NO_ALLOCATOR;
    allocator_->AddRef();
    *ppAllocator = allocator_;
    return S_OK;
  }
  STDMETHODIMP NotifyAllocator(IMemAllocator*, BOOL) override { return S_OK; }
  STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
  STDMETHODIMP Receive(IMediaSample* pSample) override {
    ++samplesReceived;
    if (pSample != nullptr) {
      std::lock_guard<std::mutex> lock(m_mutex);
      actualLengths.push_back(pSample->GetActualDataLength());
    }
    return S_OK;
  }
  STDMETHODIMP ReceiveMultiple(IMediaSample**, LONG nSamples, LONG* nProcessed) override {
    samplesReceived += nSamples;
    *nProcessed = nSamples;
    return S_OK;
  }
  STDMETHODIMP ReceiveCanBlock() override { return S_FALSE; }

  HRESULT receiveResult = S_OK;
  HRESULT queryAcceptResult = S_OK;
  std::vector<AM_MEDIA_TYPE*> received;       // types given to ReceiveConnection
  std::vector<AM_MEDIA_TYPE*> queried;        // types given to QueryAccept
  std::function<void()> onReceiveConnection;  // runs inside ReceiveConnection
  std::atomic<LONG> samplesReceived{0};       // by Receive and ReceiveMultiple
  // The actual data length of each sample given to Receive, in order.
  std::vector<LONG> ActualLengths() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return actualLengths;
  }

 private:
  IMemAllocator* const allocator_;
  std::mutex m_mutex;
  std::vector<LONG> actualLengths;
};

// An allocator that records the request and grants it with the buffer size changed by
// sizeDelta, or refuses it with refuseWith.
class FakeAllocator : public IMemAllocator {
 public:
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IMemAllocator) {
      *ppv = static_cast<IMemAllocator*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                             ALLOCATOR_PROPERTIES* pActual) override {
    requested = *pRequest;
    calls++;
    if (FAILED(refuseWith)) return refuseWith;
    *pActual = *pRequest;
    pActual->cbBuffer += sizeDelta;
    pActual->cBuffers += countDelta;
    return S_OK;
  }
  STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* pProps) override {
    *pProps = requested;
    return S_OK;
  }
  STDMETHODIMP Commit() override { return S_OK; }
  STDMETHODIMP Decommit() override { return S_OK; }
  STDMETHODIMP GetBuffer(IMediaSample**, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) override {
    return VFW_E_NOT_COMMITTED;
  }
  STDMETHODIMP ReleaseBuffer(IMediaSample*) override { return S_OK; }

  HRESULT refuseWith = S_OK;
  LONG sizeDelta = 0;
  LONG countDelta = 0;
  ALLOCATOR_PROPERTIES requested{};
  int calls = 0;
};
