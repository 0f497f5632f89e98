// The filter object: its interfaces, its pins, Stop and what it lets go of when it goes.
#include <climits>

#include "allocator/dynamic_allocator.h"
#include "tests/filter/filter_fixture.h"

namespace {

using FilterObjectTest = FilterFixture;

// Samples to hand to the filter, from an allocator of their own.
class SampleSource {
 public:
  // The pool holds three buffers of 64 bytes, the size of one 4x4 picture of 32 bits (4 * 4 * 4).
  // The test below counts on exactly three.
  SampleSource() {
    HRESULT hr = S_OK;
    alloc_ = new CDynamicAllocator(&hr);
    alloc_->AddRef();
    ALLOCATOR_PROPERTIES request{3, 64, 1, 0}, granted{};
    alloc_->SetProperties(&request, &granted);
    alloc_->Commit();
  }
  // Decommit ends the handing out of buffers before this object's own reference goes; another
  // holder of the allocator may keep it alive longer.
  ~SampleSource() {
    alloc_->Decommit();
    alloc_->Release();
  }
  // Gives the caller a sample with its reference, or null when the pool is empty: AM_GBF_NOWAIT
  // makes GetBuffer fail at once, where a wait would hang a single-threaded test.
  IMediaSample* Take() {
    IMediaSample* sample = nullptr;
    alloc_->GetBuffer(&sample, nullptr, nullptr, AM_GBF_NOWAIT);
    return sample;
  }
  IMemAllocator* Allocator() { return alloc_; }
  // Samples not held by anyone.
  LONG Free() {
    // Starts at -1 so that a call that writes nothing cannot pass for a count.
    LONG n = -1;
    alloc_->GetFreeCount(&n);
    return n;
  }

 private:
  CDynamicAllocator* alloc_;
};

TEST_F(FilterObjectTest, StartsWithTheDocumentedSettingsAndState) {
  // Each local starts at a value other than the expected one, so a getter that returns S_OK
  // without writing its result is caught.
  float fRate = 0.0f;
  ASSERT_EQ(filter_->GetOutputFramerate(&fRate), S_OK);
  EXPECT_EQ(fRate, 15.0f);
  int nMode = -1;
  ASSERT_EQ(filter_->GetCombineMode(&nMode, 0), S_OK);
  EXPECT_EQ(nMode, ZMCOMBINE_Progressive);
  EXPECT_EQ(Inspect().DefaultFieldOrder(), 1);
  EXPECT_EQ(Inspect().FillTime(), -1);
  EXPECT_EQ(Inspect().InputFps(), 0.0f);
  const StreamState& stream = Inspect().Stream();
  EXPECT_EQ(stream.m_rtLastOutput, -1);
  EXPECT_EQ(stream.m_rtNextOutput, 0);
  EXPECT_EQ(stream.m_pHeldSample, nullptr);
  EXPECT_EQ(stream.m_pPrevSample, nullptr);
  EXPECT_EQ(stream.m_bTypeChanged, 0);
  EXPECT_EQ(Output().m_pOutputQueue, nullptr);
  // As after NewSegment(0, MAX_TIME, 1.0).
  EXPECT_EQ(stream.m_rtSegmentStart, 0);
  EXPECT_EQ(stream.m_rtSegmentStop, MAX_TIME);
  FILTER_STATE state = State_Running;
  EXPECT_EQ(filter_->GetState(0, &state), S_OK);
  EXPECT_EQ(state, State_Stopped);
}

TEST_F(FilterObjectTest, RoutesEachInterfaceToItsBaseWithAReference) {
  struct Case {
    // A base class subobject has its own address, so the casts to the different bases give the
    // exact pointer that QueryInterface must return. Versions 1 to 5 of the settings share one
    // base and version 6 has its own. IPersist is expected through IBaseFilter, since
    // IPersistStream derives from it as well.
    const char* name;
    const GUID* iid;
    void* expected;
  } cases[] = {
      {"Settings1", &IID_IZMFramerateConverter, static_cast<IZMFramerateConverter5*>(filter_)},
      {"Settings2", &IID_IZMFramerateConverter2, static_cast<IZMFramerateConverter5*>(filter_)},
      {"Settings3", &IID_IZMFramerateConverter3, static_cast<IZMFramerateConverter5*>(filter_)},
      {"Settings4", &IID_IZMFramerateConverter4, static_cast<IZMFramerateConverter5*>(filter_)},
      {"Settings5", &IID_IZMFramerateConverter5, static_cast<IZMFramerateConverter5*>(filter_)},
      {"Settings6", &IID_IZMFramerateConverter6, static_cast<IZMFramerateConverter6*>(filter_)},
      {"Pages", &IID_ISpecifyPropertyPages, static_cast<ISpecifyPropertyPages*>(filter_)},
      {"PersistStream", &IID_IPersistStream, static_cast<IPersistStream*>(filter_)},
      {"FillFrame", &IID_IZMFillFrame, static_cast<IZMFillFrame*>(filter_)},
      {"BaseFilter", &IID_IBaseFilter, static_cast<IBaseFilter*>(filter_)},
      {"MediaFilter", &IID_IMediaFilter, static_cast<IBaseFilter*>(filter_)},
      {"Persist", &IID_IPersist, static_cast<IBaseFilter*>(filter_)},
      {"MovieSetup", &IID_IAMovieSetup, static_cast<IAMovieSetup*>(filter_)},
  };
  for (const Case& c : cases) {
    void* pv = nullptr;
    // AddRef serves here to read the count. With the fixture's single reference, this call returns
    // 2, the query raises the count to 3 and the next AddRef returns 4, which is before + 2. The
    // three releases then restore the count to 1.
    const ULONG before = filter_->AddRef();
    ASSERT_EQ(filter_->NonDelegatingQueryInterface(*c.iid, &pv), S_OK) << c.name;
    EXPECT_EQ(pv, c.expected) << c.name;
    EXPECT_EQ(filter_->AddRef(), before + 2) << c.name;
    // The cast from void* holds for every row because each COM interface begins with the methods
    // of IUnknown.
    static_cast<IUnknown*>(pv)->Release();
    filter_->Release();
    filter_->Release();
  }
}

TEST_F(FilterObjectTest, AnOldSettingsVersionAnswersTheNewestMethods) {
  IZMFramerateConverter* v1 = nullptr;
  ASSERT_EQ(filter_->QueryInterface(IID_IZMFramerateConverter, reinterpret_cast<void**>(&v1)),
            S_OK);
  // The downcast is valid because the pointer handed out for the first version is really the
  // version 5 base. Starting at -1 shows that the 0 was written by the call.
  BOOL accept = -1;
  EXPECT_EQ(static_cast<IZMFramerateConverter5*>(v1)->GetAcceptY210(&accept), S_OK);
  EXPECT_EQ(accept, 0);
  v1->Release();
}

// COM identity requires the same IUnknown pointer whichever interface is asked, so b is obtained
// by way of IBaseFilter and compared with a.
TEST_F(FilterObjectTest, IUnknownIsOneIdentityAndOtherInterfacesAreRefused) {
  IUnknown* a = nullptr;
  IUnknown* b = nullptr;
  ASSERT_EQ(filter_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a)), S_OK);
  IBaseFilter* base = nullptr;
  ASSERT_EQ(a->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&base)), S_OK);
  ASSERT_EQ(base->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b)), S_OK);
  EXPECT_EQ(a, b);
  a->Release();
  b->Release();
  base->Release();

  // Starts non-null, so the check after the refused query proves that the result was cleared.
  void* pv = &pv;
  EXPECT_EQ(filter_->NonDelegatingQueryInterface(IID_IPin, &pv), E_NOINTERFACE);
  EXPECT_EQ(pv, nullptr);
  EXPECT_EQ(filter_->NonDelegatingQueryInterface(IID_IBaseFilter, nullptr), E_POINTER);
}

// An outer unknown that counts the references given to it.
class CountingOuter : public IUnknown {
 public:
  STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  // Reaching zero deletes nothing, since the object lives on the test's stack.
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
  ULONG refs = 0;
};

TEST(FilterAggregationTest, InterfacesCountOnTheOuterUnknown) {
  CountingOuter outer;
  HRESULT hr = E_FAIL;
  CUnknown* inner = CFramerateConverter::CreateInstance(&outer, &hr);
  ASSERT_EQ(hr, S_OK);
  // This reference is on the inner object's own count and keeps it alive; the interface obtained
  // below counts on the outer object only. Hence the inner object is let go by
  // NonDelegatingRelease at the end, not by the release of fill.
  inner->NonDelegatingAddRef();
  IZMFillFrame* fill = nullptr;
  ASSERT_EQ(inner->NonDelegatingQueryInterface(IID_IZMFillFrame, reinterpret_cast<void**>(&fill)),
            S_OK);
  EXPECT_EQ(outer.refs, 1u);
  fill->Release();
  EXPECT_EQ(outer.refs, 0u);
  inner->NonDelegatingRelease();
}

TEST_F(FilterObjectTest, GetClassIdIsTheFilterClassThroughEitherPersistInterface) {
  IPersist* persist = nullptr;
  IPersistStream* stream = nullptr;
  ASSERT_EQ(filter_->QueryInterface(IID_IPersist, reinterpret_cast<void**>(&persist)), S_OK);
  ASSERT_EQ(filter_->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&stream)), S_OK);
  // Differing addresses show that the two GetClassID calls go through separate bases, so both
  // routes are really tested.
  EXPECT_NE(static_cast<void*>(persist), static_cast<void*>(stream));
  CLSID a{}, b{};
  EXPECT_EQ(persist->GetClassID(&a), S_OK);
  EXPECT_EQ(stream->GetClassID(&b), S_OK);
  EXPECT_EQ(a, CLSID_ZMFramerateConverter);
  EXPECT_EQ(b, CLSID_ZMFramerateConverter);
  EXPECT_EQ(persist->GetClassID(nullptr), E_POINTER);
  persist->Release();
  stream->Release();
}

TEST_F(FilterObjectTest, EnumeratesTwoPinsAndNothingElse) {
  struct Case {
    int index;
    CBasePin* expected;
  } cases[] = {{0, &Input()}, {1, &Output()}, {2, nullptr}, {-1, nullptr}, {INT_MIN, nullptr}};
  for (const Case& c : cases) EXPECT_EQ(filter_->GetPin(c.index), c.expected) << c.index;
  EXPECT_EQ(filter_->GetPinCount(), 2);
  TestMediaType mt = VideoType(MEDIASUBTYPE_YUY2, 64, 48, 16);
  ASSERT_EQ(ConnectInput(mt), S_OK);
  EXPECT_EQ(filter_->GetPinCount(), 2);

  IPin* found = nullptr;
  ASSERT_EQ(filter_->FindPin(L"Output", &found), S_OK);
  // The cast to IPin matters: the pin class has several bases, and FindPin returns the address of
  // the IPin one.
  EXPECT_EQ(found, static_cast<IPin*>(&Output()));
  found->Release();
}

TEST_F(FilterObjectTest, StopOnANeverConnectedFilterSucceedsEveryTime) {
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(filter_->Stop(), S_OK);
    FILTER_STATE state = State_Running;
    filter_->GetState(0, &state);
    EXPECT_EQ(state, State_Stopped);
  }
  // Pausing without connections must still leave a state that Stop can undo.
  ASSERT_EQ(filter_->Pause(), S_OK);
  EXPECT_EQ(filter_->Stop(), S_OK);
  FILTER_STATE state = State_Running;
  filter_->GetState(0, &state);
  EXPECT_EQ(state, State_Stopped);
}

TEST_F(FilterObjectTest, StopDeactivatesAConnectedOutputPinAndItsQueue) {
  TestMediaType mt = VideoType(MEDIASUBTYPE_YUY2, 64, 48, 16);
  ASSERT_EQ(ConnectInput(mt), S_OK);
  ASSERT_EQ(ConnectOutput(mt), S_OK);
  ASSERT_EQ(filter_->Pause(), S_OK);
  EXPECT_NE(Output().m_pOutputQueue, nullptr);
  EXPECT_EQ(filter_->Stop(), S_OK);
  EXPECT_EQ(Output().m_pOutputQueue, nullptr);
  // The queue is already gone here, so a repeated Stop has to cope with a null one.
  EXPECT_EQ(filter_->Stop(), S_OK);
}

// A filter released without a Stop or an end of stream gives back what it still holds: the
// last pass-through sample, or the previous sample of the conversion road with the type that
// arrived on it. The output is not connected, so no frame can be made and the samples stay.
TEST(FilterDestructionTest, ReleasesHeldAndPreviousSamplesAndThePendingType) {
  const struct {
    const char* name;
    // The input lasts 400000 units of 100 ns per frame, which is 25 frames per second. An output
    // rate of 25 therefore selects pass-through, and 50 selects conversion.
    float fOutputFps;
    bool bTypeAttached;
    bool bHeld;  // the pass-through road's sample; else the conversion road's previous one
  } cases[] = {
      {"pass-through", 25.0f, false, true},
      {"conversion with a type pending", 50.0f, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared ahead of the filter so that the pool can still be counted once the filter is gone.
    SampleSource source;
    HRESULT hr = E_FAIL;
    auto* filter =
        static_cast<CFramerateConverter*>(CFramerateConverter::CreateInstance(nullptr, &hr));
    ASSERT_EQ(hr, S_OK);
    filter->NonDelegatingAddRef();
    ASSERT_EQ(filter->SetOutputFramerate(c.fOutputFps), S_OK);
    TestMediaType mt = VideoType(MEDIASUBTYPE_RGB32, 4, 4, 32);
    mt.FrameTime(400000);
    FakeUpstreamPin upstream;
    IPin* pInput = nullptr;
    ASSERT_EQ(filter->FindPin(L"Input", &pInput), S_OK);
    ASSERT_EQ(pInput->ReceiveConnection(&upstream, mt.get()), S_OK);
    IMemInputPin* pMemInput = nullptr;
    ASSERT_EQ(pInput->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&pMemInput)), S_OK);
    ASSERT_EQ(pMemInput->NotifyAllocator(source.Allocator(), FALSE), S_OK);
    ASSERT_EQ(filter->Pause(), S_OK);
    for (REFERENCE_TIME tStart : {0, 400000}) {
      IMediaSample* pSample = source.Take();
      ASSERT_NE(pSample, nullptr);
      REFERENCE_TIME tStop = tStart + 400000;
      pSample->SetTime(&tStart, &tStop);
      // Only the second sample carries the type, so the change is still pending when the loop
      // ends.
      if (c.bTypeAttached && tStart > 0) pSample->SetMediaType(mt.get());
      pMemInput->Receive(pSample);
      // Drops the test's own reference; from here a sample stays out of the pool only if the
      // filter keeps it.
      pSample->Release();
    }
    FilterInspector inspect(filter);
    EXPECT_EQ(inspect.Stream().m_pHeldSample != nullptr, c.bHeld);
    EXPECT_EQ(inspect.Stream().m_pPrevSample != nullptr, !c.bHeld);
    EXPECT_EQ(inspect.Stream().m_bTypeChanged, c.bTypeAttached ? 1 : 0);
    // Of three buffers, the filter keeps just one after two samples: the second replaced the
    // first.
    ASSERT_EQ(source.Free(), 2);
    // References to a pin count on its filter, so both must go first or the release below would
    // not destroy the filter.
    pMemInput->Release();
    pInput->Release();
    filter->NonDelegatingRelease();
    // The third buffer is back without a Stop, so the destruction itself returned the sample.
    EXPECT_EQ(source.Free(), 3);
  }
}

}  // namespace
