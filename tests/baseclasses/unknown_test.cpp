// CUnknown and CBaseObject: the live-object count, identity and aggregation through an
// outer unknown; CreatePosPassThru's aggregated seeking object.
#include <gtest/gtest.h>

#include "baseclasses/streams.h"
#include "tests/support/pass_through_filter.h"

namespace {

// An inner object with one interface (IPersist) of its own.
class CInner : public CUnknown, public IPersist {
 public:
  // A null outer leaves the object as its own owner; a non-null one receives the reference counts
  // and queries made through the IPersist pointer.
  explicit CInner(LPUNKNOWN pOuter) : CUnknown(nullptr, pOuter) {}
  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
    // The cast picks the IPersist base, since the object has more than one base with a vtable.
    // GetInterface also takes a reference through that interface, so with an outer unknown the
    // count rises there.
    if (IsEqualIID(riid, IID_IPersist)) return GetInterface(static_cast<IPersist*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
  }
  STDMETHODIMP GetClassID(CLSID* pClsid) override {
    *pClsid = GUID_NULL;
    return S_OK;
  }
  // Reads the object's own count, which references forwarded to an outer unknown leave alone.
  LONG Count() const { return m_cRef; }
};

// An outer object that aggregates a CInner and answers IPersist through it.
class COuter : public IUnknown {
 public:
  COuter() {
    m_pInner = new CInner(this);
    // A CUnknown starts with a count of 0, so this reference is what keeps the inner object alive.
    // The destructor gives it back, which deletes the object.
    m_pInner->NonDelegatingAddRef();
  }
  ~COuter() { m_pInner->NonDelegatingRelease(); }
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown)) return GetInterface(this, ppv);
    // The query has to be the non-delegating one: the QueryInterface that the inner's IPersist
    // carries forwards to this method, and the two would call each other without end.
    return m_pInner->NonDelegatingQueryInterface(riid, ppv);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_cRef); }
  // Counts without deleting at 0, because the tests keep the outer object on the stack.
  STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--m_cRef); }

  LONG m_cRef = 1;
  CInner* m_pInner;
};

TEST(UnknownTest, LiveObjectsAreCounted) {
  // The counter covers the whole process, so the test compares with the value found here and not
  // with 0.
  const LONG lBefore = CBaseObject::ObjectsActive();
  CInner* pInner = new CInner(nullptr);
  pInner->NonDelegatingAddRef();
  EXPECT_EQ(lBefore + 1, CBaseObject::ObjectsActive());
  // The count returns to 0 and the object deletes itself; pInner must not be used after this.
  EXPECT_EQ(0u, pInner->NonDelegatingRelease());
  EXPECT_EQ(lBefore, CBaseObject::ObjectsActive());
}

TEST(UnknownTest, UnaggregatedObjectKeepsOneIdentity) {
  CInner* pInner = new CInner(nullptr);
  pInner->NonDelegatingAddRef();
  IPersist* pPersist = nullptr;
  ASSERT_EQ(S_OK,
            pInner->NonDelegatingQueryInterface(IID_IPersist, reinterpret_cast<void**>(&pPersist)));
  // One reference from NonDelegatingAddRef and one from the query.
  EXPECT_EQ(2, pInner->Count());
  IUnknown* pFromInterface = nullptr;
  IUnknown* pFromInner = nullptr;
  ASSERT_EQ(S_OK,
            pPersist->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&pFromInterface)));
  ASSERT_EQ(S_OK, pInner->NonDelegatingQueryInterface(IID_IUnknown,
                                                      reinterpret_cast<void**>(&pFromInner)));
  EXPECT_EQ(pFromInner, pFromInterface);
  EXPECT_EQ(pInner->GetOwner(), pFromInner);
  // The creator's reference, pPersist and the two identity pointers make 4.
  EXPECT_EQ(4, pInner->Count());
  // Starting from a non-null value shows that a refused query clears the pointer.
  void* pNone = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NOINTERFACE, pFromInner->QueryInterface(IID_IPin, &pNone));
  EXPECT_EQ(nullptr, pNone);
  EXPECT_EQ(E_POINTER, pInner->NonDelegatingQueryInterface(IID_IUnknown, nullptr));
  pFromInner->Release();
  pFromInterface->Release();
  pPersist->Release();
  EXPECT_EQ(1, pInner->Count());
  pInner->NonDelegatingRelease();
}

TEST(UnknownTest, AggregatedInterfacesForwardToTheOuterUnknown) {
  COuter outer;
  IPersist* pPersist = nullptr;
  ASSERT_EQ(S_OK, outer.QueryInterface(IID_IPersist, reinterpret_cast<void**>(&pPersist)));
  EXPECT_EQ(2, outer.m_cRef);
  // The reference for pPersist went to the outer object, 1 to 2, while the inner keeps the single
  // one its owner holds.
  EXPECT_EQ(1, outer.m_pInner->Count());
  IUnknown* pIdentity = nullptr;
  ASSERT_EQ(S_OK, pPersist->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&pIdentity)));
  EXPECT_EQ(static_cast<IUnknown*>(&outer), pIdentity);
  pIdentity->Release();
  pPersist->Release();
  EXPECT_EQ(1, outer.m_cRef);
  EXPECT_EQ(1, outer.m_pInner->Count());
}

// A pin whose owner aggregates the seeking pass-through object.
class CSeekingOwner : public IUnknown {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown)) return GetInterface(this, ppv);
    // m_pInner is the inner object's non-delegating unknown seen as an IUnknown, so this query is
    // answered there and does not come back to the owner.
    return m_pInner ? m_pInner->QueryInterface(riid, ppv) : E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_cRef); }
  STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--m_cRef); }
  LONG m_cRef = 1;
  IUnknown* m_pInner = nullptr;
};

TEST(PosPassThruTest, CreatesAnAggregatedSeekingObject) {
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  CPassThroughFilter* pFilter = new CPassThroughFilter();
  pFilter->NonDelegatingAddRef();
  {
    // The inner block ends the owner's life before the filter, whose pin the seeking object was
    // given, is released.
    CSeekingOwner owner;
    IPin* pPin = &pFilter->m_Input;
    EXPECT_EQ(E_POINTER, CreatePosPassThru(&owner, FALSE, pPin, nullptr));
    ASSERT_EQ(S_OK, CreatePosPassThru(&owner, FALSE, pPin, &owner.m_pInner));
    ASSERT_NE(nullptr, owner.m_pInner);
    EXPECT_EQ(1, owner.m_cRef);
    IMediaSeeking* pSeeking = nullptr;
    ASSERT_EQ(S_OK, owner.QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&pSeeking)));
    EXPECT_EQ(2, owner.m_cRef);
    IUnknown* pIdentity = nullptr;
    ASSERT_EQ(S_OK, pSeeking->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&pIdentity)));
    EXPECT_EQ(static_cast<IUnknown*>(&owner), pIdentity);
    pIdentity->Release();
    pSeeking->Release();
    // Gives back the creation reference. It counts on the inner object itself, so the owner's
    // count stays 1.
    owner.m_pInner->Release();
    EXPECT_EQ(1, owner.m_cRef);
  }
  pFilter->NonDelegatingRelease();
  CoUninitialize();
}

}  // namespace
