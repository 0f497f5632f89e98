// The built module as a client meets it: loaded by path, registered through its
// exports, its classes created by COM from the registry, then unregistered.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/win32.h"
#include "include/ZMFramerateConverter.h"
#include "tests/module/registry_reader.h"

namespace {

using registry_reader::KeyExists;
using registry_reader::ReadString;
using registry_reader::ServerKey;

typedef HRESULT(STDAPICALLTYPE* ExportFn)();

class LoadedModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    m_hModule = LoadLibraryW(ZM_MODULE_PATH);
    ASSERT_NE(m_hModule, nullptr);
  }
  void TearDown() override {
    if (m_hModule) FreeLibrary(m_hModule);
    CoUninitialize();
  }
  HRESULT Call(const char* szExport) {
    ExportFn pfn = reinterpret_cast<ExportFn>(reinterpret_cast<void*>(GetProcAddress(m_hModule, szExport)));
    return pfn ? pfn() : E_FAIL;
  }

  HMODULE m_hModule = nullptr;
};

TEST_F(LoadedModuleTest, RegisteredClassesComeFromTheModuleUntilUnregistered) {
  WCHAR szPath[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(m_hModule, szPath, MAX_PATH), 0u);
  ASSERT_EQ(Call("DllRegisterServer"), S_OK);
  const std::wstring filterKey = ServerKey(CLSID_ZMFramerateConverter);
  EXPECT_EQ(ReadString(filterKey + L"\\InprocServer32", nullptr), szPath);
  EXPECT_EQ(ReadString(ServerKey(CLSID_ZMConverterProp) + L"\\InprocServer32", nullptr), szPath);

  IBaseFilter* pFilter = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ZMFramerateConverter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                             reinterpret_cast<void**>(&pFilter)),
            S_OK);
  IPropertyPage* pPage = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ZMConverterProp, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                             reinterpret_cast<void**>(&pPage)),
            S_OK);
  EXPECT_EQ(Call("DllCanUnloadNow"), S_FALSE);
  pPage->Release();
  pFilter->Release();
  EXPECT_EQ(Call("DllCanUnloadNow"), S_OK);

  ASSERT_EQ(Call("DllUnregisterServer"), S_OK);
  EXPECT_FALSE(KeyExists(filterKey));
  EXPECT_FALSE(KeyExists(ServerKey(CLSID_ZMConverterProp)));
  void* pv = &pv;
  EXPECT_NE(CoCreateInstance(CLSID_ZMFramerateConverter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, &pv),
            S_OK);
  EXPECT_EQ(pv, nullptr);
}

// A module whose path does not fit the path buffer refuses to register rather than
// registering a truncated path.
TEST(LoadedModuleCopy, RefusesToRegisterFromPathLongerThanMaxPath) {
  namespace fs = std::filesystem;
  const fs::path source = fs::path(ZM_MODULE_PATH);
  fs::path dir = fs::temp_directory_path() / "zm_long_module_path";
  while (dir.wstring().size() < MAX_PATH) dir /= std::string(40, 'd');
  std::error_code ec;
  fs::create_directories(dir, ec);
  const fs::path copy = dir / source.filename();
  fs::copy_file(source, copy, fs::copy_options::overwrite_existing, ec);
  ASSERT_FALSE(ec) << ec.message();

  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  HMODULE hCopy = LoadLibraryW(copy.wstring().c_str());
  if (hCopy) {
    auto pfn = reinterpret_cast<ExportFn>(reinterpret_cast<void*>(GetProcAddress(hCopy, "DllRegisterServer")));
    ASSERT_NE(pfn, nullptr);
    EXPECT_EQ(pfn(), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_FALSE(KeyExists(ServerKey(CLSID_ZMFramerateConverter)));
    FreeLibrary(hCopy);
  }
  CoUninitialize();
  fs::remove_all(fs::temp_directory_path() / "zm_long_module_path", ec);
  if (!hCopy) GTEST_SKIP() << "the system does not load a module from a path this long";
}

}  // namespace
