// The built module as a client meets it: loaded by path, registered through its
// exports, its classes created by COM from the registry, then unregistered.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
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
    ExportFn pfn =
        reinterpret_cast<ExportFn>(reinterpret_cast<void*>(GetProcAddress(m_hModule, szExport)));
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
  ASSERT_EQ(CoCreateInstance(CLSID_ZMFramerateConverter, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IBaseFilter, reinterpret_cast<void**>(&pFilter)),
            S_OK);
  IPropertyPage* pPage = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ZMConverterProp, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IPropertyPage, reinterpret_cast<void**>(&pPage)),
            S_OK);
  EXPECT_EQ(Call("DllCanUnloadNow"), S_FALSE);
  pPage->Release();
  pFilter->Release();
  EXPECT_EQ(Call("DllCanUnloadNow"), S_OK);

  ASSERT_EQ(Call("DllUnregisterServer"), S_OK);
  EXPECT_FALSE(KeyExists(filterKey));
  EXPECT_FALSE(KeyExists(ServerKey(CLSID_ZMConverterProp)));
  void* pv = &pv;
  EXPECT_NE(CoCreateInstance(CLSID_ZMFramerateConverter, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IBaseFilter, &pv),
            S_OK);
  EXPECT_EQ(pv, nullptr);
}

// A scratch folder of its own under the temporary directory, removed with what it holds.
class ScratchFolder {
 public:
  ScratchFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_path =
        std::filesystem::temp_directory_path() / ("zm_module_copy_" + std::string(info->name()) +
                                                  "_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(m_path);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

// A UTF-8 text in UTF-16 (the host's narrow paths are UTF-8 whatever the locale).
std::wstring Wide(const std::string& utf8) {
  const int cch = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::wstring wide(cch > 0 ? cch - 1 : 0, L'\0');
  if (cch > 1) MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &wide[0], cch);
  return wide;
}

struct CopyCase {
  const char* name;
  std::string folder;  // a folder name in UTF-8, nested in itself until the path is long enough:
  size_t minUtf8;      // the copy's path has at least this many UTF-8 bytes
  bool withinMaxPath;  // and fewer than MAX_PATH UTF-16 units
};

// What DllRegisterServer of a copy whose path has MAX_PATH units or more answers: COM would
// create nothing from such a registration.
const HRESULT kPathTooLong = HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);

// A copy of the module in a folder of any name registers its real path, and COM then creates
// the filter from that copy: folders with Japanese and Cyrillic names (no 8-bit code page holds
// both) and a path longer than MAX_PATH bytes in UTF-8 but shorter in UTF-16 units. A path of
// MAX_PATH units or more is refused.
TEST(LoadedModuleCopy, RegistersItsRealPathFromAnyFolder) {
  namespace fs = std::filesystem;
  const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";  // "Japanese" in Japanese
  const std::string cyrillic = "\xD0\x96\xD1\x83\xD1\x80\xD0\xBD\xD0\xB0\xD0\xBB";
  const CopyCase cases[] = {
      {"japanese and cyrillic", japanese + "_" + cyrillic, 0, true},
      {"longer than MAX_PATH bytes", japanese + japanese + japanese + japanese + japanese,
       MAX_PATH + 40, true},
      {"longer than MAX_PATH units", std::string(40, 'd'), MAX_PATH + 40, false},
  };
  const fs::path source = fs::path(ZM_MODULE_PATH);
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    fs::path dir = scratch.path() / fs::u8path(c.folder);
    while ((dir / source.filename()).u8string().size() < c.minUtf8) dir /= fs::u8path(c.folder);
    const std::wstring copyPath = Wide((dir / source.filename()).u8string());
    ASSERT_EQ(copyPath.size() < MAX_PATH, c.withinMaxPath) << copyPath.size();
    std::error_code ec;
    fs::create_directories(dir, ec);
    ASSERT_FALSE(ec) << ec.message();
    fs::copy_file(source, dir / source.filename(), ec);
    ASSERT_FALSE(ec) << ec.message();

    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    HMODULE hCopy = LoadLibraryW(copyPath.c_str());
    if (!hCopy && !c.withinMaxPath) {
      CoUninitialize();
      continue;  // this system loads no module from a path that long
    }
    ASSERT_NE(hCopy, nullptr);
    auto call = [hCopy](const char* szExport) {
      auto pfn =
          reinterpret_cast<ExportFn>(reinterpret_cast<void*>(GetProcAddress(hCopy, szExport)));
      return pfn ? pfn() : E_FAIL;
    };
    if (!c.withinMaxPath) {
      EXPECT_EQ(call("DllRegisterServer"), kPathTooLong);
      EXPECT_FALSE(KeyExists(ServerKey(CLSID_ZMFramerateConverter)));
      FreeLibrary(hCopy);
      CoUninitialize();
      continue;
    }
    ASSERT_EQ(call("DllRegisterServer"), S_OK);
    EXPECT_EQ(ReadString(ServerKey(CLSID_ZMFramerateConverter) + L"\\InprocServer32", nullptr),
              copyPath);
    EXPECT_EQ(ReadString(ServerKey(CLSID_ZMConverterProp) + L"\\InprocServer32", nullptr),
              copyPath);
    IBaseFilter* pFilter = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_ZMFramerateConverter, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IBaseFilter, reinterpret_cast<void**>(&pFilter)),
              S_OK);
    if (pFilter) {
      // The object is the copy's: the copy now has an object alive.
      EXPECT_EQ(call("DllCanUnloadNow"), S_FALSE);
      pFilter->Release();
    }
    EXPECT_EQ(call("DllUnregisterServer"), S_OK);
    EXPECT_FALSE(KeyExists(ServerKey(CLSID_ZMFramerateConverter)));
    CoFreeUnusedLibraries();
    FreeLibrary(hCopy);
    CoUninitialize();
  }
}

}  // namespace
