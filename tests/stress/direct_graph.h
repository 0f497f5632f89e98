// The filter between fake pins, without the harness: an upstream pin whose samples come
// from the filter's own allocator (ReceiveFrame calls Receive on the caller's thread), and a
// downstream pin that accepts every type and offers a heap allocator with injected faults
// (which can attach a type to its next buffer, as a renderer's does);
// delivery is direct. Every case ends with the base classes' object count back.
#pragma once

#include <memory>

#include "tests/support/attaching_allocator.h"
#include "tests/support/fake_pins.h"
#include "tests/support/heap_allocator.h"
#include "tests/stress/stress_graph.h"

class DirectGraphTest : public FilterFixture {
 protected:
  void SetUp() override {
    nObjectsAtStart_ = CBaseObject::ObjectsActive();
    FilterFixture::SetUp();
    HRESULT hr = S_OK;
    allocator_ = new CAttachingAllocator<CHeapAllocator>(&hr);
    ASSERT_EQ(hr, S_OK);
    allocator_->AddRef();
    sink_ = std::make_unique<FakeDownstreamPin>(allocator_);
    type_ = std::make_unique<TestMediaType>(SmallPictureType(kFrame25));
    ASSERT_EQ(ConnectInput(*type_), S_OK);
    ASSERT_EQ(OutputPin()->Connect(sink_.get(), type_->get()), S_OK);
    IMemAllocator* pInput = nullptr;
    ASSERT_EQ(InputMemPin()->GetAllocator(&pInput), S_OK);
    input_ = pInput;
    ALLOCATOR_PROPERTIES request{3, static_cast<LONG>(GetBitmapSize(GetBitmapHeader(type_->get()))),
                                 1, 0};
    ALLOCATOR_PROPERTIES granted{};
    ASSERT_EQ(input_->SetProperties(&request, &granted), S_OK);
    ASSERT_EQ(InputMemPin()->NotifyAllocator(input_, FALSE), S_OK);
    ASSERT_EQ(input_->Commit(), S_OK);
  }
  void TearDown() override {
    if (filter_ != nullptr) {
      EXPECT_EQ(filter_->Stop(), S_OK);
      InputPin()->NewSegment(0, MAX_TIME, 1.0);  // lets go of the previous sample
      InputPin()->Disconnect();
      OutputPin()->Disconnect();
    }
    if (input_ != nullptr) {
      input_->Decommit();
      input_->Release();
    }
    FilterFixture::TearDown();
    filter_ = nullptr;
    sink_.reset();
    if (allocator_ != nullptr) allocator_->Release();
    EXPECT_EQ(CBaseObject::ObjectsActive(), nObjectsAtStart_) << "objects outlived the filter";
  }

  // Frame n of a 25 frames-per-second stream from the input allocator into Receive.
  HRESULT ReceiveFrame(int64_t n) {
    IMediaSample* pSample = nullptr;
    HRESULT hr = input_->GetBuffer(&pSample, nullptr, nullptr, AM_GBF_NOWAIT);
    if (FAILED(hr)) return hr;
    REFERENCE_TIME rtStart = n * kFrame25, rtStop = rtStart + kFrame25;
    pSample->SetTime(&rtStart, &rtStop);
    hr = InputMemPin()->Receive(pSample);
    pSample->Release();
    return hr;
  }

  LONG nObjectsAtStart_ = 0;
  CAttachingAllocator<CHeapAllocator>* allocator_ = nullptr;
  IMemAllocator* input_ = nullptr;
  std::unique_ptr<FakeDownstreamPin> sink_;
  std::unique_ptr<TestMediaType> type_;
};
