// CPersistStream: the version field written and parsed, the dirty rule, the size.
#include "baseclasses/persist_stream.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "tests/control/scripted_stream.h"

namespace {

// A persistent object whose data are four bytes "DATA"; ReadFromStream records where
// the stream stood when it was called and reads nothing.
class CTestPersist : public CPersistStream {
 public:
  // Both arguments are null because each test object stands alone, with no outer object and no
  // place to report a construction result.
  CTestPersist() : CPersistStream(nullptr, nullptr) {}

  STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are fixed and nothing is ever deleted here, since the tests keep these objects on
  // the stack.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP GetClassID(CLSID* pClsid) override {
    *pClsid = GUID{};
    return S_OK;
  }

  HRESULT WriteToStream(IStream* pStream) override {
    // A failure set by the test returns before the stream is touched, so a failed data write
    // leaves only the version field behind.
    if (FAILED(m_hrWrite)) return m_hrWrite;
    return pStream->Write("DATA", 4, nullptr);
  }
  HRESULT ReadFromStream(IStream* pStream) override {
    // The cast is unchecked, so each stream given to Load in these tests must be a
    // CScriptedStream. The position is in bytes.
    m_nReadAt = static_cast<int>(static_cast<CScriptedStream*>(pStream)->m_nPos);
    return m_hrRead;
  }
  // Deliberately not the four bytes written, as this is an upper bound; GetSizeMax adds the
  // version field to it.
  int SizeMax() override { return 8; }
  DWORD GetSoftwareVersion() override { return m_dwVersion; }

  // The stored version is unsigned; the cast lets a test compare with -1 instead of 4294967295.
  LONG FileVersion() const { return static_cast<LONG>(mPS_dwFileVersion); }
  void Change() { SetDirty(TRUE); }

  DWORD m_dwVersion = 0;
  HRESULT m_hrWrite = S_OK;
  HRESULT m_hrRead = S_OK;
  int m_nReadAt = -1;  // stream position at ReadFromStream; -1: not called
};

// Two bytes for each character, so the twelve characters of a full version field become 24 bytes.
std::vector<BYTE> Utf16Le(const std::string& text) {
  std::vector<BYTE> bytes;
  AppendUtf16Le(bytes, text.data(), text.size());
  return bytes;
}

// The sign takes the place of the first digit, so the width stays the same: 7 gives ten zeros and
// a 7, -1 gives a minus, nine zeros and a 1. INT_MIN has ten digits and fills the field with no
// padding.
TEST(PersistVersionField, PrintsElevenDigitsAndASpace) {
  const struct {
    int nVersion;
    const char* text;
  } cases[] = {
      {0, "00000000000 "},       {7, "00000000007 "},       {-1, "-0000000001 "},
      {INT_MAX, "02147483647 "}, {INT_MIN, "-2147483648 "},
  };
  for (const auto& c : cases) {
    BYTE field[kPersistVersionFieldBytes];
    FormatPersistVersionField(c.nVersion, field);
    // Comparing whole vectors also checks the length: the field must be exactly 24 bytes, with no
    // NUL after the space.
    EXPECT_EQ(std::vector<BYTE>(field, field + sizeof field), Utf16Le(c.text)) << c.text;
  }
}

TEST(PersistStreamSave, WritesTheVersionFieldThenTheData) {
  CTestPersist object;
  CScriptedStream stream;
  ASSERT_EQ(object.Save(&stream, TRUE), S_OK);
  std::vector<BYTE> expected = Utf16Le("00000000000 ");
  // The data follow as raw bytes, not as UTF-16, which makes 28 bytes in all.
  expected.insert(expected.end(), {'D', 'A', 'T', 'A'});
  EXPECT_EQ(stream.m_Data, expected);

  // As a DWORD this is 4294967284, yet the field must show it as a signed number.
  object.m_dwVersion = static_cast<DWORD>(-12);
  CScriptedStream negative;
  ASSERT_EQ(object.Save(&negative, TRUE), S_OK);
  EXPECT_EQ(std::vector<BYTE>(negative.m_Data.begin(), negative.m_Data.begin() + 24),
            Utf16Le("-0000000012 "));
}

// A change marks the object dirty; a save that keeps the flag leaves it as it was, clean or
// dirty, and only a save that clears it makes the object clean.
TEST(PersistStreamSave, OnlyASaveThatClearsTheFlagMakesTheObjectClean) {
  CTestPersist object;
  EXPECT_EQ(object.IsDirty(), S_FALSE);
  CScriptedStream first;
  ASSERT_EQ(object.Save(&first, FALSE), S_OK);
  EXPECT_EQ(object.IsDirty(), S_FALSE);
  object.Change();
  EXPECT_EQ(object.IsDirty(), S_OK);
  CScriptedStream second;
  ASSERT_EQ(object.Save(&second, FALSE), S_OK);
  EXPECT_EQ(object.IsDirty(), S_OK);
  CScriptedStream third;
  ASSERT_EQ(object.Save(&third, TRUE), S_OK);
  EXPECT_EQ(object.IsDirty(), S_FALSE);
}

TEST(PersistStreamSave, FailuresAreReturnedAndLeaveTheDirtyFlag) {
  CTestPersist object;
  object.Change();
  CScriptedStream versionFails;
  // Writes count from zero, so this fails the version field. The single write counted below shows
  // that Save stops there and does not go on to the data.
  versionFails.m_nFailingWrite = 0;
  versionFails.m_hrFailure = STG_E_MEDIUMFULL;
  EXPECT_EQ(object.Save(&versionFails, TRUE), STG_E_MEDIUMFULL);
  EXPECT_EQ(versionFails.m_nWrites, 1);
  EXPECT_EQ(object.IsDirty(), S_OK);

  // Now the version field is written and WriteToStream fails. The object is still dirty from the
  // first failure, so the flag needs no new setting.
  object.m_hrWrite = E_FAIL;
  CScriptedStream dataFails;
  EXPECT_EQ(object.Save(&dataFails, TRUE), E_FAIL);
  EXPECT_EQ(object.IsDirty(), S_OK);
}

TEST(PersistStream, SizeMaxAndNullPointers) {
  CTestPersist object;
  ULARGE_INTEGER size;
  size.QuadPart = 0;
  EXPECT_EQ(object.GetSizeMax(&size), S_OK);
  // 24 bytes of version field plus the 8 that SizeMax returns.
  EXPECT_EQ(size.QuadPart, 32u);
  EXPECT_EQ(object.GetSizeMax(nullptr), E_POINTER);
  EXPECT_EQ(object.Load(nullptr), E_POINTER);
  EXPECT_EQ(object.Save(nullptr, TRUE), E_POINTER);
}

struct LoadCase {
  const char* name;
  std::string field;  // code units, as ASCII (a NUL is allowed)
  HRESULT hr;
  LONG nVersion;
};

TEST(PersistStreamLoad, ParsesTheVersionFieldThenHandsOverTheStream) {
  using namespace std::string_literals;
  // The field ends at its first terminator, not at a fixed width. The s suffix on the NUL case
  // keeps the NUL, which a plain literal would lose on conversion to std::string. 4294967297 is
  // 2^32 + 1, so it wraps to 1.
  const LoadCase cases[] = {
      {"zero", "00000000000 ", S_OK, 0},
      {"seven", "00000000007 ", S_OK, 7},
      {"minus one", "-0000000001 ", S_OK, -1},
      {"tab", "00000000003\t", S_OK, 3},
      {"line feed", "00000000003\n", S_OK, 3},
      {"carriage return", "00000000003\r", S_OK, 3},
      {"nul", "00000000003\0"s, S_OK, 3},
      {"starts with a space", " ", S_OK, 0},
      {"short field", "42 ", S_OK, 42},
      {"long field", "0000000000000000009 ", S_OK, 9},
      {"most negative", "-2147483648 ", S_OK, INT_MIN},
      {"wraps unsigned", "04294967297 ", S_OK, 1},
      {"lone minus", "- ", S_OK, 0},
      {"letter among digits", "0000a000000 ", VFW_E_INVALID_FILE_FORMAT, 0},
      {"letter first", "x0000000000 ", VFW_E_INVALID_FILE_FORMAT, 0},
      {"plus sign", "+0000000001 ", VFW_E_INVALID_FILE_FORMAT, 0},
      {"second minus", "--000000001 ", VFW_E_INVALID_FILE_FORMAT, 0},
      {"minus after digits", "0-000000001 ", VFW_E_INVALID_FILE_FORMAT, 0},
      {"empty stream", "", VFW_E_INVALID_FILE_FORMAT, 0},
      {"ends among digits", "0000000", VFW_E_INVALID_FILE_FORMAT, 0},
  };
  for (const LoadCase& c : cases) {
    CTestPersist object;
    // Loading version 5 first makes the expected 0 of the refused fields meaningful: it shows that
    // the failed load cleared the old version. That load also sets m_nReadAt, hence the reset.
    CScriptedStream earlier(Utf16Le("00000000005 "));
    ASSERT_EQ(object.Load(&earlier), S_OK);
    object.m_nReadAt = -1;
    CScriptedStream stream(Utf16Le(c.field));
    EXPECT_EQ(object.Load(&stream), c.hr) << c.name;
    EXPECT_EQ(object.FileVersion(), c.nVersion) << c.name;
    // The data are read from wherever the terminator left the stream.
    const int nReadAt = c.hr == S_OK ? static_cast<int>(2 * c.field.size()) : -1;
    // A full field leaves the stream at byte 24, "42 " at byte 6. After a refused field the value
    // is still -1, as ReadFromStream must not be called.
    EXPECT_EQ(object.m_nReadAt, nReadAt) << c.name;
  }
}

TEST(PersistStreamLoad, StopsAtAHalfCodeUnit) {
  CTestPersist object;
  std::vector<BYTE> bytes = Utf16Le("0000");
  bytes.push_back('0');
  CScriptedStream stream(bytes);
  EXPECT_EQ(object.Load(&stream), VFW_E_INVALID_FILE_FORMAT);
  EXPECT_EQ(object.m_nReadAt, -1);
  // All nine bytes are consumed, four whole code units and the odd byte, before the load is
  // refused.
  EXPECT_EQ(stream.m_nPos, bytes.size());
}

TEST(PersistStreamLoad, AFailingReadIsReturnedAndClearsTheVersion) {
  // Load must not read past the terminator, where the data start, so the failing reads run from
  // the first to the last code unit of the twelve.
  for (int nFailing : {0, 1, 5, 11}) {
    CTestPersist object;
    CScriptedStream earlier(Utf16Le("00000000005 "));
    ASSERT_EQ(object.Load(&earlier), S_OK);
    object.m_nReadAt = -1;
    CScriptedStream stream(Utf16Le("00000000009 "));
    stream.m_nFailingRead = nFailing;
    EXPECT_EQ(object.Load(&stream), STG_E_READFAULT) << nFailing;
    EXPECT_EQ(object.FileVersion(), 0) << nFailing;
    // The failing read is the last one: Load neither retries nor reads on.
    EXPECT_EQ(stream.m_nReads, nFailing + 1) << nFailing;
    EXPECT_EQ(object.m_nReadAt, -1) << nFailing;
  }
}

// What a load takes is what the stream holds, so a successful load leaves the object clean;
// a load that fails, in the version field or in the data, leaves the flag as it was.
TEST(PersistStreamLoad, ASuccessfulLoadMakesTheObjectClean) {
  // For IsDirty, S_OK means dirty and S_FALSE clean. The bad field fails although hrRead is S_OK,
  // because ReadFromStream is not reached.
  const struct {
    const char* name;
    std::string field;
    HRESULT hrRead;  // ReadFromStream's answer
    HRESULT hr;
    HRESULT hrDirty;  // IsDirty afterwards; the object was dirty before
  } cases[] = {
      {"loaded", "00000000000 ", S_OK, S_OK, S_FALSE},
      {"bad version field", "0000000x000 ", S_OK, VFW_E_INVALID_FILE_FORMAT, S_OK},
      {"data refused", "00000000000 ", VFW_E_INVALID_FILE_FORMAT, VFW_E_INVALID_FILE_FORMAT, S_OK},
  };
  for (const auto& c : cases) {
    CTestPersist object;
    object.Change();
    object.m_hrRead = c.hrRead;
    CScriptedStream stream(Utf16Le(c.field));
    EXPECT_EQ(object.Load(&stream), c.hr) << c.name;
    EXPECT_EQ(object.IsDirty(), c.hrDirty) << c.name;
  }
  // A clean object stays clean through a failed load.
  CTestPersist clean;
  // The version field is valid here, so the E_FAIL comes from ReadFromStream and Load passes it
  // on.
  clean.m_hrRead = E_FAIL;
  CScriptedStream stream(Utf16Le("00000000000 "));
  EXPECT_EQ(clean.Load(&stream), E_FAIL);
  EXPECT_EQ(clean.IsDirty(), S_FALSE);
}

}  // namespace
