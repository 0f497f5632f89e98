// The memory stream of CreateStreamOnHGlobal, as persistence code uses it.
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks an IStream over global memory by writing small byte patterns and then looking at sizes,
// positions and contents. SetUp gives each test a fresh, empty stream, and the steps of a test
// share the one position of stream_, so reading back what was written needs a seek first. SeekTo
// and Size hold their own expectations: a failing call is reported there and the test carries on.
class MemoryStream : public ::testing::Test {
 protected:
  // Null lets the call allocate the block itself, and TRUE ties the block to the stream, so the
  // last Release frees it and no test calls GlobalFree.
  void SetUp() override { ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream_), S_OK); }
  void TearDown() override {
    // TearDown runs even when the assertion in SetUp has failed, and stream_ is still null then.
    if (stream_) stream_->Release();
  }

  ULONGLONG SeekTo(LONGLONG offset, DWORD origin) {
    LARGE_INTEGER move;
    move.QuadPart = offset;
    ULARGE_INTEGER position;
    // A value that no test expects, so a Seek that succeeds without reporting a position cannot
    // pass for a correct 0.
    position.QuadPart = ~0ull;
    EXPECT_EQ(stream_->Seek(move, origin, &position), S_OK);
    return position.QuadPart;
  }

  ULONGLONG Size() {
    STATSTG stat = {};
    // STATFLAG_NONAME leaves out the name, which the caller would otherwise have to free.
    EXPECT_EQ(stream_->Stat(&stat, STATFLAG_NONAME), S_OK);
    return stat.cbSize.QuadPart;
  }

  IStream* stream_ = nullptr;
};

TEST_F(MemoryStream, WritesThenReadsBackFromTheStart) {
  const BYTE data[] = {1, 2, 3, 4, 5, 6};
  ULONG written = 0;
  EXPECT_EQ(stream_->Write(data, sizeof(data), &written), S_OK);
  EXPECT_EQ(written, sizeof(data));
  EXPECT_EQ(Size(), sizeof(data));
  EXPECT_EQ(SeekTo(0, STREAM_SEEK_SET), 0u);
  BYTE back[6] = {};
  ULONG read = 0;
  EXPECT_EQ(stream_->Read(back, sizeof(back), &read), S_OK);
  EXPECT_EQ(read, sizeof(back));
  EXPECT_EQ(std::memcmp(back, data, sizeof(data)), 0);
}

TEST_F(MemoryStream, ReadAtTheEndIsShortAndReportsTheBytesRead) {
  const BYTE data[10] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  stream_->Write(data, sizeof(data), nullptr);
  SeekTo(6, STREAM_SEEK_SET);
  BYTE back[32] = {};
  ULONG read = 0;
  // SUCCEEDED accepts S_OK and S_FALSE alike for a short read; the count is what matters. From
  // position 6 of 10 bytes, 4 remain: 3, 2, 1, 0.
  EXPECT_TRUE(SUCCEEDED(stream_->Read(back, sizeof(back), &read)));
  EXPECT_EQ(read, 4u);
  EXPECT_EQ(back[0], 3);
  EXPECT_EQ(back[3], 0);
  EXPECT_TRUE(SUCCEEDED(stream_->Read(back, sizeof(back), &read)));
  EXPECT_EQ(read, 0u);
}

TEST_F(MemoryStream, SeeksFromEachOrigin) {
  const BYTE data[20] = {};
  stream_->Write(data, sizeof(data), nullptr);
  struct Case {
    LONGLONG offset;
    DWORD origin;
    ULONGLONG expected;
  };
  // The rows depend on their order, since STREAM_SEEK_CUR starts from the row before: 5, then 5 +
  // 3 = 8, then 8 - 2 = 6. From the end, 20 - 4 = 16. The last row shows that a position past the
  // 20 bytes is accepted.
  const Case cases[] = {
      {5, STREAM_SEEK_SET, 5},   {3, STREAM_SEEK_CUR, 8},  {-2, STREAM_SEEK_CUR, 6},
      {-4, STREAM_SEEK_END, 16}, {0, STREAM_SEEK_END, 20}, {30, STREAM_SEEK_SET, 30},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SeekTo(c.offset, c.origin), c.expected) << c.offset << " from " << c.origin;
}

TEST_F(MemoryStream, SeekBeforeTheStartFails) {
  LARGE_INTEGER move;
  move.QuadPart = -1;
  EXPECT_TRUE(FAILED(stream_->Seek(move, STREAM_SEEK_SET, nullptr)));
}

TEST_F(MemoryStream, WritingPastTheEndGrowsTheStream) {
  // The stream is still empty here, so the two bytes land at 8 and 9 and the size becomes 10.
  SeekTo(8, STREAM_SEEK_SET);
  const BYTE tail[2] = {0xAA, 0xBB};
  stream_->Write(tail, sizeof(tail), nullptr);
  EXPECT_EQ(Size(), 10u);
}

TEST_F(MemoryStream, SetSizeShrinksAndGrows) {
  const BYTE data[16] = {};
  stream_->Write(data, sizeof(data), nullptr);
  ULARGE_INTEGER size;
  size.QuadPart = 4;
  EXPECT_EQ(stream_->SetSize(size), S_OK);
  EXPECT_EQ(Size(), 4u);
  size.QuadPart = 64;
  EXPECT_EQ(stream_->SetSize(size), S_OK);
  EXPECT_EQ(Size(), 64u);
}

TEST_F(MemoryStream, TheGlobalBlockHoldsTheBytesWritten) {
  const BYTE data[] = {0x11, 0x22, 0x33};
  stream_->Write(data, sizeof(data), nullptr);
  HGLOBAL block = nullptr;
  ASSERT_EQ(GetHGlobalFromStream(stream_, &block), S_OK);
  // An allocation may be rounded up, so the block can be larger than the 3 bytes written.
  EXPECT_GE(GlobalSize(block), sizeof(data));
  const auto* bytes = static_cast<const BYTE*>(GlobalLock(block));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::memcmp(bytes, data, sizeof(data)), 0);
  GlobalUnlock(block);
}

TEST_F(MemoryStream, CloneSharesTheBytesWithItsOwnPosition) {
  const BYTE data[] = {1, 2, 3, 4};
  stream_->Write(data, sizeof(data), nullptr);
  IStream* clone = nullptr;
  ASSERT_EQ(stream_->Clone(&clone), S_OK);
  // This moves stream_ only. The clone stays at 4 and appends there, so stream_ then reads 4 + 1 =
  // 5 bytes.
  SeekTo(0, STREAM_SEEK_SET);
  const BYTE more[] = {5};
  clone->Write(more, 1, nullptr);  // at the clone's position, 4
  BYTE back[5] = {};
  ULONG read = 0;
  stream_->Read(back, sizeof(back), &read);
  EXPECT_EQ(read, 5u);
  EXPECT_EQ(back[4], 5);
  clone->Release();
}

}  // namespace
