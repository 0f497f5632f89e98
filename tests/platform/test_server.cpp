// A small in-process server for the class-table tests: one class whose
// objects answer IPersist, and a count of live objects for DllCanUnloadNow.
#include "platform/win32.h"

#include <atomic>

#include "tests/support/fake_class_factory.h"

// {5A0C1E8B-3F6D-4B2A-9C7E-1D2F3A4B5C6D}
DEFINE_GUID(CLSID_ZmTestServerObject, 0x5A0C1E8B, 0x3F6D, 0x4B2A, 0x9C, 0x7E, 0x1D, 0x2F, 0x3A,
            0x4B, 0x5C, 0x6D);

namespace {

std::atomic<LONG> g_objects{0};
std::atomic<LONG> g_canUnloadCalls{0};
// Stored without AddRef, so it only records which pointer came in and does not keep the outer
// object alive.
IUnknown* g_lastOuter = nullptr;

class TestObject final : public IPersist {
 public:
  TestObject() { ++g_objects; }
  ~TestObject() { --g_objects; }
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPersist)) {
      *ppv = static_cast<IPersist*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override {
    // The new count goes into a local because references_ no longer exists once the object is
    // deleted.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  STDMETHODIMP GetClassID(CLSID* clsid) override {
    *clsid = CLSID_ZmTestServerObject;
    return S_OK;
  }

 private:
  // Starts at 1, the creator's own reference, which the factory routine gives back.
  std::atomic<ULONG> references_{1};
};

CFakeClassFactory g_factory([](IUnknown* outer, REFIID riid, void** ppv) {
  // Recorded before the aggregation check, so a refused outer is still seen by
  // ZmTestServerLastOuter.
  g_lastOuter = outer;
  if (outer) return CLASS_E_NOAGGREGATION;
  TestObject* object = new TestObject;
  const HRESULT hr = object->QueryInterface(riid, ppv);
  // On success the count goes 1, 2, 1 and the caller holds the last reference; when riid is
  // refused it goes 1, 0, which deletes the object and lowers g_objects again.
  object->Release();
  return hr;
});

}  // namespace

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  // Proves that the server and its client share one registry.
  RegSetValueW(HKEY_CLASSES_ROOT, L"ZmTestServer", REG_SZ, L"loaded", 0);
  if (!IsEqualCLSID(rclsid, CLSID_ZmTestServerObject)) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(riid, ppv);
}

STDAPI DllCanUnloadNow() {
  ++g_canUnloadCalls;
  // Only live TestObjects count here; references to g_factory do not hold the module.
  return g_objects == 0 ? S_OK : S_FALSE;
}

extern "C" LONG ZmTestServerCanUnloadCalls() { return g_canUnloadCalls; }
extern "C" IUnknown* ZmTestServerLastOuter() { return g_lastOuter; }
