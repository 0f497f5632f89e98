// Saving and loading the settings through a real IStream (CreateStreamOnHGlobal).
#include "tests/wine/wine_suite.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace wine_suite {
namespace {

// The version field (eleven zero digits and a space in UTF-16LE), the rate, the mode.
std::vector<BYTE> SettingsStream(float rate, int mode) {
  std::vector<BYTE> bytes;
  for (int i = 0; i < 11; ++i) bytes.insert(bytes.end(), {0x30, 0x00});
  bytes.insert(bytes.end(), {0x20, 0x00});
  // The rate and mode go in as raw 4-byte values after 24 bytes of text, 32 in all, the size
  // SaveOfANewFilterIsByteExact expects from GetSizeMax.
  BYTE raw[8];
  std::memcpy(raw, &rate, 4);
  std::memcpy(raw + 4, &mode, 4);
  bytes.insert(bytes.end(), raw, raw + 8);
  return bytes;
}

// Copies the whole stream from its first byte, wherever the seek pointer stands, by reading the
// HGLOBAL behind it; works only for streams from CreateStreamOnHGlobal. A failure gives an empty
// vector, which matches no expected stream.
std::vector<BYTE> StreamBytes(IStream* stream) {
  HGLOBAL memory = nullptr;
  std::vector<BYTE> bytes;
  STATSTG stat = {};
  if (FAILED(GetHGlobalFromStream(stream, &memory)) ||
      FAILED(stream->Stat(&stat, STATFLAG_NONAME))) {
    return bytes;
  }
  // The length comes from Stat because the memory block can be larger than the stream. The stream
  // still owns the block, so it is unlocked but not freed.
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(memory));
  bytes.assign(p, p + stat.cbSize.QuadPart);
  GlobalUnlock(memory);
  return bytes;
}

// Each test gets its own new filter, seen through two interfaces of the same object, and an empty
// stream that frees its memory on the last release.
class Persistence : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoCreateInstance(CLSID_ZMFramerateConverter, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IPersistStream, reinterpret_cast<void**>(&persist_)),
              S_OK);
    ASSERT_EQ(persist_.As(IID_IZMFramerateConverter, &settings_), S_OK);
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream_), S_OK);
  }
  ComPtr<IPersistStream> persist_;
  ComPtr<IZMFramerateConverter> settings_;
  ComPtr<IStream> stream_;
};

TEST_F(Persistence, SaveOfANewFilterIsByteExact) {
  ULARGE_INTEGER size = {};
  ASSERT_EQ(persist_->GetSizeMax(&size), S_OK);
  EXPECT_EQ(size.QuadPart, 32u);
  EXPECT_EQ(persist_->IsDirty(), S_FALSE);
  ASSERT_EQ(persist_->Save(stream_.get(), FALSE), S_OK);
  EXPECT_EQ(StreamBytes(stream_.get()), SettingsStream(15.0f, 1));
  EXPECT_EQ(persist_->IsDirty(), S_FALSE);
}

// A changed setting makes the filter dirty until a save that clears the flag.
TEST_F(Persistence, AChangedSettingIsDirtyUntilSaved) {
  ASSERT_EQ(settings_->SetOutputFramerate(25.0f), S_OK);
  EXPECT_EQ(persist_->IsDirty(), S_OK);
  ASSERT_EQ(persist_->Save(stream_.get(), FALSE), S_OK);
  EXPECT_EQ(persist_->IsDirty(), S_OK);
  ASSERT_EQ(persist_->Save(stream_.get(), TRUE), S_OK);
  EXPECT_EQ(persist_->IsDirty(), S_FALSE);
}

// 25 and 0 differ from a new filter's 15 and 1, so a Load that changed nothing would fail here.
TEST_F(Persistence, LoadRestoresRateAndMode) {
  std::vector<BYTE> bytes = SettingsStream(25.0f, 0);
  ASSERT_EQ(stream_->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr), S_OK);
  LARGE_INTEGER zero = {};
  // Write leaves the pointer at byte 32, where Load would find nothing to read.
  ASSERT_EQ(stream_->Seek(zero, STREAM_SEEK_SET, nullptr), S_OK);
  ASSERT_EQ(persist_->Load(stream_.get()), S_OK);
  float rate = 0;
  int mode = -1;
  EXPECT_EQ(settings_->GetOutputFramerate(&rate), S_OK);
  EXPECT_EQ(rate, 25.0f);
  EXPECT_EQ(settings_->GetCombineMode(&mode, 0), S_OK);
  EXPECT_EQ(mode, 0);

  // What was loaded is saved again byte for byte.
  ComPtr<IStream> again;
  // A second stream is needed because the first already holds the expected bytes.
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &again), S_OK);
  ASSERT_EQ(persist_->Save(again.get(), TRUE), S_OK);
  EXPECT_EQ(StreamBytes(again.get()), bytes);
}

}  // namespace
}  // namespace wine_suite
