// The in-memory registry: nested keys, values and the error codes of each call.
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Drives the registry calls under HKEY_CLASSES_ROOT and checks the status, sizes and contents they
// give. The registry outlives each fixture object, so it is cleared both before and after a test,
// and every test may assume that it starts empty. Create and SetString build up the state, while
// Open only asks whether a path exists. Handles from Create belong to the test, which closes them
// with RegCloseKey.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override { ZmHostRegistryClear(); }
  void TearDown() override { ZmHostRegistryClear(); }

  // Gives back an open handle that the caller must close. On failure the path is reported and the
  // handle stays null, as a function that returns a value cannot use ASSERT.
  static HKEY Create(LPCWSTR path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS)
        << path;
    return key;
  }

  // An existence check: the handle is closed again at once, so that only the status reaches the
  // caller and nothing is left open.
  static LSTATUS Open(LPCWSTR path) {
    HKEY key = nullptr;
    const LSTATUS status = RegOpenKeyExW(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &key);
    if (status == ERROR_SUCCESS) RegCloseKey(key);
    return status;
  }

  // The registry counts string data in bytes and the terminating null belongs to it, hence size()
  // + 1: "Zelmar" is stored as 7 * sizeof(WCHAR) bytes. A null name sets the default value of the
  // key.
  static void SetString(HKEY key, LPCWSTR name, const std::wstring& text) {
    EXPECT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR))),
              ERROR_SUCCESS);
  }
};

TEST_F(Registry, CreatesNestedKeysAndReportsWhetherNew) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  // One call creates the whole path; the levels above InprocServer32 come into being with it,
  // which the check on CLSID\{X} below relies on.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L"CLSID\\{X}\\InprocServer32", 0, nullptr, 0,
                            KEY_WRITE, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
  RegCloseKey(key);
  EXPECT_EQ(Open(L"CLSID\\{X}"), ERROR_SUCCESS);
  EXPECT_EQ(Open(L"clsid\\{x}\\inprocserver32"), ERROR_SUCCESS);  // names compare without case
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L"CLSID\\{X}", 0, nullptr, 0, KEY_WRITE, nullptr,
                            &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
  RegCloseKey(key);
  EXPECT_EQ(Open(L"CLSID\\{Y}"), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, QueriesStringAndNumberValues) {
  HKEY key = Create(L"CLSID\\{X}");
  SetString(key, nullptr, L"Zelmar");
  const DWORD merit = 0x00400000;
  EXPECT_EQ(RegSetValueExW(key, L"Merit", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&merit),
                           sizeof(merit)),
            ERROR_SUCCESS);

  DWORD type = 0;
  DWORD size = 0;
  // With no data buffer the call fills in only the type and the size in bytes, terminating null
  // included.
  EXPECT_EQ(RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &size),
            ERROR_SUCCESS);  // size only
  EXPECT_EQ(type, DWORD(REG_SZ));
  EXPECT_EQ(size, 7 * sizeof(WCHAR));
  WCHAR text[7] = {};
  // size still holds the 7 * sizeof(WCHAR) of the query above, which is exactly the capacity of
  // text.
  EXPECT_EQ(RegQueryValueExW(key, L"", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(text), L"Zelmar");

  DWORD value = 0;
  // size is read as the buffer's capacity and overwritten with the data's size, so it has to be
  // set again before each query.
  size = sizeof(value);
  // The value was stored as Merit; value names, like key names, are found whatever their case.
  EXPECT_EQ(RegQueryValueExW(key, L"merit", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_EQ(value, merit);
  RegCloseKey(key);
}

TEST_F(Registry, TooSmallABufferGivesMoreDataAndTheSizeNeeded) {
  HKEY key = Create(L"Key");
  SetString(key, L"Name", L"ThreadingModel");
  WCHAR text[4] = {};
  // Capacity in bytes, room for 4 characters. "ThreadingModel" has 14 letters and a terminating
  // null, so the call asks for 15 characters.
  DWORD size = sizeof(text);
  EXPECT_EQ(RegQueryValueExW(key, L"Name", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, 15 * sizeof(WCHAR));
  RegCloseKey(key);
}

TEST_F(Registry, MissingValuesAndKeysGiveFileNotFound) {
  HKEY key = Create(L"Key");
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(key, L"Absent", nullptr, nullptr, nullptr, &size),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueW(key, L"Absent"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyW(key, L"Absent"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(Registry, DeleteKeyRefusesAKeyWithSubkeys) {
  // Creating the leaf also makes A and A\B. The handle is closed at once because only the keys are
  // wanted.
  RegCloseKey(Create(L"A\\B\\C"));
  // B still has the subkey C, so the call is refused and removes nothing. The deletions that
  // follow succeed because they go from the leaf upwards.
  EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, L"A\\B"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Open(L"A\\B\\C"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, L"A\\B\\C"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, L"A\\B"), ERROR_SUCCESS);
  EXPECT_EQ(Open(L"A\\B"), ERROR_FILE_NOT_FOUND);
  // Only the last key of the path is deleted; its parent A stays.
  EXPECT_EQ(Open(L"A"), ERROR_SUCCESS);
}

TEST_F(Registry, DeleteTreeRemovesEverythingBelow) {
  RegCloseKey(Create(L"A\\B\\C"));
  RegCloseKey(Create(L"A\\D"));
  // Unlike RegDeleteKeyW this accepts subkeys, and it removes A itself too, so that a second call
  // finds nothing.
  EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, L"A"), ERROR_SUCCESS);
  EXPECT_EQ(Open(L"A"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, L"A"), ERROR_FILE_NOT_FOUND);
}

// A handle outlives its key: using it reports ERROR_KEY_DELETED, but it is still a valid handle
// that has to be closed. The first close ends it, so the second is refused.
TEST_F(Registry, AnOpenHandleToADeletedKeyReportsItDeleted) {
  HKEY key = Create(L"Gone");
  EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, L"Gone"), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(key, L"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>("\0\0\0\0"), 4),
            ERROR_KEY_DELETED);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, EnumeratesSubkeysInOrderOfName) {
  // Created out of order, so that an enumeration in order of creation would give beta first and
  // fail.
  for (LPCWSTR path : {L"P\\beta", L"P\\Alpha", L"P\\gamma"}) RegCloseKey(Create(path));
  HKEY key = Create(L"P");
  const wchar_t* expected[] = {L"Alpha", L"beta", L"gamma"};
  for (DWORD i = 0; i < 3; ++i) {
    WCHAR name[16];
    // length goes in as the capacity in characters and comes back as the name's length without the
    // terminating null. It must therefore be reset for each call; after "beta" it would allow only
    // 4.
    DWORD length = 16;
    EXPECT_EQ(RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(name), expected[i]);
    EXPECT_EQ(length, std::wstring(expected[i]).size());
  }
  WCHAR name[16];
  DWORD length = 16;
  EXPECT_EQ(RegEnumKeyExW(key, 3, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
  // "Alpha" needs 5 characters and a terminating null, so a capacity of 3 is too small.
  length = 3;
  EXPECT_EQ(RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_MORE_DATA);
  RegCloseKey(key);
}

TEST_F(Registry, SetValueWritesTheDefaultStringOfASubkey) {
  // The registry is empty at this point, so the call creates the path as well as setting the
  // value. The whole string is stored although the size passed is 0.
  EXPECT_EQ(RegSetValueW(HKEY_CLASSES_ROOT, L"CLSID\\{X}", REG_SZ, L"Name", 0), ERROR_SUCCESS);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyW(HKEY_CLASSES_ROOT, L"CLSID\\{X}", &key), ERROR_SUCCESS);
  WCHAR text[8] = {};
  DWORD size = sizeof(text);
  EXPECT_EQ(RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(text), L"Name");
  RegCloseKey(key);
}

// Thread n, passed inside the pointer parameter, writes K0 to K99 below its own key Shared\Tn. The
// threads never write the same leaf, but they race to create Shared and change the registry at the
// same time. The exit code is 1 as soon as a key cannot be created.
DWORD WINAPI WriteKeys(LPVOID p) {
  const int thread = static_cast<int>(reinterpret_cast<INT_PTR>(p));
  for (DWORD i = 0; i < 100; ++i) {
    const std::wstring path = L"Shared\\T" + std::to_wstring(thread) + L"\\K" + std::to_wstring(i);
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
      return 1;
    }
    RegSetValueExW(key, L"i", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), sizeof(i));
    RegCloseKey(key);
  }
  return 0;
}

TEST_F(Registry, ThreadsWritingAtOnceLoseNothing) {
  HANDLE threads[4];
  for (int t = 0; t < 4; ++t) {
    threads[t] = CreateThread(nullptr, 0, WriteKeys,
                              reinterpret_cast<LPVOID>(static_cast<INT_PTR>(t)), 0, nullptr);
  }
  ASSERT_EQ(WaitForMultipleObjects(4, threads, TRUE, 10000), WAIT_OBJECT_0);
  for (HANDLE thread : threads) {
    // Starts as a failure, so that a call that does not deliver the exit code cannot pass.
    DWORD code = 1;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(thread);
  }
  for (int t = 0; t < 4; ++t) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyW(HKEY_CLASSES_ROOT, (L"Shared\\T" + std::to_wstring(t)).c_str(), &key),
              ERROR_SUCCESS);
    DWORD count = 0;
    WCHAR name[16];
    // count is both the index asked for and the number found: indices run from 0 without gaps, so
    // the first call that fails, at index 100, leaves the total. length is reset on each pass
    // because the call overwrites it.
    for (DWORD length = 16; RegEnumKeyExW(key, count, name, &length, nullptr, nullptr, nullptr,
                                          nullptr) == ERROR_SUCCESS;
         length = 16) {
      ++count;
    }
    EXPECT_EQ(count, 100u);
    RegCloseKey(key);
  }
}

TEST_F(Registry, ClearEmptiesTheRegistry) {
  RegCloseKey(Create(L"CLSID\\{X}"));
  ZmHostRegistryClear();
  // CLSID was the top of the path created, so its absence shows that parents go as well as leaves.
  EXPECT_EQ(Open(L"CLSID"), ERROR_FILE_NOT_FOUND);
}

}  // namespace
