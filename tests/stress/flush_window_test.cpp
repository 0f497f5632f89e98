// A sample that has passed the input pin's checks when a flush begins and ends: it is from
// before the flush, so it is neither shown nor kept to be paired with the frames after it.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tests/stress/direct_graph.h"

namespace {

// Delegates to a sample of the input allocator; the first GetActualDataLength (the pin's
// checks ask for it, after the flushing check) waits until the test opens the gate.
class GatedSample : public IMediaSample {
 public:
  explicit GatedSample(IMediaSample* pInner) : m_pInner(pInner) {}

  // The sample is inside the checks.
  void WaitInChecks() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait(lock, [this] { return m_bInChecks; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bOpen = true;
    m_cv.notify_all();
  }

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IMediaSample) {
      *ppv = static_cast<IMediaSample*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;  // no IMediaSample2: the checks use the getters
  }
  STDMETHODIMP_(ULONG) AddRef() override { return m_pInner->AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return m_pInner->Release(); }
  STDMETHODIMP GetPointer(BYTE** pp) override { return m_pInner->GetPointer(pp); }
  STDMETHODIMP_(LONG) GetSize() override { return m_pInner->GetSize(); }
  STDMETHODIMP GetTime(REFERENCE_TIME* a, REFERENCE_TIME* b) override {
    return m_pInner->GetTime(a, b);
  }
  STDMETHODIMP SetTime(REFERENCE_TIME* a, REFERENCE_TIME* b) override {
    return m_pInner->SetTime(a, b);
  }
  STDMETHODIMP IsSyncPoint() override { return m_pInner->IsSyncPoint(); }
  STDMETHODIMP SetSyncPoint(BOOL b) override { return m_pInner->SetSyncPoint(b); }
  STDMETHODIMP IsPreroll() override { return m_pInner->IsPreroll(); }
  STDMETHODIMP SetPreroll(BOOL b) override { return m_pInner->SetPreroll(b); }
  STDMETHODIMP_(LONG) GetActualDataLength() override {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_bInChecks = true;
    m_cv.notify_all();
    m_cv.wait(lock, [this] { return m_bOpen; });
    return m_pInner->GetActualDataLength();
  }
  STDMETHODIMP SetActualDataLength(LONG n) override { return m_pInner->SetActualDataLength(n); }
  STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** pp) override { return m_pInner->GetMediaType(pp); }
  STDMETHODIMP SetMediaType(AM_MEDIA_TYPE* p) override { return m_pInner->SetMediaType(p); }
  STDMETHODIMP IsDiscontinuity() override { return m_pInner->IsDiscontinuity(); }
  STDMETHODIMP SetDiscontinuity(BOOL b) override { return m_pInner->SetDiscontinuity(b); }
  STDMETHODIMP GetMediaTime(LONGLONG* a, LONGLONG* b) override {
    return m_pInner->GetMediaTime(a, b);
  }
  STDMETHODIMP SetMediaTime(LONGLONG* a, LONGLONG* b) override {
    return m_pInner->SetMediaTime(a, b);
  }

 private:
  IMediaSample* m_pInner;
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_bInChecks = false;
  bool m_bOpen = false;
};

using FlushWindowTest = DirectGraphTest;

TEST_F(FlushWindowTest, ASampleCheckedBeforeAFlushIsNotKeptAfterIt) {
  ASSERT_EQ(filter_->SetOutputFramerate(50.0f), S_OK);
  ASSERT_EQ(filter_->Pause(), S_OK);
  ASSERT_EQ(input_->Commit(), S_OK);
  ASSERT_EQ(InputPin()->NewSegment(0, MAX_TIME, 1.0), S_OK);
  ASSERT_EQ(ReceiveFrame(0), S_OK);
  ASSERT_NE(Inspect().Stream().m_pPrevSample, nullptr);

  IMediaSample* pInner = nullptr;
  ASSERT_EQ(input_->GetBuffer(&pInner, nullptr, nullptr, AM_GBF_NOWAIT), S_OK);
  REFERENCE_TIME tStart = kFrame25, tStop = 2 * kFrame25;
  pInner->SetTime(&tStart, &tStop);
  GatedSample gated(pInner);
  HRESULT hrReceive = E_FAIL;
  std::thread streaming([&] { hrReceive = InputMemPin()->Receive(&gated); });
  gated.WaitInChecks();
  // Flushing takes the filter lock only: it gets through while the sample is being checked.
  EXPECT_EQ(InputPin()->BeginFlush(), S_OK);
  EXPECT_EQ(InputPin()->EndFlush(), S_OK);
  gated.Open();
  streaming.join();

  EXPECT_EQ(hrReceive, S_FALSE);
  EXPECT_EQ(Inspect().Stream().m_pPrevSample, nullptr) << "a frame from before the flush is kept";
  pInner->Release();
  // After the flush the stream goes on with the frames that follow it.
  ASSERT_EQ(ReceiveFrame(2), S_OK);
  EXPECT_NE(Inspect().Stream().m_pPrevSample, nullptr);
}

}  // namespace
