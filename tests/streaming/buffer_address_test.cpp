// Output buffers whose address cannot be had: the frame is not made, the routine ends, and no
// slot is tried again within the call.
#include "tests/streaming/streaming_fixture.h"

namespace {

// A sample whose GetPointer fails; every other call is answered plainly.
class AddresslessSample : public IMediaSample {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IMediaSample) {
      *ppv = static_cast<IMediaSample*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++references); }
  STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--references); }
  STDMETHODIMP GetPointer(BYTE** ppBuffer) override {
    ++addressQueries;
    *ppBuffer = nullptr;
    return E_FAIL;
  }
  STDMETHODIMP_(LONG) GetSize() override { return 128; }
  STDMETHODIMP GetTime(REFERENCE_TIME*, REFERENCE_TIME*) override {
    return VFW_E_SAMPLE_TIME_NOT_SET;
  }
  STDMETHODIMP SetTime(REFERENCE_TIME*, REFERENCE_TIME*) override { return S_OK; }
  STDMETHODIMP IsSyncPoint() override { return S_OK; }
  STDMETHODIMP SetSyncPoint(BOOL) override { return S_OK; }
  STDMETHODIMP IsPreroll() override { return S_FALSE; }
  STDMETHODIMP SetPreroll(BOOL) override { return S_OK; }
  STDMETHODIMP_(LONG) GetActualDataLength() override { return 128; }
  STDMETHODIMP SetActualDataLength(LONG) override { return S_OK; }
  STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** ppType) override {
    *ppType = nullptr;
    return S_FALSE;
  }
  STDMETHODIMP SetMediaType(AM_MEDIA_TYPE*) override { return S_OK; }
  STDMETHODIMP IsDiscontinuity() override { return S_FALSE; }
  STDMETHODIMP SetDiscontinuity(BOOL) override { return S_OK; }
  STDMETHODIMP GetMediaTime(LONGLONG*, LONGLONG*) override { return VFW_E_MEDIA_TIME_NOT_SET; }
  STDMETHODIMP SetMediaTime(LONGLONG*, LONGLONG*) override { return S_OK; }

  int references = 0;
  int addressQueries = 0;
};

// Hands out the addressless sample for every buffer asked of it.
class AddresslessAllocator : public FakeAllocator {
 public:
  STDMETHODIMP GetBuffer(IMediaSample** ppSample, REFERENCE_TIME*, REFERENCE_TIME*,
                         DWORD) override {
    ++buffers;
    sample.AddRef();
    *ppSample = &sample;
    return S_OK;
  }
  AddresslessSample sample;
  int buffers = 0;
};

// A downstream pin that offers the addressless allocator.
class AddresslessDownstreamPin : public FakeDownstreamPin {
 public:
  STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override {
    *ppAllocator = &allocator;
    return S_OK;
  }
  AddresslessAllocator allocator;
};

using BufferAddressTest = FilterFixture;

TEST_F(BufferAddressTest, FrameWithoutAnAddressEndsTheCall) {
  ASSERT_EQ(filter_->SetOutputFramerate(50.0f), S_OK);
  TestMediaType type = Rgb32Type(kFrame25);
  ASSERT_EQ(ConnectInput(type), S_OK);
  AddresslessDownstreamPin downstream;
  ASSERT_EQ(OutputPin()->Connect(&downstream, type.get()), S_OK);
  ASSERT_EQ(filter_->Pause(), S_OK);

  // Frame 0 is kept; the calls of frames 1 and 2 each ask for one buffer, get no address and
  // end: the grid does not move and each sample is kept for the next pair.
  TestSamples samples(3);
  for (size_t n = 0; n < 3; ++n) {
    REFERENCE_TIME tStart = static_cast<REFERENCE_TIME>(n) * kFrame25;
    REFERENCE_TIME tStop = tStart + kFrame25;
    samples.Get(n)->SetTime(&tStart, &tStop);
    EXPECT_EQ(InputMemPin()->Receive(samples.Get(n)), S_OK);
  }
  EXPECT_EQ(downstream.allocator.buffers, 2);
  EXPECT_EQ(downstream.allocator.sample.addressQueries, 2);
  EXPECT_EQ(Inspect().Stream().m_rtNextOutput, 0);
  EXPECT_EQ(downstream.allocator.sample.references, 0) << "a buffer without an address was kept";

  EXPECT_EQ(filter_->Stop(), S_OK);
  EXPECT_EQ(InputPin()->EndOfStream(), S_OK);  // lets go of the previous sample
  OutputPin()->Disconnect();
  InputPin()->Disconnect();
}

}  // namespace
