// COutputQueue against a recording downstream pin: automatic mode, batches of one, order
// of end of stream and segments, result latching, flushing and destruction.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "baseclasses/streams.h"
#include "tests/support/fake_pins.h"

namespace {

// Drives a COutputQueue between a real CMemAllocator pool and a pin that logs what it receives,
// with the thread and batch size of each delivery. Samples pass from the pool into the queue,
// which owns them from then on; they come back to the pool once delivered or discarded, so the
// free count shows leaks. Tests first note the length of the log, act on the queue, wait for the
// expected number of entries and then compare them. The worker runs on its own thread, so waits
// are bounded by this constant, in milliseconds, and a stuck queue fails a test instead of hanging
// it.
constexpr int kWaitMs = 10000;

// A downstream input pin that records what reaches it and counts its references (the
// queue must give back every one it takes).
class CRecordingPin : public FakePinBase, public IMemInputPin {
 public:
  CRecordingPin() : FakePinBase(PINDIR_INPUT) {}

  // One entry per sample, not per delivery: a ReceiveMultiple of two samples adds two entries,
  // each with nBatch 2.
  struct Call {
    enum Kind { kSample, kEndOfStream, kNewSegment, kBeginFlush, kEndFlush } eKind;
    IMediaSample* pSample;  // identity only
    LONG nBatch;            // samples in the ReceiveMultiple call; 0 for Receive
    std::thread::id thread;
  };

  // IUnknown: counted but never deleted (the test owns it).
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    // The pin inherits IUnknown through both IPin and IMemInputPin, so one path has to be picked;
    // using IPin for both ids keeps the identity pointer the same on each query.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPin)) {
      *ppv = static_cast<IPin*>(this);
    } else if (IsEqualIID(riid, IID_IMemInputPin)) {
      *ppv = static_cast<IMemInputPin*>(this);
    } else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
  }
  // Reaching zero deletes nothing, because the pin is a fixture member or a local; the count is
  // only there to be compared with its starting value.
  STDMETHODIMP_(ULONG) Release() override {
    return static_cast<ULONG>(InterlockedDecrement(&m_cRef));
  }

  // IPin: the streaming calls.
  STDMETHODIMP EndOfStream() override { return Record(Call::kEndOfStream); }
  STDMETHODIMP BeginFlush() override {
    {
      // The block is lifted without a notify here. Record wakes the waiting delivery after it has
      // logged the flush, which is why the log shows the flush ahead of the sample it frees.
      std::lock_guard<std::mutex> lock(m_mutex);
      m_bBlock = false;
    }
    return Record(Call::kBeginFlush);
  }
  STDMETHODIMP EndFlush() override { return Record(Call::kEndFlush); }
  STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override {
    return Record(Call::kNewSegment);
  }

  // IMemInputPin
  STDMETHODIMP GetAllocator(IMemAllocator**) override { return VFW_E_NO_ALLOCATOR; }
  STDMETHODIMP NotifyAllocator(IMemAllocator*, BOOL) override { return S_OK; }
  STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
  STDMETHODIMP Receive(IMediaSample* pSample) override {
    LONG n = 0;
    return Take(&pSample, 1, &n, true);
  }
  STDMETHODIMP ReceiveMultiple(IMediaSample** pSamples, LONG nSamples, LONG* nProcessed) override {
    return Take(pSamples, nSamples, nProcessed, false);
  }
  // Common path of Receive and ReceiveMultiple. It announces the delivery, waits while the pin is
  // blocked, and only then logs the samples, so a held delivery is not in the log yet. The samples
  // count as processed whatever result is returned.
  HRESULT Take(IMediaSample** pSamples, LONG nSamples, LONG* nProcessed, bool bReceive) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_nInReceive++;
    m_changed.notify_all();
    m_changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [this] { return !m_bBlock; });
    m_nInReceive--;
    for (LONG i = 0; i < nSamples; i++)
      m_calls.push_back(
          Call{Call::kSample, pSamples[i], bReceive ? 0 : nSamples, std::this_thread::get_id()});
    *nProcessed = nSamples;
    // One scripted result is used up per delivery, not per sample, so a batch of two advances the
    // index by one.
    const HRESULT hr = m_nReceived < m_results.size() ? m_results[m_nReceived] : S_OK;
    m_nReceived++;
    m_changed.notify_all();
    return hr;
  }
  STDMETHODIMP ReceiveCanBlock() override { return m_hrCanBlock; }

  // Test side.
  std::vector<Call> Calls() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
  }
  // The count is a total over the pin's lifetime, so a test that builds several queues adds the
  // log length it noted beforehand.
  bool WaitForCalls(size_t nCount) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(kWaitMs),
                              [&] { return m_calls.size() >= nCount; });
  }
  void Block(bool bBlock) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bBlock = bBlock;
    m_changed.notify_all();
  }
  // Useful only after Block(true): an unblocked delivery raises and lowers the counter under one
  // hold of the mutex, so no waiter ever sees it above zero.
  bool WaitInReceive() {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(kWaitMs),
                              [this] { return m_nInReceive > 0; });
  }

  // The results of the next ReceiveMultiple calls; S_OK beyond.
  void SetResults(std::vector<HRESULT> results) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_results = std::move(results);
    m_nReceived = 0;
  }

  // Set before the queue is constructed, as automatic mode picks its way of delivery from it.
  HRESULT m_hrCanBlock = S_OK;
  // Starts at one for the test's own reference; TearDown expects exactly that once the queue is
  // gone.
  LONG m_cRef = 1;

 private:
  HRESULT Record(Call::Kind eKind) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(Call{eKind, nullptr, 0, std::this_thread::get_id()});
    m_changed.notify_all();
    return S_OK;
  }

  // Guards the log, the scripted results and the blocking state below, which the test thread and
  // the queue's worker both touch.
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Call> m_calls;
  std::vector<HRESULT> m_results;
  size_t m_nReceived = 0;
  bool m_bBlock = false;
  int m_nInReceive = 0;
};

class OutputQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HRESULT hr = S_OK;
    m_pAllocator = new CMemAllocator(nullptr, nullptr, &hr);
    m_pAllocator->AddRef();
    // Eight buffers of 16 bytes, alignment 1, no prefix. The eight is the number that the free
    // count checks compare with.
    ALLOCATOR_PROPERTIES request = {8, 16, 1, 0};
    ALLOCATOR_PROPERTIES actual;
    ASSERT_EQ(S_OK, m_pAllocator->SetProperties(&request, &actual));
    ASSERT_EQ(S_OK, m_pAllocator->Commit());
  }
  void TearDown() override {
    // The queue goes first: its destruction gives back the samples and the pin reference that the
    // checks below count.
    m_pQueue.reset();
    EXPECT_EQ(8, FreeCount());  // every sample came back
    m_pAllocator->Decommit();
    m_pAllocator->Release();
    EXPECT_EQ(1, m_pin.m_cRef);
  }
  // The new queue is built before reset drops an old one, so tests that loop empty m_pQueue at the
  // end of each round.
  void MakeQueue(BOOL bAuto = TRUE, BOOL bQueue = TRUE) {
    HRESULT hr = S_OK;
    m_pQueue.reset(new COutputQueue(static_cast<IPin*>(&m_pin), &hr, bAuto, bQueue));
    ASSERT_EQ(S_OK, hr);
  }
  // The caller gets one reference and hands it to the queue, so tests do not release samples
  // themselves. With AM_GBF_NOWAIT an exhausted pool fails the expectation instead of blocking the
  // test.
  IMediaSample* NewSample() {
    IMediaSample* pSample = nullptr;
    EXPECT_EQ(S_OK, m_pAllocator->GetBuffer(&pSample, nullptr, nullptr, AM_GBF_NOWAIT));
    return pSample;
  }
  LONG FreeCount() {
    LONG lFree = 0;
    IMemAllocatorCallbackTemp* pCallback = nullptr;
    // The free count is not part of IMemAllocator, so it is read through the callback interface,
    // whose reference is given back at once.
    m_pAllocator->QueryInterface(IID_IMemAllocatorCallbackTemp,
                                 reinterpret_cast<void**>(&pCallback));
    pCallback->GetFreeCount(&lFree);
    pCallback->Release();
    return lFree;
  }
  // The queue has nothing left to send (bounded wait).
  bool WaitQueueIdle() {
    for (int i = 0; i < kWaitMs; i++) {
      if (m_pQueue->IsIdle()) return true;
      Sleep(1);
    }
    return false;
  }

  CRecordingPin m_pin;
  CMemAllocator* m_pAllocator = nullptr;
  std::unique_ptr<COutputQueue> m_pQueue;
};

using Call = CRecordingPin::Call;

TEST_F(OutputQueueTest, AutomaticModeFollowsReceiveCanBlock) {
  struct Case {
    HRESULT hrCanBlock;
    bool bWorker;
  };
  // Only S_FALSE, a pin that cannot block, lets the queue deliver on the caller's thread; a failed
  // query is treated like a pin that may block.
  const Case cases[] = {{S_OK, true}, {S_FALSE, false}, {E_FAIL, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hrCanBlock);
    m_pin.m_hrCanBlock = c.hrCanBlock;
    MakeQueue();
    const size_t nBefore = m_pin.Calls().size();
    EXPECT_EQ(S_OK, m_pQueue->Receive(NewSample()));
    m_pQueue->EOS();
    ASSERT_TRUE(m_pin.WaitForCalls(nBefore + 2));
    const std::vector<Call> calls = m_pin.Calls();
    EXPECT_EQ(Call::kSample, calls[nBefore].eKind);
    EXPECT_EQ(c.bWorker, calls[nBefore].thread != std::this_thread::get_id());
    EXPECT_EQ(Call::kEndOfStream, calls[nBefore + 1].eKind);
    m_pQueue.reset();
  }
}

TEST_F(OutputQueueTest, SamplesGoOneByOneWithSegmentsAndEndOfStreamInOrder) {
  for (BOOL bQueue : {TRUE, FALSE}) {
    SCOPED_TRACE(bQueue);
    MakeQueue(FALSE, bQueue);
    const size_t nBefore = m_pin.Calls().size();
    IMediaSample* pSamples[3] = {NewSample(), NewSample(), NewSample()};
    m_pQueue->NewSegment(0, 1000, 1.0);
    EXPECT_EQ(S_OK, m_pQueue->Receive(pSamples[0]));
    EXPECT_EQ(S_OK, m_pQueue->Receive(pSamples[1]));
    m_pQueue->NewSegment(1000, 2000, 1.0);
    LONG nTaken = 0;
    EXPECT_EQ(S_OK, m_pQueue->ReceiveMultiple(&pSamples[2], 1, &nTaken));
    EXPECT_EQ(1, nTaken);
    m_pQueue->EOS();
    // Six entries: two segments, three samples and one end of stream.
    ASSERT_TRUE(m_pin.WaitForCalls(nBefore + 6));
    const std::vector<Call> all = m_pin.Calls();
    const std::vector<Call> calls(all.begin() + static_cast<long>(nBefore), all.end());
    const Call::Kind kinds[] = {Call::kNewSegment, Call::kSample, Call::kSample,
                                Call::kNewSegment, Call::kSample, Call::kEndOfStream};
    ASSERT_EQ(6u, calls.size());
    for (size_t i = 0; i < 6; i++) EXPECT_EQ(kinds[i], calls[i].eKind) << i;
    EXPECT_EQ(pSamples[0], calls[1].pSample);
    EXPECT_EQ(pSamples[1], calls[2].pSample);
    EXPECT_EQ(pSamples[2], calls[4].pSample);
    // One by one, through Receive.
    for (const Call& call : calls) {
      if (call.eKind == Call::kSample) {
        EXPECT_EQ(0, call.nBatch);
      }
    }
    m_pQueue.reset();
  }
}

// After a result other than S_OK, later samples are released unsent with that result until a
// flush ends. The end of the stream still passes after S_FALSE (a pin that takes no more
// samples, whose graph waits for the end), not after a failure.
TEST_F(OutputQueueTest, ADownstreamResultIsKeptUntilTheFlushEnds) {
  for (HRESULT hrKept : {S_FALSE, E_FAIL}) {
    for (BOOL bQueue : {TRUE, FALSE}) {
      SCOPED_TRACE(testing::Message() << "result " << hrKept << ", queued " << bQueue);
      // The first delivery succeeds and the second returns the result to be kept.
      m_pin.SetResults({S_OK, hrKept});
      MakeQueue(FALSE, bQueue);
      const size_t nBefore = m_pin.Calls().size();
      m_pQueue->Receive(NewSample());
      m_pQueue->Receive(NewSample());
      ASSERT_TRUE(m_pin.WaitForCalls(nBefore + 2));
      // The pin logs a sample before its result gets back to the queue, so seeing two entries is
      // not enough; the queue must be idle before the next Receive can be expected to return the
      // kept result.
      ASSERT_TRUE(WaitQueueIdle());
      EXPECT_EQ(hrKept, m_pQueue->Receive(NewSample()));
      m_pQueue->EOS();
      ASSERT_TRUE(WaitQueueIdle());
      // S_FALSE lets one end of stream through and E_FAIL none, so the log grows by three or two
      // entries before the flush.
      const size_t nEnd = hrKept == S_FALSE ? 1 : 0;
      ASSERT_EQ(nBefore + 2 + nEnd, m_pin.Calls().size());
      if (nEnd == 1) {
        EXPECT_EQ(Call::kEndOfStream, m_pin.Calls()[nBefore + 2].eKind);
      }
      // The refused third sample is back in the pool as well, although Receive did not return
      // S_OK.
      EXPECT_EQ(8, FreeCount());

      m_pQueue->BeginFlush();
      m_pQueue->EndFlush();
      m_pin.SetResults({});
      EXPECT_EQ(S_OK, m_pQueue->Receive(NewSample()));
      m_pQueue->EOS();
      const size_t nFlushed = nBefore + 2 + nEnd;
      // Four more entries: both flush calls, then the sample and the end of stream that show
      // delivery has resumed.
      ASSERT_TRUE(m_pin.WaitForCalls(nFlushed + 4));
      const std::vector<Call> calls = m_pin.Calls();
      EXPECT_EQ(Call::kBeginFlush, calls[nFlushed].eKind);
      EXPECT_EQ(Call::kEndFlush, calls[nFlushed + 1].eKind);
      EXPECT_EQ(Call::kSample, calls[nFlushed + 2].eKind);
      EXPECT_EQ(Call::kEndOfStream, calls[nFlushed + 3].eKind);
      m_pQueue.reset();
    }
  }
}

// BeginFlush reaches a downstream pin that blocks the worker, the queued samples are
// released unsent, and EndFlush follows the end of the blocked delivery.
TEST_F(OutputQueueTest, FlushDiscardsQueuedSamplesWhileTheWorkerIsBlocked) {
  MakeQueue(FALSE, TRUE);
  // Blocking before the first sample holds the worker inside the pin, so whatever follows has to
  // stay in the queue.
  m_pin.Block(true);
  IMediaSample* pFirst = NewSample();
  m_pQueue->Receive(pFirst);
  ASSERT_TRUE(m_pin.WaitInReceive());
  for (int i = 0; i < 3; i++) EXPECT_EQ(S_OK, m_pQueue->Receive(NewSample()));
  m_pQueue->EOS();
  m_pQueue->BeginFlush();
  // A sample offered during the flush is refused with S_FALSE but still consumed, as the free
  // count of eight below confirms.
  EXPECT_EQ(S_FALSE, m_pQueue->Receive(NewSample()));
  m_pQueue->EndFlush();
  EXPECT_EQ(8, FreeCount());
  const std::vector<Call> calls = m_pin.Calls();
  // Five samples and an end of stream went in, yet only the sample already being delivered reaches
  // the pin, between the two flush calls.
  ASSERT_EQ(3u, calls.size());
  EXPECT_EQ(Call::kBeginFlush, calls[0].eKind);
  EXPECT_EQ(Call::kSample, calls[1].eKind);
  EXPECT_EQ(pFirst, calls[1].pSample);
  EXPECT_EQ(Call::kEndFlush, calls[2].eKind);
}

TEST_F(OutputQueueTest, DestructionReleasesQueuedSamples) {
  MakeQueue(FALSE, TRUE);
  m_pin.Block(true);
  m_pQueue->Receive(NewSample());
  ASSERT_TRUE(m_pin.WaitInReceive());
  for (int i = 0; i < 4; i++) m_pQueue->Receive(NewSample());
  // The worker is still held in the pin when the queue is destroyed, so another thread has to let
  // it go while this one is inside the destructor.
  std::thread unblock([this] { m_pin.Block(false); });
  m_pQueue.reset();
  unblock.join();
  EXPECT_EQ(8, FreeCount());
}

TEST_F(OutputQueueTest, ExactBatchesWaitUntilFullOrAnEndOfStream) {
  for (BOOL bQueue : {TRUE, FALSE}) {
    SCOPED_TRACE(bQueue);
    HRESULT hr = S_OK;
    // Batch size 2 with exact batching: the first two samples leave together, and the third is
    // held until the end of stream pushes it out.
    m_pQueue.reset(new COutputQueue(static_cast<IPin*>(&m_pin), &hr, FALSE, bQueue, 2, TRUE));
    ASSERT_EQ(S_OK, hr);
    const size_t nBefore = m_pin.Calls().size();
    for (int i = 0; i < 3; i++) EXPECT_EQ(S_OK, m_pQueue->Receive(NewSample()));
    m_pQueue->EOS();
    // Four log entries come from three deliveries, since the batch of two is logged once per
    // sample.
    ASSERT_TRUE(m_pin.WaitForCalls(nBefore + 4));
    const std::vector<Call> calls = m_pin.Calls();
    EXPECT_EQ(2, calls[nBefore].nBatch);
    EXPECT_EQ(2, calls[nBefore + 1].nBatch);
    EXPECT_EQ(0, calls[nBefore + 2].nBatch);  // the last one alone, before the end of stream
    EXPECT_EQ(Call::kEndOfStream, calls[nBefore + 3].eKind);
    m_pQueue.reset();
  }
}

TEST_F(OutputQueueTest, PopEventIsSetWhenTheWorkerTakesAnItem) {
  MakeQueue(FALSE, TRUE);
  // Auto-reset and initially unset, so the wait below can succeed only if the queue signals it.
  HANDLE hPopped = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  m_pQueue->SetPopEvent(hPopped);
  m_pQueue->Receive(NewSample());
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hPopped, kWaitMs));
  // The queue is destroyed before the handle is closed, because its worker could otherwise still
  // signal the event.
  m_pQueue.reset();
  CloseHandle(hPopped);
}

TEST_F(OutputQueueTest, APinWithoutMemInputPinIsRefused) {
  // Hides only the sample interface; other queries go to the base class and are counted as usual.
  struct CPlainUnknownPin : CRecordingPin {
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
      if (IsEqualIID(riid, IID_IMemInputPin)) {
        *ppv = nullptr;
        return E_NOINTERFACE;
      }
      return CRecordingPin::QueryInterface(riid, ppv);
    }
  } pin;
  HRESULT hr = S_OK;
  { COutputQueue queue(static_cast<IPin*>(&pin), &hr); }
  EXPECT_EQ(E_NOINTERFACE, hr);
  // A constructor that fails must still leave the pin's reference count balanced.
  EXPECT_EQ(1, pin.m_cRef);
}

}  // namespace
