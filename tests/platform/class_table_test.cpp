// Class lookup of CoCreateInstance: built-in classes, servers named in the
// registry (the test server library), unknown classes; and unloading.
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <string>

// {5A0C1E8B-3F6D-4B2A-9C7E-1D2F3A4B5C6D}, the test server's class.
DEFINE_GUID(CLSID_ZmTestServerObject, 0x5A0C1E8B, 0x3F6D, 0x4B2A, 0x9C, 0x7E, 0x1D, 0x2F, 0x3A,
            0x4B, 0x5C, 0x6D);

namespace {

const wchar_t kServerKey[] = L"CLSID\\{5A0C1E8B-3F6D-4B2A-9C7E-1D2F3A4B5C6D}\\InprocServer32";

// Each test starts with a registry that holds just the test server's entry, so a lookup finds
// either that server or a class built into the host.
class ClassTable : public ::testing::Test {
 protected:
  void SetUp() override {
    ZmHostRegistryClear();
    const std::string path = ZM_TEST_SERVER_PATH;
    server_.assign(path.begin(), path.end());
    ASSERT_EQ(RegSetValueW(HKEY_CLASSES_ROOT, kServerKey, REG_SZ, server_.c_str(), 0),
              ERROR_SUCCESS);
  }
  // Libraries are let go before the registry is cleared, so a server loaded by one test is offered
  // for unloading before the next SetUp.
  void TearDown() override {
    CoFreeUnusedLibraries();
    ZmHostRegistryClear();
  }

  // Gives null when the library is not loaded or lacks the export. GetModuleHandleW takes no
  // reference, so the pointer is usable only while something else keeps the library mapped.
  template <typename T>
  T ServerFunction(const char* name) {
    HMODULE module = GetModuleHandleW(server_.c_str());
    // Through void (*)(), the generic function pointer type, as for any GetProcAddress result.
    return module ? reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)))
                  : nullptr;
  }

  std::wstring server_;
};

TEST_F(ClassTable, CreatesAnObjectOfAServerNamedInTheRegistry) {
  IPersist* object = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ZmTestServerObject, nullptr, CLSCTX_INPROC_SERVER, IID_IPersist,
                             reinterpret_cast<void**>(&object)),
            S_OK);
  CLSID clsid = {};
  EXPECT_EQ(object->GetClassID(&clsid), S_OK);
  EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_ZmTestServerObject));
  object->Release();

  // SetUp cleared the registry and wrote only the CLSID entry, so a ZmTestServer key found here
  // was added since then, while the object was being made.
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyW(HKEY_CLASSES_ROOT, L"ZmTestServer", &key),
            ERROR_SUCCESS);  // one registry for both
  RegCloseKey(key);
}

TEST_F(ClassTable, TheOuterUnknownReachesTheServersFactory) {
  IUnknown* object = nullptr;
  IUnknown* outer = reinterpret_cast<IUnknown*>(this);  // only compared, never called
  EXPECT_EQ(CoCreateInstance(CLSID_ZmTestServerObject, outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(object, nullptr);
  // The refused creation must leave the library loaded, since this lookup works on a loaded module
  // only.
  auto lastOuter = ServerFunction<IUnknown* (*)()>("ZmTestServerLastOuter");
  ASSERT_NE(lastOuter, nullptr);
  EXPECT_EQ(lastOuter(), outer);
}

TEST_F(ClassTable, UnknownClassesAreNotRegistered) {
  const GUID unknown = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
  // Starts as a non-null value so that the null check below proves the failing call cleared the
  // output.
  IUnknown* object = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
}

TEST_F(ClassTable, AServerThatCannotBeLoadedFails) {
  // Replaces the path SetUp wrote under the same key. Any failure code is accepted below.
  ASSERT_EQ(RegSetValueW(HKEY_CLASSES_ROOT, kServerKey, REG_SZ, L"/nonexistent/libnothing.so", 0),
            ERROR_SUCCESS);
  IUnknown* object = nullptr;
  EXPECT_TRUE(FAILED(CoCreateInstance(CLSID_ZmTestServerObject, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IUnknown, reinterpret_cast<void**>(&object))));
  EXPECT_EQ(object, nullptr);
}

TEST_F(ClassTable, BuiltInClassesNeedNoRegistration) {
  // Removes the server entry too, so success in the loop cannot come from the registry.
  ZmHostRegistryClear();
  for (const GUID* clsid : {&CLSID_SeekingPassThru, &CLSID_FilterMapper2}) {
    IUnknown* object = nullptr;
    EXPECT_EQ(CoCreateInstance(*clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    if (object) object->Release();
  }
  // The contrast to the loop: this class has an identifier but no built-in implementation, so with
  // an empty registry it ends as not registered.
  IUnknown* object = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_FilterMapper, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);
}

// With n calls counted at the start, the first sweep makes n + 1 and is refused because the object
// lives. After Release the second makes n + 2 and is agreed to. A third sweep leaves n + 2, as the
// library is no longer on the list.
TEST_F(ClassTable, UnusedLibrariesAreAskedAndUnloadedOnlyWhenTheyAgree) {
  IPersist* object = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ZmTestServerObject, nullptr, CLSCTX_INPROC_SERVER, IID_IPersist,
                             reinterpret_cast<void**>(&object)),
            S_OK);
  auto calls = ServerFunction<LONG (*)()>("ZmTestServerCanUnloadCalls");
  ASSERT_NE(calls, nullptr);
  const LONG before = calls();
  CoFreeUnusedLibraries();  // an object is alive: the library stays
  EXPECT_EQ(calls(), before + 1);
  object->Release();
  CoFreeUnusedLibraries();  // now it agrees and is let go
  // Looked up again because the earlier pointer dangles if the sweep really unmapped the library.
  calls = ServerFunction<LONG (*)()>("ZmTestServerCanUnloadCalls");
  if (calls) {  // still mapped (the system may keep it): it was asked once more, then forgotten
    EXPECT_EQ(calls(), before + 2);
    CoFreeUnusedLibraries();
    EXPECT_EQ(calls(), before + 2);
  }
}

}  // namespace
