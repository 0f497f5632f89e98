// DllGetClassObject, the class factory and DllCanUnloadNow over the test templates.
#include <gtest/gtest.h>

#include "baseclasses/class_factory.h"
#include "baseclasses/module_entry.h"
#include "tests/module/test_templates.h"

namespace {

using namespace test_templates;

// Stands for a result pointer that the caller left uninitialised: finding nullptr after a failed
// call proves that the call cleared it. It is never dereferenced.
void* const kGarbage = reinterpret_cast<void*>(0x1234);

// An outer object for aggregation; not a module object.
struct COuter : IUnknown {
  STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  // Nothing is counted or freed, so the object can live on a test's stack. The 1 also differs from
  // the 0 that a created object's last release must return.
  STDMETHODIMP_(ULONG) Release() override { return 1; }
};

// The counts of objects and locks belong to the whole module, so a leak in one case would disturb
// the next. Checking before and after each case pins it to the one that caused it.
class ClassFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.Reset();
    ASSERT_EQ(DllCanUnloadNow(), S_OK) << "an earlier case left an object alive";
  }
  void TearDown() override { EXPECT_EQ(DllCanUnloadNow(), S_OK) << "object or lock left behind"; }

  // Returns a factory with one reference that the caller must release, or TearDown fails. ASSERT
  // needs a function returning void, so this uses EXPECT and callers check for nullptr themselves.
  IClassFactory* Factory(const CLSID& clsid) {
    IClassFactory* pFactory = nullptr;
    EXPECT_EQ(DllGetClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&pFactory)),
              S_OK);
    return pFactory;
  }
};

struct ClassObjectCase {
  const char* name;
  const CLSID* clsid;
  const IID* iid;
  HRESULT hr;
};

// The last row fixes which error wins: with both class and interface unknown, it is the interface
// error. A class whose creation fails still hands out its factory; the error appears only in
// CreateInstance.
const ClassObjectCase kClassObjectCases[] = {
    {"class factory", &kClsidPlain, &IID_IClassFactory, S_OK},
    {"unknown", &kClsidFilter, &IID_IUnknown, S_OK},
    {"last template", &kClsidFailsWithObject, &IID_IClassFactory, S_OK},
    {"other interface", &kClsidFilter, &IID_IPersist, E_NOINTERFACE},
    {"unknown class", &kClsidUnknown, &IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
    {"unknown class and interface", &kClsidUnknown, &IID_IPersist, E_NOINTERFACE},
};

TEST_F(ClassFactoryTest, DllGetClassObjectAnswersEachCase) {
  for (const ClassObjectCase& c : kClassObjectCases) {
    SCOPED_TRACE(c.name);
    void* pv = kGarbage;
    EXPECT_EQ(DllGetClassObject(*c.clsid, *c.iid, &pv), c.hr);
    if (FAILED(c.hr)) {
      EXPECT_EQ(pv, nullptr);
      continue;
    }
    ASSERT_NE(pv, nullptr);
    // One reference: the factory is a live object until it is released.
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    EXPECT_EQ(static_cast<IUnknown*>(pv)->Release(), 0u);
  }
}

TEST_F(ClassFactoryTest, DllGetClassObjectRefusesNullResult) {
  EXPECT_EQ(DllGetClassObject(kClsidPlain, IID_IClassFactory, nullptr), E_POINTER);
}

TEST_F(ClassFactoryTest, FactoryAnswersItsInterfacesOnly) {
  IClassFactory* pFactory = Factory(kClsidPlain);
  ASSERT_NE(pFactory, nullptr);
  IUnknown* pUnk = nullptr;
  EXPECT_EQ(pFactory->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&pUnk)), S_OK);
  EXPECT_EQ(pUnk, static_cast<IUnknown*>(pFactory));
  pUnk->Release();
  void* pv = kGarbage;
  EXPECT_EQ(pFactory->QueryInterface(IID_IPersist, &pv), E_NOINTERFACE);
  EXPECT_EQ(pv, nullptr);
  // The first query's reference was released above and the refused query must not have added one,
  // so this is the last.
  EXPECT_EQ(pFactory->Release(), 0u);
}

struct CreateCase {
  const char* name;
  const CLSID* clsid;
  bool bAggregate;
  const IID* iid;
  HRESULT hr;
  // Expected creation attempts, not surviving objects: a failed creation counts 1 as well.
  int nCreated;
};

// COM lets an aggregated object be requested only as IUnknown, so the other request is refused
// with 0 creations. That a plain object lacks an interface shows only once it exists, hence 1, and
// it must then be destroyed again.
const CreateCase kCreateCases[] = {
    {"object", &kClsidPlain, false, &IID_IUnknown, S_OK, 1},
    {"interface the object lacks", &kClsidPlain, false, &IID_IPersist, E_NOINTERFACE, 1},
    {"aggregated", &kClsidPlain, true, &IID_IUnknown, S_OK, 1},
    {"aggregated asking another interface", &kClsidPlain, true, &IID_IClassFactory, E_NOINTERFACE,
     0},
    {"no object", &kClsidNoObject, false, &IID_IUnknown, E_OUTOFMEMORY, 1},
    {"creation fails", &kClsidFails, false, &IID_IUnknown, kCreateError, 1},
    {"creation fails with an object", &kClsidFailsWithObject, false, &IID_IUnknown, kCreateError,
     1},
};

TEST_F(ClassFactoryTest, CreateInstanceAnswersEachCase) {
  COuter outer;
  for (const CreateCase& c : kCreateCases) {
    SCOPED_TRACE(c.name);
    // SetUp resets the record once per test, but the counts below are per row.
    g_calls.Reset();
    IClassFactory* pFactory = Factory(*c.clsid);
    ASSERT_NE(pFactory, nullptr);
    LPUNKNOWN pOuter = c.bAggregate ? &outer : nullptr;
    void* pv = kGarbage;
    EXPECT_EQ(pFactory->CreateInstance(pOuter, *c.iid, &pv), c.hr);
    EXPECT_EQ(g_calls.nCreated.load(), c.nCreated);
    if (c.nCreated) {
      EXPECT_EQ(g_calls.pLastOuter.load(), pOuter);
    }
    if (SUCCEEDED(c.hr)) {
      ASSERT_NE(pv, nullptr);
      // For the aggregated row, 0 shows that pv is the new object's own IUnknown: a release passed
      // on to the outer object would return 1.
      EXPECT_EQ(static_cast<IUnknown*>(pv)->Release(), 0u);
    } else {
      EXPECT_EQ(pv, nullptr);
    }
    // The factory is itself a live object, so it has to go before the unload check.
    pFactory->Release();
    // Whatever the outcome, no object outlives its last reference.
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
  }
}

TEST_F(ClassFactoryTest, CreateInstanceRefusesNullResult) {
  IClassFactory* pFactory = Factory(kClsidPlain);
  ASSERT_NE(pFactory, nullptr);
  EXPECT_EQ(pFactory->CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);
  EXPECT_EQ(g_calls.nCreated.load(), 0);
  pFactory->Release();
}

TEST_F(ClassFactoryTest, ObjectKeepsModuleLoadedAfterFactoryIsGone) {
  IClassFactory* pFactory = Factory(kClsidPlain);
  ASSERT_NE(pFactory, nullptr);
  IUnknown* pObject = nullptr;
  ASSERT_EQ(pFactory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&pObject)),
            S_OK);
  pFactory->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  pObject->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST_F(ClassFactoryTest, LocksKeepModuleLoadedUntilEachIsUnlocked) {
  IClassFactory* pFactory = Factory(kClsidPlain);
  ASSERT_NE(pFactory, nullptr);
  EXPECT_EQ(pFactory->LockServer(TRUE), S_OK);
  EXPECT_EQ(pFactory->LockServer(TRUE), S_OK);
  pFactory->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);

  // Locks count per module, not per factory: another factory unlocks them.
  pFactory = Factory(kClsidFilter);
  ASSERT_NE(pFactory, nullptr);
  EXPECT_EQ(pFactory->LockServer(FALSE), S_OK);
  pFactory->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);

  pFactory = Factory(kClsidPlain);
  ASSERT_NE(pFactory, nullptr);
  EXPECT_EQ(pFactory->LockServer(FALSE), S_OK);
  // Two locks and two unlocks leave 0. DllCanUnloadNow would still answer S_FALSE because pFactory
  // is alive, so the lock state is asked directly.
  EXPECT_FALSE(CClassFactory::IsLocked());

  // Unlocks without a lock to match are ignored, so the next lock still holds the module.
  EXPECT_EQ(pFactory->LockServer(FALSE), S_OK);
  EXPECT_EQ(pFactory->LockServer(FALSE), S_OK);
  // Had the two extra unlocks taken the count to -2, this lock would only bring it to -1 instead
  // of 1.
  EXPECT_EQ(pFactory->LockServer(TRUE), S_OK);
  pFactory->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  pFactory = Factory(kClsidPlain);
  ASSERT_NE(pFactory, nullptr);
  EXPECT_EQ(pFactory->LockServer(FALSE), S_OK);
  pFactory->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST_F(ClassFactoryTest, DllEntryPointRecordsHandleAndCallsInitRoutines) {
  // g_hInst is shared by the whole module, so the made-up handle must not stay behind for later
  // tests.
  const HINSTANCE hSaved = g_hInst;
  HINSTANCE hModule = reinterpret_cast<HINSTANCE>(0x5a10000);
  EXPECT_TRUE(DllEntryPoint(hModule, DLL_PROCESS_ATTACH, nullptr));
  EXPECT_EQ(g_hInst, hModule);
  // Thread notifications must not reach the init routines: the list expected below holds TRUE for
  // the process attach, FALSE for the detach and nothing for this call.
  EXPECT_TRUE(DllEntryPoint(hModule, DLL_THREAD_ATTACH, nullptr));
  EXPECT_TRUE(DllEntryPoint(hModule, DLL_PROCESS_DETACH, nullptr));
  g_hInst = hSaved;

  // Only the filter template has an init routine.
  EXPECT_EQ(g_calls.initLoading, (std::vector<BOOL>{TRUE, FALSE}));
  ASSERT_EQ(g_calls.initClsid.size(), 2u);
  EXPECT_EQ(g_calls.initClsid[0], kClsidFilter);
  EXPECT_EQ(g_calls.initClsid[1], kClsidFilter);
}

}  // namespace
