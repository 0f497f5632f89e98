// CBaseFilter, CBasePin, CBaseInputPin and CBaseOutputPin: connection, allocator choice,
// state changes, enumerators, the input pin's flags and quality messages.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "baseclasses/streams.h"
#include "tests/support/graph_harness.h"

namespace {

// Two filters are joined, the upstream output pin to the downstream input pin, and the base
// classes are then driven through the calls a graph would make. The test pins hand type checks,
// type proposals and activation to a PinScript, which answers from its vectors and logs what it
// was asked. A test therefore fills the scripts first, connects, and then reads the logs and the
// returned codes. The output pin also records allocator requests and quality messages. Teardown
// stops both filters, disconnects them, and checks that reference and object counts are back where
// they began.
CMediaType Video(const GUID& subtype) {
  // An 8 by 2 picture with 16 bits per pixel for YUY2 and 32 for other subtypes. The last argument
  // is the frame duration in 100 ns units, so 400000 is 40 ms.
  return HarnessVideoType(subtype, 8, 2, IsEqualGUID(subtype, MEDIASUBTYPE_YUY2) ? 16 : 32, 400000);
}

// What a test pin does and saw. Accepted empty: every video type.
struct PinScript {
  // Handed out by index. While it is empty the pin offers no types at all, so a connection has to
  // take its type from the peer or the caller.
  std::vector<CMediaType> proposed;
  std::vector<GUID> accepted;
  std::vector<GUID> checked;  // subtypes given to CheckMediaType, in order
  HRESULT hrActive = S_OK;
  // One vector can be shared by several pins, which puts their activations into a single order.
  // Null means they are not recorded.
  std::vector<int>* pActivations = nullptr;  // pin ids, in order of Active calls
  int nId = 0;

  HRESULT Check(const CMediaType* pmt) {
    // Logged before the verdict, so refused types appear in the list as well.
    checked.push_back(*pmt->Subtype());
    if (!IsEqualGUID(*pmt->Type(), MEDIATYPE_Video)) return S_FALSE;
    if (accepted.empty()) return S_OK;
    for (const GUID& g : accepted)
      if (IsEqualGUID(g, *pmt->Subtype())) return S_OK;
    // A refusal is S_FALSE, which is a success code. Callers have to compare with S_OK; SUCCEEDED
    // would let the type through.
    return S_FALSE;
  }
  HRESULT Propose(int i, CMediaType* pmt) {
    if (i < 0) return E_INVALIDARG;
    // The end of the list is a success code too, and pmt is left unwritten.
    if (static_cast<size_t>(i) >= proposed.size()) return VFW_S_NO_MORE_ITEMS;
    return pmt->Set(proposed[static_cast<size_t>(i)]);
  }
  HRESULT Activate() {
    // Recorded even when hrActive is a failure, so a test can see which pin stopped the
    // activation.
    if (pActivations) pActivations->push_back(nId);
    return hrActive;
  }
};

// Input pin whose answers are scripted. With its fields at their defaults it accepts every video
// type, hands out the base class allocator and states no buffer requirements.
class CTestInputPin : public CBaseInputPin {
 public:
  CTestInputPin(CBaseFilter* pFilter, CCritSec* pLock, LPCWSTR pName)
      : CBaseInputPin(nullptr, pFilter, pLock, nullptr, pName) {}
  HRESULT CheckMediaType(const CMediaType* pmt) override { return m_script.Check(pmt); }
  HRESULT GetMediaType(int i, CMediaType* pmt) override { return m_script.Propose(i, pmt); }
  HRESULT Active() override { return m_script.Activate(); }
  STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override {
    // With the flag set the output pin gets no allocator from downstream and has to make its own.
    return m_bNoAllocator ? VFW_E_NO_ALLOCATOR : CBaseInputPin::GetAllocator(ppAllocator);
  }
  STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override {
    // Zero stands for a pin without requirements: the call fails and the caller's structure is not
    // touched.
    if (m_cRequiredBuffers == 0) return E_NOTIMPL;
    *pProps = {m_cRequiredBuffers, 0, 0, 0};
    return S_OK;
  }
  STDMETHODIMP Receive(IMediaSample* pSample) override {
    // The base check runs first and its failures win. A scripted result is used up only when the
    // base check did not fail, one for each sample. The base S_FALSE during a flush is not a
    // failure, so a leftover entry would replace it.
    const HRESULT hr = CBaseInputPin::Receive(pSample);
    if (FAILED(hr) || m_results.empty()) return hr;
    const HRESULT hrScripted = m_results.front();
    m_results.erase(m_results.begin());
    return hrScripted;
  }
  IMemAllocator* Allocator() { return m_pAllocator; }
  BOOL RunTimeError() { return m_bRunTimeError; }
  // Raises the flag directly, so a test can look at how it is cleared without first provoking a
  // real streaming error.
  void SetRunTimeError() { m_bRunTimeError = true; }
  void SetQualitySink(IQualityControl* pSink) { m_pQSink = pSink; }

  PinScript m_script;
  bool m_bNoAllocator = false;
  LONG m_cRequiredBuffers = 0;
  std::vector<HRESULT> m_results;  // Receive results after the base check
};

// Output pin that logs the allocator negotiation. Its script decides which types it proposes and
// accepts, and DecideBufferSize decides which allocator the connection ends up with.
class CTestOutputPin : public CBaseOutputPin {
 public:
  CTestOutputPin(CBaseFilter* pFilter, CCritSec* pLock, LPCWSTR pName)
      : CBaseOutputPin(nullptr, pFilter, pLock, nullptr, pName) {}
  HRESULT CheckMediaType(const CMediaType* pmt) override { return m_script.Check(pmt); }
  HRESULT GetMediaType(int i, CMediaType* pmt) override { return m_script.Propose(i, pmt); }
  HRESULT Active() override {
    const HRESULT hr = m_script.Activate();
    // The base Active commits the allocator, so a scripted failure returns before any commit takes
    // place.
    return FAILED(hr) ? hr : CBaseOutputPin::Active();
  }
  // Records the request; sets 2 buffers of 100 bytes. The first allocator offered is
  // refused when m_bRefuseFirst.
  HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProps) override {
    // The properties are copied before they are changed below, so the log shows what the caller
    // passed in.
    m_requests.push_back(*pProps);
    m_offered.push_back(pAlloc);
    if (m_bRefuseFirst && m_offered.size() == 1) {
      // Changed although the call fails, so the next request reveals whether the same structure is
      // passed on.
      pProps->cBuffers = 5;
      return E_FAIL;
    }
    // A count from downstream is kept: 4 stays 4, and the 5 left by a refusal stays 5. Only 0
    // becomes 2.
    if (pProps->cBuffers == 0) pProps->cBuffers = 2;
    pProps->cbBuffer = 100;
    ALLOCATOR_PROPERTIES actual;
    return pAlloc->SetProperties(pProps, &actual);
  }
  STDMETHODIMP Notify(IBaseFilter* /*pSender*/, Quality q) override {
    m_qualities.push_back(q);
    return S_OK;
  }
  IMemAllocator* Allocator() { return m_pAllocator; }

  PinScript m_script;
  bool m_bRefuseFirst = false;
  std::vector<ALLOCATOR_PROPERTIES> m_requests;
  // Plain pointers without a reference, kept for comparing addresses.
  std::vector<IMemAllocator*> m_offered;
  std::vector<Quality> m_qualities;
};

// A filter with an input pin and an output pin.
class CTestFilter : public CBaseFilter {
 public:
  CTestFilter()
      : CBaseFilter(nullptr, nullptr, &m_csFilter, GUID_NULL),
        m_Input(this, &m_csFilter, L"In"),
        m_Output(this, &m_csFilter, L"Out") {
    // The ids equal the GetPin indices, so the activation log reads as pin positions.
    m_Input.m_script.nId = 0;
    m_Output.m_script.nId = 1;
  }
  int GetPinCount() override { return 2; }
  // This order is the one in which pins are enumerated and activated. An index outside 0 and 1
  // gives null.
  CBasePin* GetPin(int n) override {
    if (n == 0) return &m_Input;
    if (n == 1) return &m_Output;
    return nullptr;
  }
  // Reads the count directly, without the AddRef and Release pair that would otherwise be needed
  // to learn it.
  ULONG RefCount() { return static_cast<ULONG>(m_cRef); }

  // Declared before the pins because they keep its address: members are built in this order and
  // destroyed in reverse, so the lock outlives both pins.
  CCritSec m_csFilter;
  CTestInputPin m_Input;
  CTestOutputPin m_Output;
};

// Fixture with two filters that start out unconnected. Each test makes its own connection, and
// TearDown undoes it if the test has not.
class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Taken before the filters exist, so TearDown can compare against a count without them.
    m_lObjects = CBaseObject::ObjectsActive();
    m_pUp = new CTestFilter();
    m_pDown = new CTestFilter();
    // A new filter starts with a count of 0. This reference makes it 1, and the matching release
    // in TearDown deletes the filter together with its pins.
    m_pUp->NonDelegatingAddRef();
    m_pDown->NonDelegatingAddRef();
  }
  void TearDown() override {
    // Stopping comes first because a pin refuses to disconnect while its filter is not stopped.
    // The results are ignored, since a test may have stopped or disconnected already.
    m_pUp->Stop();
    m_pDown->Stop();
    Out()->Disconnect();
    In()->Disconnect();
    // Pins keep no count of their own and pass references to their filter, so a forgotten pin or
    // filter reference shows up here as a count above 1.
    EXPECT_EQ(1u, m_pUp->RefCount());
    EXPECT_EQ(1u, m_pDown->RefCount());
    m_pUp->NonDelegatingRelease();
    m_pDown->NonDelegatingRelease();
    EXPECT_EQ(m_lObjects, CBaseObject::ObjectsActive());
  }
  IPin* Out() { return &m_pUp->m_Output; }
  IPin* In() { return &m_pDown->m_Input; }
  CTestOutputPin& OutPin() { return m_pUp->m_Output; }
  CTestInputPin& InPin() { return m_pDown->m_Input; }
  GUID ConnectedSubtype(IPin* pPin) {
    // CMediaType frees the copied format block when it goes out of scope. The check below is an
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    CMediaType mt;
    EXPECT_EQ(S_OK, pPin->ConnectionMediaType(&mt));
    return *mt.Subtype();
  }

  LONG m_lObjects = 0;
  CTestFilter* m_pUp = nullptr;
  CTestFilter* m_pDown = nullptr;
};

// Both pins accept any video type, so the order of the candidates alone decides. RGB32 is the
// first downstream proposal and wins before the output pin's own YUY2 is reached.
TEST_F(ConnectionTest, ConnectTriesTheDownstreamTypesFirst) {
  OutPin().m_script.proposed = {Video(MEDIASUBTYPE_YUY2)};
  InPin().m_script.proposed = {Video(MEDIASUBTYPE_RGB32), Video(MEDIASUBTYPE_YUY2)};
  ASSERT_EQ(S_OK, Out()->Connect(In(), nullptr));
  EXPECT_EQ(MEDIASUBTYPE_RGB32, ConnectedSubtype(Out()));
  EXPECT_EQ(MEDIASUBTYPE_RGB32, ConnectedSubtype(In()));
  IPin* pPeer = nullptr;
  ASSERT_EQ(S_OK, Out()->ConnectedTo(&pPeer));
  EXPECT_EQ(In(), pPeer);
  // ConnectedTo returned the peer with a reference, and without this release TearDown would find
  // the downstream count too high.
  pPeer->Release();
}

TEST_F(ConnectionTest, ConnectFallsBackToItsOwnTypes) {
  OutPin().m_script.proposed = {Video(MEDIASUBTYPE_YUY2)};
  OutPin().m_script.accepted = {MEDIASUBTYPE_YUY2};
  InPin().m_script.proposed = {Video(MEDIASUBTYPE_RGB32)};
  ASSERT_EQ(S_OK, Out()->Connect(In(), nullptr));
  EXPECT_EQ(MEDIASUBTYPE_YUY2, ConnectedSubtype(In()));
  // The downstream RGB32 is offered first and refused by the output pin itself, then its own YUY2
  // passes. Each candidate is checked once.
  EXPECT_EQ((std::vector<GUID>{MEDIASUBTYPE_RGB32, MEDIASUBTYPE_YUY2}), OutPin().m_script.checked);
}

TEST_F(ConnectionTest, PartialTypeFiltersTheCandidates) {
  InPin().m_script.proposed = {Video(MEDIASUBTYPE_RGB32), Video(MEDIASUBTYPE_YUY2)};
  // Major type and subtype are set but no format, which makes this a filter for candidates and not
  // a type to connect with.
  CMediaType partial;
  partial.SetType(&MEDIATYPE_Video);
  partial.SetSubtype(&MEDIASUBTYPE_YUY2);
  ASSERT_EQ(S_OK, Out()->Connect(In(), &partial));
  EXPECT_EQ(MEDIASUBTYPE_YUY2, ConnectedSubtype(In()));
  // RGB32 does not match the partial type and is dropped before CheckMediaType sees it, so it is
  // missing from the log.
  EXPECT_EQ(std::vector<GUID>{MEDIASUBTYPE_YUY2}, OutPin().m_script.checked);
}

TEST_F(ConnectionTest, CompleteTypeIsTheOnlyOneTried) {
  InPin().m_script.proposed = {Video(MEDIASUBTYPE_RGB32)};
  const CMediaType mt = Video(MEDIASUBTYPE_YUY2);
  // The downstream pin proposes and accepts RGB32, and so would the output pin. The connection
  // still fails, because a complete type rules out looking at proposals.
  InPin().m_script.accepted = {MEDIASUBTYPE_RGB32};
  EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, Out()->Connect(In(), &mt));
  EXPECT_EQ(std::vector<GUID>{MEDIASUBTYPE_YUY2}, OutPin().m_script.checked);
  // A non-null start value shows that ConnectedTo writes null on failure instead of leaving the
  // pointer alone.
  IPin* pPeer = reinterpret_cast<IPin*>(1);
  EXPECT_EQ(VFW_E_NOT_CONNECTED, Out()->ConnectedTo(&pPeer));
  EXPECT_EQ(nullptr, pPeer);
  EXPECT_EQ(VFW_E_NOT_CONNECTED, In()->ConnectedTo(&pPeer));
}

TEST_F(ConnectionTest, NoCommonTypeLeavesBothUnconnected) {
  OutPin().m_script.proposed = {Video(MEDIASUBTYPE_YUY2)};
  InPin().m_script.accepted = {MEDIASUBTYPE_RGB32};
  // The only candidate is the output pin's YUY2, which the input pin refuses. A search that runs
  // out of candidates has its own code, unlike the refusal of one given type.
  EXPECT_EQ(VFW_E_NO_ACCEPTABLE_TYPES, Out()->Connect(In(), nullptr));
  AM_MEDIA_TYPE mt;
  EXPECT_EQ(VFW_E_NOT_CONNECTED, Out()->ConnectionMediaType(&mt));
  EXPECT_EQ(nullptr, OutPin().Allocator());
}

// Each refusal is brought about alone and undone before the next, so that one cause cannot hide
// another.
TEST_F(ConnectionTest, ReceiveConnectionRefusals) {
  const CMediaType yuy2 = Video(MEDIASUBTYPE_YUY2);
  // Same direction.
  EXPECT_EQ(VFW_E_INVALID_DIRECTION, In()->ReceiveConnection(&m_pUp->m_Input, &yuy2));
  // A type CheckMediaType does not give S_OK for.
  InPin().m_script.accepted = {MEDIASUBTYPE_RGB32};
  EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, In()->ReceiveConnection(Out(), &yuy2));
  // Not stopped.
  InPin().m_script.accepted.clear();
  // No pin is connected yet, so Pause has no pin to activate and just moves the filter out of the
  // stopped state.
  ASSERT_EQ(S_OK, m_pDown->Pause());
  EXPECT_EQ(VFW_E_NOT_STOPPED, In()->ReceiveConnection(Out(), &yuy2));
  ASSERT_EQ(S_OK, m_pDown->Stop());
  // Already connected.
  ASSERT_EQ(S_OK, Out()->Connect(In(), &yuy2));
  EXPECT_EQ(VFW_E_ALREADY_CONNECTED, In()->ReceiveConnection(Out(), &yuy2));
  // The output end gives the same answer, so a connection has to be broken before either pin can
  // take a new one.
  EXPECT_EQ(VFW_E_ALREADY_CONNECTED, Out()->Connect(In(), &yuy2));
}

TEST_F(ConnectionTest, QueryAcceptIsCheckMediaTypeAsOkOrFalse) {
  InPin().m_script.accepted = {MEDIASUBTYPE_RGB32};
  const CMediaType rgb = Video(MEDIASUBTYPE_RGB32);
  const CMediaType yuy2 = Video(MEDIASUBTYPE_YUY2);
  EXPECT_EQ(S_OK, In()->QueryAccept(&rgb));
  EXPECT_EQ(S_FALSE, In()->QueryAccept(&yuy2));
}

// An input pin without IMemInputPin.
class CPlainInputPin : public CBasePin {
 public:
  CPlainInputPin(CBaseFilter* pFilter, CCritSec* pLock)
      : CBasePin(nullptr, pFilter, pLock, nullptr, L"Plain", PINDIR_INPUT) {}
  // Accepts everything, so a failed connection cannot be blamed on the type.
  HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
  STDMETHODIMP BeginFlush() override { return S_OK; }
  STDMETHODIMP EndFlush() override { return S_OK; }
};

TEST_F(ConnectionTest, OutputPinNeedsAMemInputPin) {
  // The pin lives on the stack and uses the lock of m_pDown. It goes out of scope before TearDown
  // releases that filter, and must be unconnected by then.
  CPlainInputPin plain(m_pDown, &m_pDown->m_csFilter);
  const CMediaType yuy2 = Video(MEDIASUBTYPE_YUY2);
  // The missing interface is reported with the plain COM code, and the peer is left untouched.
  EXPECT_EQ(E_NOINTERFACE, Out()->Connect(&plain, &yuy2));
  EXPECT_FALSE(plain.IsConnected());
}

TEST_F(ConnectionTest, DownstreamAllocatorIsTakenWhenItFits) {
  const CMediaType yuy2 = Video(MEDIASUBTYPE_YUY2);
  ASSERT_EQ(S_OK, Out()->Connect(In(), &yuy2));
  ASSERT_EQ(1u, OutPin().m_requests.size());
  // A reference into the vector, valid as long as no further request is appended.
  const ALLOCATOR_PROPERTIES& request = OutPin().m_requests[0];
  EXPECT_EQ(0, request.cBuffers);  // the downstream pin states no requirements
  EXPECT_EQ(0, request.cbBuffer);
  // The structure starts out zeroed, and the alignment alone is raised to 1 before
  // DecideBufferSize is called.
  EXPECT_EQ(1, request.cbAlign);
  EXPECT_EQ(0, request.cbPrefix);
  ASSERT_NE(nullptr, OutPin().Allocator());
  // The input pin was told about the chosen allocator, so both ends share one object.
  EXPECT_EQ(OutPin().Allocator(), InPin().Allocator());
  EXPECT_FALSE(InPin().IsReadOnly());
}

TEST_F(ConnectionTest, RequirementsReachDecideBufferSize) {
  // GetAllocatorRequirements now succeeds with {4, 0, 0, 0}, and the count has to arrive
  // unchanged.
  InPin().m_cRequiredBuffers = 4;
  const CMediaType yuy2 = Video(MEDIASUBTYPE_YUY2);
  ASSERT_EQ(S_OK, Out()->Connect(In(), &yuy2));
  EXPECT_EQ(4, OutPin().m_requests[0].cBuffers);
  EXPECT_EQ(1, OutPin().m_requests[0].cbAlign);  // 0 becomes 1
}

TEST_F(ConnectionTest, ANewMemoryAllocatorReplacesOneThatDoesNotFit) {
  struct Case {
    bool bNoAllocator;
    bool bRefuseFirst;
    size_t nRequests;
  };
  // Without a downstream allocator the output pin's own one is the first and only offer. When the
  // downstream allocator is refused, the own one is the second offer, hence 2 requests.
  const Case cases[] = {{true, false, 1}, {false, true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bNoAllocator);
    InPin().m_bNoAllocator = c.bNoAllocator;
    OutPin().m_bRefuseFirst = c.bRefuseFirst;
    OutPin().m_requests.clear();
    // The refusal depends on this vector holding exactly one entry, so it has to be empty before
    // each connection.
    OutPin().m_offered.clear();
    const CMediaType yuy2 = Video(MEDIASUBTYPE_YUY2);
    ASSERT_EQ(S_OK, Out()->Connect(In(), &yuy2));
    ASSERT_EQ(c.nRequests, OutPin().m_requests.size());
    // The same properties structure, as the first DecideBufferSize left it.
    if (c.bRefuseFirst) {
      EXPECT_EQ(5, OutPin().m_requests[1].cBuffers);
    }
    EXPECT_NE(nullptr, OutPin().Allocator());
    // The last allocator offered is the one that was accepted, and both pins hold it.
    EXPECT_EQ(OutPin().m_offered.back(), OutPin().Allocator());
    EXPECT_EQ(OutPin().Allocator(), InPin().Allocator());
    ASSERT_EQ(S_OK, Out()->Disconnect());
    // Disconnect ends the connection for one pin only. Both ends need the call, or the next round
    // would fail with VFW_E_ALREADY_CONNECTED.
    ASSERT_EQ(S_OK, In()->Disconnect());
  }
}

TEST_F(ConnectionTest, ActiveCommitsAndInactiveDecommitsTheOutputAllocator) {
  // The qualified calls reach the base class directly, past the script. Before a connection there
  // is no allocator to commit or decommit.
  EXPECT_EQ(VFW_E_NO_ALLOCATOR, OutPin().CBaseOutputPin::Active());
  EXPECT_EQ(VFW_E_NO_ALLOCATOR, OutPin().CBaseOutputPin::Inactive());
  const CMediaType yuy2 = Video(MEDIASUBTYPE_YUY2);
  ASSERT_EQ(S_OK, Out()->Connect(In(), &yuy2));
  IMediaSample* pSample = nullptr;
  // Connecting fixes the buffer count and size but does not commit, so no buffer can be had yet.
  EXPECT_EQ(VFW_E_NOT_COMMITTED, OutPin().GetDeliveryBuffer(&pSample, nullptr, nullptr, 0));
  ASSERT_EQ(S_OK, OutPin().CBaseOutputPin::Active());
  ASSERT_EQ(S_OK, OutPin().GetDeliveryBuffer(&pSample, nullptr, nullptr, 0));
  EXPECT_EQ(100, pSample->GetSize());
  // Returned before Inactive, because decommitting completes only once all samples are back with
  // their allocator.
  pSample->Release();
  ASSERT_EQ(S_OK, OutPin().CBaseOutputPin::Inactive());
  EXPECT_EQ(VFW_E_NOT_COMMITTED, OutPin().GetDeliveryBuffer(&pSample, nullptr, nullptr, 0));
}

TEST_F(ConnectionTest, OutputPinRefusesInputPinCalls) {
  EXPECT_EQ(E_UNEXPECTED, Out()->EndOfStream());
  EXPECT_EQ(E_UNEXPECTED, Out()->BeginFlush());
  EXPECT_EQ(E_UNEXPECTED, Out()->EndFlush());
  // Unlike the calls above, this one is meant for an output pin and fails merely because there is
  // no peer to deliver to.
  EXPECT_EQ(VFW_E_NOT_CONNECTED, OutPin().DeliverEndOfStream());
}

// Pause skips unconnected pins, so a third filter is needed to make the output pin take part as
// well.
TEST_F(ConnectionTest, PauseActivatesConnectedPinsInOrderAndStopsAtAFailure) {
  std::vector<int> activations;
  m_pDown->m_Input.m_script.pActivations = &activations;
  m_pDown->m_Output.m_script.pActivations = &activations;
  // Connect the downstream filter's both pins.
  CTestFilter* pThird = new CTestFilter();
  pThird->NonDelegatingAddRef();
  const CMediaType yuy2 = Video(MEDIASUBTYPE_YUY2);
  ASSERT_EQ(S_OK, Out()->Connect(In(), &yuy2));
  ASSERT_EQ(S_OK, static_cast<IPin*>(&m_pDown->m_Output)->Connect(&pThird->m_Input, &yuy2));

  m_pDown->m_Input.m_script.hrActive = E_FAIL;
  EXPECT_EQ(E_FAIL, m_pDown->Pause());
  // The input pin has id 0 and fails, so the output pin with id 1 is not reached and the filter
  // stays stopped.
  EXPECT_EQ(std::vector<int>{0}, activations);
  FILTER_STATE state;
  ASSERT_EQ(S_OK, m_pDown->GetState(0, &state));
  EXPECT_EQ(State_Stopped, state);

  m_pDown->m_Input.m_script.hrActive = S_OK;
  activations.clear();
  // The receiving filter is started before the one that feeds it.
  ASSERT_EQ(S_OK, pThird->Run(0));
  ASSERT_EQ(S_OK, m_pDown->Run(0));  // pauses first
  // Running from the stopped state goes through Pause, which activates each pin once, input first.
  EXPECT_EQ((std::vector<int>{0, 1}), activations);
  ASSERT_EQ(S_OK, m_pDown->GetState(0, &state));
  EXPECT_EQ(State_Running, state);
  ASSERT_EQ(S_OK, m_pDown->Pause());
  // Activation belongs to leaving the stopped state. Going from running back to paused adds
  // nothing to the log.
  EXPECT_EQ((std::vector<int>{0, 1}), activations);  // no second activation
  ASSERT_EQ(S_OK, m_pDown->Stop());
  ASSERT_EQ(S_OK, pThird->Stop());
  IMediaSample* pSample = nullptr;
  // Stop made the output pin inactive, which decommitted its allocator.
  EXPECT_EQ(VFW_E_NOT_COMMITTED,
            m_pDown->m_Output.GetDeliveryBuffer(&pSample, nullptr, nullptr, 0));

  // TearDown does not know this connection, so both of its ends are taken apart here. The count of
  // 1 then shows that the third filter is no longer referenced by it.
  static_cast<IPin*>(&m_pDown->m_Output)->Disconnect();
  pThird->m_Input.Disconnect();
  EXPECT_EQ(1u, pThird->RefCount());
  pThird->NonDelegatingRelease();
}

TEST_F(ConnectionTest, PinInfoAndConnectionReferences) {
  PIN_INFO info;
  const ULONG cBefore = m_pDown->RefCount();
  ASSERT_EQ(S_OK, In()->QueryPinInfo(&info));
  EXPECT_EQ(static_cast<IBaseFilter*>(m_pDown), info.pFilter);
  EXPECT_EQ(PINDIR_INPUT, info.dir);
  EXPECT_STREQ(L"In", info.achName);
  EXPECT_EQ(cBefore + 1, m_pDown->RefCount());
  // QueryPinInfo adds a reference to the filter it returns, and the caller has to drop it.
  info.pFilter->Release();

  LPWSTR pId = nullptr;
  ASSERT_EQ(S_OK, Out()->QueryId(&pId));
  EXPECT_STREQ(L"Out", pId);
  // The id string is task memory that belongs to the caller.
  CoTaskMemFree(pId);

  const CMediaType yuy2 = Video(MEDIASUBTYPE_YUY2);
  ASSERT_EQ(S_OK, Out()->Connect(In(), &yuy2));
  IPin* pPeer = nullptr;
  // Read after connecting, because the connection itself holds a reference that must not be
  // mistaken for the one ConnectedTo adds.
  const ULONG cConnected = m_pDown->RefCount();
  ASSERT_EQ(S_OK, Out()->ConnectedTo(&pPeer));
  EXPECT_EQ(cConnected + 1, m_pDown->RefCount());
  pPeer->Release();
  AM_MEDIA_TYPE mt;
  ASSERT_EQ(S_OK, In()->ConnectionMediaType(&mt));
  EXPECT_TRUE(CMediaType(mt) == yuy2);
  // The comparison used a temporary copy with its own format block, so the block in mt is still
  // ours to free.
  FreeMediaType(mt);

  IPin* pFound = nullptr;
  // The id that FindPin looks for is the pin name, the same string QueryId returned above.
  ASSERT_EQ(S_OK, m_pDown->FindPin(L"Out", &pFound));
  EXPECT_EQ(static_cast<IPin*>(&m_pDown->m_Output), pFound);
  pFound->Release();
  EXPECT_EQ(VFW_E_NOT_FOUND, m_pDown->FindPin(L"None", &pFound));
}

// A streaming thread asks ConnectedTo (a seeking pass-through at end of stream) while Stop
// holds the filter lock and waits for that thread: the answer must not need the lock.
TEST_F(ConnectionTest, ConnectedToAnswersWhileAnotherThreadHoldsTheFilterLock) {
  const CMediaType yuy2 = Video(MEDIASUBTYPE_YUY2);
  ASSERT_EQ(S_OK, Out()->Connect(In(), &yuy2));
  // The first promise reports that the lock is held, the second keeps it held until the answer is
  // in or the wait has run out.
  std::promise<void> locked;
  std::promise<void> release;
  std::thread holder([&] {
    CAutoLock lock(&m_pDown->m_csFilter);
    locked.set_value();
    release.get_future().wait();
  });
  locked.get_future().wait();
  IPin* pPeer = nullptr;
  // The question needs a thread of its own, since a critical section lets its owning thread enter
  // again. The async policy also rules out a deferred call, which would not start during the wait.
  auto answer = std::async(std::launch::async, [&] { return In()->ConnectedTo(&pPeer); });
  // The time limit turns a deadlock into a failed check instead of a hanging test run.
  const bool bAnswered = answer.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  // The lock is let go before the result is examined, so a blocked ConnectedTo can still finish
  // and answer.get() returns.
  release.set_value();
  holder.join();
  EXPECT_TRUE(bAnswered);
  EXPECT_EQ(S_OK, answer.get());
  EXPECT_EQ(Out(), pPeer);
  if (pPeer) pPeer->Release();
}

TEST_F(ConnectionTest, PinEnumeratorFollowsThePinVersion) {
  IEnumPins* pEnum = nullptr;
  ASSERT_EQ(S_OK, m_pUp->EnumPins(&pEnum));
  IPin* pins[3] = {};
  ULONG cFetched = 0;
  // The count pointer may be left out only when a single pin is requested, because otherwise the
  // caller could not tell how many arrived.
  EXPECT_EQ(E_INVALIDARG, pEnum->Next(2, pins, nullptr));
  // Three are requested and two exist: both are delivered, each with a reference, and S_FALSE
  // reports the shortfall.
  EXPECT_EQ(S_FALSE, pEnum->Next(3, pins, &cFetched));
  EXPECT_EQ(2u, cFetched);
  EXPECT_EQ(static_cast<IPin*>(&m_pUp->m_Input), pins[0]);
  EXPECT_EQ(static_cast<IPin*>(&m_pUp->m_Output), pins[1]);
  pins[0]->Release();
  pins[1]->Release();
  EXPECT_EQ(S_OK, pEnum->Reset());
  EXPECT_EQ(S_OK, pEnum->Skip(1));
  // One pin is left after Skip(1), so skipping two fails and the position does not move. The clone
  // starts from that position and returns the output pin.
  EXPECT_EQ(S_FALSE, pEnum->Skip(2));
  IEnumPins* pClone = nullptr;
  ASSERT_EQ(S_OK, pEnum->Clone(&pClone));
  EXPECT_EQ(S_OK, pClone->Next(1, pins, nullptr));
  EXPECT_EQ(static_cast<IPin*>(&m_pUp->m_Output), pins[0]);
  pins[0]->Release();

  // Marks the pin list as changed. The enumerator remembers the older version and refuses to go on
  // until Reset takes over the new one and returns to the first pin.
  m_pUp->IncrementPinVersion();
  EXPECT_EQ(VFW_E_ENUM_OUT_OF_SYNC, pEnum->Next(1, pins, &cFetched));
  EXPECT_EQ(VFW_E_ENUM_OUT_OF_SYNC, pEnum->Skip(1));
  EXPECT_EQ(S_OK, pEnum->Reset());
  EXPECT_EQ(S_OK, pEnum->Next(1, pins, &cFetched));
  pins[0]->Release();
  pClone->Release();
  pEnum->Release();
}

TEST_F(ConnectionTest, MediaTypeEnumeratorHandsOutCopiesUntilGetMediaTypeStops) {
  InPin().m_script.proposed = {Video(MEDIASUBTYPE_RGB32), Video(MEDIASUBTYPE_YUY2)};
  IEnumMediaTypes* pEnum = nullptr;
  ASSERT_EQ(S_OK, In()->EnumMediaTypes(&pEnum));
  AM_MEDIA_TYPE* types[3] = {};
  ULONG cFetched = 0;
  EXPECT_EQ(S_FALSE, pEnum->Next(3, types, &cFetched));
  ASSERT_EQ(2u, cFetched);
  EXPECT_TRUE(CMediaType(*types[0]) == InPin().m_script.proposed[0]);
  EXPECT_TRUE(CMediaType(*types[1]) == InPin().m_script.proposed[1]);
  // The caller gets its own format block, which is why each returned type is deleted below.
  EXPECT_NE(InPin().m_script.proposed[0].Format(), types[0]->pbFormat);
  DeleteMediaType(types[0]);
  DeleteMediaType(types[1]);
  EXPECT_EQ(S_FALSE, pEnum->Next(1, types, &cFetched));
  // At the end of the list the count is written as 0 and does not keep the earlier 2.
  EXPECT_EQ(0u, cFetched);

  InPin().IncrementTypeVersion();
  EXPECT_EQ(VFW_E_ENUM_OUT_OF_SYNC, pEnum->Next(1, types, &cFetched));
  EXPECT_EQ(S_OK, pEnum->Reset());
  // Skipping to exactly the end still succeeds. One step further gives S_FALSE.
  EXPECT_EQ(S_OK, pEnum->Skip(2));
  EXPECT_EQ(S_FALSE, pEnum->Skip(1));
  pEnum->Release();
}

// The input pin's base check through ReceiveMultiple, flushing and the run-time error.
TEST_F(ConnectionTest, InputPinStreamingStateAndFlags) {
  // Three samples are held at the same time below, and the default of 2 buffers would make the
  // third request fail.
  InPin().m_cRequiredBuffers = 3;
  const CMediaType yuy2 = Video(MEDIASUBTYPE_YUY2);
  ASSERT_EQ(S_OK, Out()->Connect(In(), &yuy2));
  ASSERT_EQ(S_OK, m_pDown->Pause());
  // Activating the upstream output pin commits the allocator. The receiving filter is paused first
  // so that it is ready for samples.
  ASSERT_EQ(S_OK, m_pUp->Pause());
  IMediaSample* pSamples[3] = {};
  for (IMediaSample*& pSample : pSamples)
    ASSERT_EQ(S_OK, OutPin().GetDeliveryBuffer(&pSample, nullptr, nullptr, AM_GBF_NOWAIT));
  IMemInputPin* pMemInput = &InPin();

  LONG nDone = -1;
  InPin().m_results = {S_OK, S_FALSE, S_OK};
  // Sample 0 gets S_OK and sample 1 gets S_FALSE, which ends the loop. Only the S_OK is counted,
  // so nDone is 1, and sample 2 is not delivered.
  EXPECT_EQ(S_FALSE, pMemInput->ReceiveMultiple(pSamples, 3, &nDone));
  EXPECT_EQ(1, nDone);
  // One scripted S_OK is left over and would replace the S_FALSE expected during the flush.
  InPin().m_results.clear();

  ASSERT_EQ(S_OK, In()->BeginFlush());
  EXPECT_TRUE(InPin().IsFlushing());
  EXPECT_EQ(S_FALSE, pMemInput->Receive(pSamples[0]));
  // Raised in the middle of the flush to show that EndFlush clears it together with the flushing
  // flag, after which samples are accepted again.
  InPin().SetRunTimeError();
  ASSERT_EQ(S_OK, In()->EndFlush());
  EXPECT_FALSE(InPin().IsFlushing());
  EXPECT_FALSE(InPin().RunTimeError());
  EXPECT_EQ(S_OK, pMemInput->Receive(pSamples[0]));
  InPin().SetRunTimeError();
  EXPECT_EQ(VFW_E_RUNTIME_ERROR, pMemInput->Receive(pSamples[0]));

  // Inactive clears both flags and decommits the allocator.
  ASSERT_EQ(S_OK, In()->BeginFlush());
  ASSERT_EQ(S_OK, m_pDown->Stop());
  EXPECT_FALSE(InPin().IsFlushing());
  EXPECT_FALSE(InPin().RunTimeError());
  // Both flags are clear by now, so the refusal comes from the stopped state alone.
  EXPECT_EQ(VFW_E_WRONG_STATE, pMemInput->Receive(pSamples[0]));
  for (IMediaSample* pSample : pSamples) pSample->Release();
  IMediaSample* pSample = nullptr;
  // The upstream filter is still paused, so it was the input pin that decommitted the shared
  // allocator.
  EXPECT_EQ(VFW_E_NOT_COMMITTED, OutPin().GetDeliveryBuffer(&pSample, nullptr, nullptr, 0));
}

// A sample of another allocator that has only IMediaSample: the base check reads its
// properties through the IMediaSample getters.
class CPlainSample : public IMediaSample {
 public:
  // No reference is taken, so the inner sample has to outlive the wrapper's use.
  explicit CPlainSample(IMediaSample* pInner) : m_pInner(pInner) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    // IID_IMediaSample2 is refused like other interfaces, which forces the base check onto the
    // single getters.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IMediaSample)) {
      *ppv = static_cast<IMediaSample*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // Constant counts: the object lives on the stack and is not deleted through Release.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP GetPointer(BYTE** ppBuffer) override { return m_pInner->GetPointer(ppBuffer); }
  STDMETHODIMP_(LONG) GetSize() override { return m_pInner->GetSize(); }
  STDMETHODIMP GetTime(REFERENCE_TIME* pStart, REFERENCE_TIME* pEnd) override {
    return m_pInner->GetTime(pStart, pEnd);
  }
  STDMETHODIMP SetTime(REFERENCE_TIME* pStart, REFERENCE_TIME* pEnd) override {
    return m_pInner->SetTime(pStart, pEnd);
  }
  STDMETHODIMP IsSyncPoint() override { return m_pInner->IsSyncPoint(); }
  STDMETHODIMP SetSyncPoint(BOOL b) override { return m_pInner->SetSyncPoint(b); }
  STDMETHODIMP IsPreroll() override { return m_pInner->IsPreroll(); }
  STDMETHODIMP SetPreroll(BOOL b) override { return m_pInner->SetPreroll(b); }
  STDMETHODIMP_(LONG) GetActualDataLength() override { return m_pInner->GetActualDataLength(); }
  STDMETHODIMP SetActualDataLength(LONG l) override { return m_pInner->SetActualDataLength(l); }
  STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** ppmt) override { return m_pInner->GetMediaType(ppmt); }
  STDMETHODIMP SetMediaType(AM_MEDIA_TYPE* pmt) override { return m_pInner->SetMediaType(pmt); }
  STDMETHODIMP IsDiscontinuity() override { return m_pInner->IsDiscontinuity(); }
  STDMETHODIMP SetDiscontinuity(BOOL b) override { return m_pInner->SetDiscontinuity(b); }
  STDMETHODIMP GetMediaTime(LONGLONG* pStart, LONGLONG* pEnd) override {
    return m_pInner->GetMediaTime(pStart, pEnd);
  }
  STDMETHODIMP SetMediaTime(LONGLONG* pStart, LONGLONG* pEnd) override {
    return m_pInner->SetMediaTime(pStart, pEnd);
  }

 private:
  IMediaSample* const m_pInner;
};

TEST_F(ConnectionTest, BaseCheckValidatesTheTypeOfASampleWithoutProperties) {
  InPin().m_script.accepted = {MEDIASUBTYPE_YUY2};
  const CMediaType yuy2 = Video(MEDIASUBTYPE_YUY2);
  ASSERT_EQ(S_OK, Out()->Connect(In(), &yuy2));
  ASSERT_EQ(S_OK, m_pDown->Pause());
  ASSERT_EQ(S_OK, m_pUp->Pause());
  IMediaSample* pSample = nullptr;
  ASSERT_EQ(S_OK, OutPin().GetDeliveryBuffer(&pSample, nullptr, nullptr, 0));
  CPlainSample plain(pSample);
  IMemInputPin* pMemInput = &InPin();

  CMediaType accepted = Video(MEDIASUBTYPE_YUY2);
  // Attached to the inner sample. The wrapper forwards GetMediaType, so the base check finds the
  // type there and passes it to CheckMediaType.
  pSample->SetMediaType(&accepted);
  EXPECT_EQ(S_OK, pMemInput->Receive(&plain));
  CMediaType refused = Video(MEDIASUBTYPE_RGB32);
  pSample->SetMediaType(&refused);
  EXPECT_EQ(VFW_E_INVALIDMEDIATYPE, pMemInput->Receive(&plain));
  // A refused type is more than a lost sample: the flag stays up, and with it set Receive fails
  // with VFW_E_RUNTIME_ERROR.
  EXPECT_TRUE(InPin().RunTimeError());
  pSample->Release();
}

TEST_F(ConnectionTest, NotifyAllocatorKeepsTheAllocatorAndTheReadOnlyFlag) {
  IMemAllocator* pAllocator = nullptr;
  ASSERT_EQ(S_OK, InPin().GetAllocator(&pAllocator));
  IMemAllocator* pSame = nullptr;
  ASSERT_EQ(S_OK, InPin().GetAllocator(&pSame));
  // The pin creates an allocator at the first request and keeps it. Each call returns it with a
  // further reference.
  EXPECT_EQ(pAllocator, pSame);
  pSame->Release();

  HRESULT hr = S_OK;
  CMemAllocator* pOther = new CMemAllocator(nullptr, nullptr, &hr);
  pOther->AddRef();
  ASSERT_EQ(S_OK, InPin().NotifyAllocator(pOther, TRUE));
  EXPECT_TRUE(InPin().IsReadOnly());
  EXPECT_EQ(static_cast<IMemAllocator*>(pOther), InPin().Allocator());
  // Zero means that ours was the last reference, so the pin dropped its own when it was given the
  // other allocator.
  EXPECT_EQ(0u, pAllocator->Release());  // the pin let go of the old allocator
  // From here the pin's reference alone keeps pOther alive, until BreakConnect lets it go.
  pOther->Release();
  // Called directly because this pin was never connected to a peer.
  EXPECT_EQ(S_OK, InPin().BreakConnect());
  EXPECT_EQ(nullptr, InPin().Allocator());
}

TEST_F(ConnectionTest, PassNotifyGoesToTheSinkOrUpstream) {
  Quality q = {Famine, 500, -10, 1000};
  // With neither a sink nor a connected peer there is nowhere to send the message.
  EXPECT_EQ(VFW_E_NOT_FOUND, InPin().PassNotify(q));
  const CMediaType yuy2 = Video(MEDIASUBTYPE_YUY2);
  ASSERT_EQ(S_OK, Out()->Connect(In(), &yuy2));
  EXPECT_EQ(S_OK, InPin().PassNotify(q));
  ASSERT_EQ(1u, OutPin().m_qualities.size());
  EXPECT_EQ(500, OutPin().m_qualities[0].Proportion);
  // The connection still exists, but the sink takes precedence: the upstream log stays at one
  // message and the new one lands in the sink.
  InPin().SetQualitySink(&m_pDown->m_Output);
  EXPECT_EQ(S_OK, InPin().PassNotify(q));
  EXPECT_EQ(1u, OutPin().m_qualities.size());
  EXPECT_EQ(1u, m_pDown->m_Output.m_qualities.size());
}

TEST_F(ConnectionTest, FilterInformationAndDefaults) {
  FILTER_INFO info;
  ASSERT_EQ(S_OK, m_pUp->QueryFilterInfo(&info));
  EXPECT_STREQ(L"", info.achName);
  EXPECT_EQ(nullptr, info.pGraph);
  // A null graph is enough to store the name. The returned pGraph stays null, so there is no
  // reference to release.
  ASSERT_EQ(S_OK, m_pUp->JoinFilterGraph(nullptr, L"Upstream"));
  ASSERT_EQ(S_OK, m_pUp->QueryFilterInfo(&info));
  EXPECT_STREQ(L"Upstream", info.achName);
  LPWSTR pVendor = nullptr;
  EXPECT_EQ(E_NOTIMPL, m_pUp->QueryVendorInfo(&pVendor));
  EXPECT_EQ(nullptr, m_pUp->GetSetupData());
  // Without setup data there is nothing to register, which is reported as S_FALSE and not as a
  // failure.
  EXPECT_EQ(S_FALSE, m_pUp->Register());
  EXPECT_EQ(S_FALSE, m_pUp->Unregister());
  // The filter is in no graph, so there is no event sink to take the event.
  EXPECT_EQ(E_NOTIMPL, m_pUp->NotifyEvent(EC_COMPLETE, 0, 0));
  IAMovieSetup* pSetup = nullptr;
  ASSERT_EQ(S_OK, m_pUp->QueryInterface(IID_IAMovieSetup, reinterpret_cast<void**>(&pSetup)));
  pSetup->Release();
  CLSID clsid;
  EXPECT_EQ(S_OK, m_pUp->GetClassID(&clsid));
  EXPECT_EQ(GUID_NULL, clsid);
}

}  // namespace
