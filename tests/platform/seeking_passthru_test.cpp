// CLSID_SeekingPassThru forwards seeking to the pin upstream of the pin it is
// given. Runs on both targets: on Windows against the system's object.
#include "platform/win32.h"

#include <gtest/gtest.h>

namespace {

// A pin that stands for both ends: our output pin (ConnectedTo gives the
// peer) and the upstream pin (answers IMediaSeeking when seekable).
class FakePin final : public IPin, public IMediaSeeking {
 public:
  // The pin that ConnectedTo hands out, or null for an unconnected pin. It is a plain pointer that
  // holds no reference, as the fixture owns both pins.
  FakePin* peer = nullptr;
  // While false, QueryInterface denies IMediaSeeking, as a pin without seeking would.
  bool seekable = false;
  // The last rate that reached SetRate, kept so that a test can see that the call arrived.
  double rateSet = 0;

  // IUnknown is reachable through both bases, so a bare cast would be ambiguous. It is answered
  // through IPin each time, because COM requires one identity pointer per object. The casts also
  // matter for the layout: each interface has its own vtable pointer within the object. A
  // reference is added only when an interface is given out.
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPin)) {
      *ppv = static_cast<IPin*>(this);
    } else if (seekable && IsEqualIID(riid, IID_IMediaSeeking)) {
      *ppv = static_cast<IMediaSeeking*>(this);
    } else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
  // Counts but never deletes, since the pins are members of the fixture. This lets a test read the
  // count afterwards.
  STDMETHODIMP_(ULONG) Release() override { return --references; }

  // Follows the COM rule for returned pointers: the caller receives a reference of its own and
  // must release it. Without a peer the output is null and no reference is taken.
  STDMETHODIMP ConnectedTo(IPin** pPin) override {
    *pPin = peer;
    if (!peer) return VFW_E_NOT_CONNECTED;
    peer->AddRef();
    return S_OK;
  }
  // The stubs exist because each pure virtual method of the two interfaces needs an override
  // before the class can be instantiated.
  STDMETHODIMP Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
  STDMETHODIMP ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
  STDMETHODIMP Disconnect() override { return E_NOTIMPL; }
  STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryPinInfo(PIN_INFO*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryDirection(PIN_DIRECTION* dir) override {
    *dir = PINDIR_OUTPUT;
    return S_OK;
  }
  STDMETHODIMP QueryId(LPWSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
  STDMETHODIMP EnumMediaTypes(IEnumMediaTypes**) override { return E_NOTIMPL; }
  STDMETHODIMP QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
  STDMETHODIMP EndOfStream() override { return E_NOTIMPL; }
  STDMETHODIMP BeginFlush() override { return E_NOTIMPL; }
  STDMETHODIMP EndFlush() override { return E_NOTIMPL; }
  STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return E_NOTIMPL; }

  STDMETHODIMP GetCapabilities(DWORD* caps) override {
    *caps = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanGetDuration;
    return S_OK;
  }
  STDMETHODIMP CheckCapabilities(DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP IsFormatSupported(const GUID*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryPreferredFormat(GUID*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTimeFormat(GUID*) override { return E_NOTIMPL; }
  STDMETHODIMP IsUsingTimeFormat(const GUID*) override { return E_NOTIMPL; }
  STDMETHODIMP SetTimeFormat(const GUID*) override { return E_NOTIMPL; }
  // Succeeds with a distinctive number, so a test can tell a forwarded answer from its own initial
  // 0, and an E_NOTIMPL seen in the duration tests cannot come from this method.
  STDMETHODIMP GetDuration(LONGLONG* duration) override {
    *duration = 1234567;
    return S_OK;
  }
  STDMETHODIMP GetStopPosition(LONGLONG*) override { return E_NOTIMPL; }
  STDMETHODIMP GetCurrentPosition(LONGLONG*) override { return E_NOTIMPL; }
  STDMETHODIMP ConvertTimeFormat(LONGLONG*, const GUID*, LONGLONG, const GUID*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP SetPositions(LONGLONG*, DWORD, LONGLONG*, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetPositions(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
  STDMETHODIMP GetAvailable(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
  STDMETHODIMP SetRate(double rate) override {
    rateSet = rate;
    return S_OK;
  }
  STDMETHODIMP GetRate(double*) override { return E_NOTIMPL; }
  STDMETHODIMP GetPreroll(LONGLONG*) override { return E_NOTIMPL; }

  // Begins at 1 for the fixture's own hold; when each AddRef has been matched by a Release it is
  // back at 1.
  ULONG references = 1;
};

// The unknown of a filter that aggregates the pass-through object.
class CountingOuter final : public IUnknown {
 public:
  // Refuses every interface, which is enough because the test queries the inner object directly
  // and uses this one only for its count.
  STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
  STDMETHODIMP_(ULONG) Release() override { return --references; }
  ULONG references = 1;
};

class SeekingPassThru : public ::testing::Test {
 protected:
  // The order matters: COM has to be initialised before the object is created, and Init names the
  // pin whose connection is to be followed before IMediaSeeking is requested.
  void SetUp() override {
    CoInitialize(nullptr);
    ASSERT_EQ(CoCreateInstance(CLSID_SeekingPassThru, nullptr, CLSCTX_INPROC_SERVER,
                               IID_ISeekingPassThru, reinterpret_cast<void**>(&passThru_)),
              S_OK);
    ASSERT_EQ(passThru_->Init(FALSE, &ours_), S_OK);
    ASSERT_EQ(passThru_->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking_)),
              S_OK);
  }
  // Both interfaces are released before CoUninitialize, while COM is still running. The pins are
  // members and are destroyed only after this, so the object can still reach ours_ while it is
  // being released.
  void TearDown() override {
    if (seeking_) seeking_->Release();
    if (passThru_) passThru_->Release();
    CoUninitialize();
  }

  FakePin ours_;
  FakePin upstream_;
  ISeekingPassThru* passThru_ = nullptr;
  IMediaSeeking* seeking_ = nullptr;
};

TEST_F(SeekingPassThru, ForwardsToTheConnectedPin) {
  // The peer is set after Init has run in SetUp, so the test passes only if the object looks up
  // the connection when a seeking call arrives.
  ours_.peer = &upstream_;
  upstream_.seekable = true;
  LONGLONG duration = 0;
  EXPECT_EQ(seeking_->GetDuration(&duration), S_OK);
  EXPECT_EQ(duration, 1234567);
  EXPECT_EQ(seeking_->SetRate(2.0), S_OK);
  EXPECT_EQ(upstream_.rateSet, 2.0);
  EXPECT_EQ(upstream_.references, 1u);  // every reference taken was given back
}

// ours_.peer is left null, so ConnectedTo answers VFW_E_NOT_CONNECTED; the caller of GetDuration
// sees E_NOTIMPL in its place.
TEST_F(SeekingPassThru, WithoutAConnectionGivesNotImplemented) {
  LONGLONG duration = 0;
  EXPECT_EQ(seeking_->GetDuration(&duration), E_NOTIMPL);
}

TEST_F(SeekingPassThru, UpstreamWithoutSeekingGivesNotImplemented) {
  // Connected this time, but seekable is still false: ConnectedTo succeeds and the query for
  // IMediaSeeking on the peer is what fails.
  ours_.peer = &upstream_;
  LONGLONG duration = 0;
  EXPECT_EQ(seeking_->GetDuration(&duration), E_NOTIMPL);
}

TEST(SeekingPassThruAggregation, InterfacesDelegateToTheOuterUnknown) {
  CoInitialize(nullptr);
  CountingOuter outer;
  IUnknown* inner = nullptr;
  // COM allows an aggregated object to be created only by asking for IID_IUnknown. The pointer
  // received is the inner unknown, which controls the object's own lifetime; the other interfaces
  // pass AddRef and Release to the outer one.
  ASSERT_EQ(CoCreateInstance(CLSID_SeekingPassThru, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&inner)),
            S_OK);
  ISeekingPassThru* passThru = nullptr;
  ASSERT_EQ(inner->QueryInterface(IID_ISeekingPassThru, reinterpret_cast<void**>(&passThru)), S_OK);
  EXPECT_EQ(outer.references, 2u);  // the interface's reference went to the outer unknown
  passThru->Release();
  EXPECT_EQ(outer.references, 1u);
  // Ends the object itself. The outer unknown is a local, so it has to stay in scope until this is
  // done.
  inner->Release();
  CoUninitialize();
}

}  // namespace
