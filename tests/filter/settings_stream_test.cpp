// The filter's 8 bytes of persisted settings: layout, and what a stored stream may load.
#include "filter/settings_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/control/scripted_stream.h"

namespace {

// The settings held before a read. Their rate occurs in none of the streams below, so a value that
// was wrongly stored shows up.
constexpr StoredSettings kPrevious{29.97f, 1};

// The mode is unsigned so that any bit pattern can be written, such as 0xFFFFFFFF for mode -1.
std::vector<BYTE> Bytes(float fRate, uint32_t nMode) {
  std::vector<BYTE> bytes;
  AppendFloat(bytes, fRate);
  AppendLittleEndian32(bytes, nMode);
  return bytes;
}

// Cuts the stream after nSize bytes. A size beyond the end would pad with zeros instead.
std::vector<BYTE> Truncated(std::vector<BYTE> bytes, size_t nSize) {
  bytes.resize(nSize);
  return bytes;
}

TEST(StoredSettingsWrite, WritesRateThenModeLittleEndian) {
  CScriptedStream stream;
  EXPECT_EQ(WriteStoredSettings(&stream, StoredSettings{15.0f, 1}), S_OK);
  // 15.0f is 0x41700000, so its low byte comes first and 0x41 last.
  EXPECT_EQ(stream.m_Data, (std::vector<BYTE>{0x00, 0x00, 0x70, 0x41, 0x01, 0x00, 0x00, 0x00}));
  // Each field is written by a call of its own, which is why the next test has two writes to fail.
  EXPECT_EQ(stream.m_nWrites, 2);
}

TEST(StoredSettingsWrite, AFailingWriteEndsIt) {
  for (int nFailing : {0, 1}) {
    CScriptedStream stream;
    stream.m_nFailingWrite = nFailing;
    stream.m_hrFailure = STG_E_MEDIUMFULL;
    EXPECT_EQ(WriteStoredSettings(&stream, StoredSettings{25.0f, 0}), STG_E_MEDIUMFULL);
    // Nothing is written after a failure: if write 0 fails there is one call, if write 1 fails
    // there are two.
    EXPECT_EQ(stream.m_nWrites, nFailing + 1);
  }
}

struct ReadCase {
  const char* name;
  std::vector<BYTE> bytes;
  HRESULT hr;
  StoredSettings result;  // kPrevious when the stream is refused
};

// The rate must be above 0 and at most 10,000,000, and the mode 0 or 1. A float holds 10000001
// exactly, so that case sits just past the limit. NaN compares false with every number, so the
// range check must be written in a way that does not let it through.
TEST(StoredSettingsRead, LoadsOnlyWholeRunnableValues) {
  const float fNaN = std::numeric_limits<float>::quiet_NaN();
  const float fInfinity = std::numeric_limits<float>::infinity();
  const ReadCase cases[] = {
      {"25 fps field", Bytes(25.0f, 0), S_OK, {25.0f, 0}},
      {"15 fps progressive", Bytes(15.0f, 1), S_OK, {15.0f, 1}},
      {"10,000,000 fps", Bytes(10000000.0f, 1), S_OK, {10000000.0f, 1}},
      {"smallest rate",
       Bytes(std::numeric_limits<float>::denorm_min(), 1),
       S_OK,
       {std::numeric_limits<float>::denorm_min(), 1}},
      {"zero rate", Bytes(0.0f, 1), VFW_E_INVALID_FILE_FORMAT, kPrevious},
      {"negative rate", Bytes(-25.0f, 1), VFW_E_INVALID_FILE_FORMAT, kPrevious},
      {"NaN rate", Bytes(fNaN, 1), VFW_E_INVALID_FILE_FORMAT, kPrevious},
      {"rate above 10,000,000", Bytes(10000001.0f, 1), VFW_E_INVALID_FILE_FORMAT, kPrevious},
      {"infinite rate", Bytes(fInfinity, 1), VFW_E_INVALID_FILE_FORMAT, kPrevious},
      {"mode 2", Bytes(25.0f, 2), VFW_E_INVALID_FILE_FORMAT, kPrevious},
      {"mode -1", Bytes(25.0f, 0xFFFFFFFFu), VFW_E_INVALID_FILE_FORMAT, kPrevious},
      {"empty", {}, VFW_E_INVALID_FILE_FORMAT, kPrevious},
      {"three bytes of rate", {0x00, 0x00, 0xC8}, VFW_E_INVALID_FILE_FORMAT, kPrevious},
      {"rate without mode", Truncated(Bytes(25.0f, 0), 4), VFW_E_INVALID_FILE_FORMAT, kPrevious},
      {"two bytes of mode", Truncated(Bytes(25.0f, 0), 6), VFW_E_INVALID_FILE_FORMAT, kPrevious},
  };
  for (const ReadCase& c : cases) {
    CScriptedStream stream(c.bytes);
    StoredSettings settings = kPrevious;
    EXPECT_EQ(ReadStoredSettings(&stream, &settings), c.hr) << c.name;
    // In the truncated and bad-mode cases the rate of 25 is itself valid, yet 29.97 must remain:
    // neither field is stored until both have been read and checked.
    EXPECT_EQ(settings.fOutputFps, c.result.fOutputFps) << c.name;
    EXPECT_EQ(settings.nCombineMode, c.result.nCombineMode) << c.name;
    EXPECT_LE(stream.m_nPos, c.bytes.size()) << c.name;
  }
}

TEST(StoredSettingsRead, AFailingReadIsReturnedAndChangesNothing) {
  for (int nFailing : {0, 1}) {
    CScriptedStream stream(Bytes(50.0f, 0));
    stream.m_nFailingRead = nFailing;
    StoredSettings settings = kPrevious;
    // The stream's own error comes back, not the format error that a short stream gives. When read
    // 1 fails, the rate of 50 has already been read and must still be dropped.
    EXPECT_EQ(ReadStoredSettings(&stream, &settings), STG_E_READFAULT) << nFailing;
    EXPECT_EQ(settings.fOutputFps, kPrevious.fOutputFps) << nFailing;
    EXPECT_EQ(settings.nCombineMode, kPrevious.nCombineMode) << nFailing;
  }
}

}  // namespace
