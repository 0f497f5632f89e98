// System information and virtual memory, as the growing allocator uses them.
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(PlatformVirtualMemory, SystemInfoGivesWindowsPageAndGranularity) {
  SYSTEM_INFO info = {};
  GetSystemInfo(&info);
  EXPECT_EQ(info.dwPageSize, 4096u);
  EXPECT_EQ(info.dwAllocationGranularity, 65536u);
  EXPECT_GE(info.dwNumberOfProcessors, 1u);
}

TEST(PlatformVirtualMemory, CommittedPagesAreZeroedAlignedAndWritable) {
  // 12388 bytes reach into a fourth page, so the write to the last byte shows that the partial
  // page is committed too.
  const SIZE_T size = 3 * 4096 + 100;
  auto* bytes =
      static_cast<BYTE*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes) % 4096, 0u);
  bool zero = true;
  // Folded into one flag, so a failure is reported once and not for every byte.
  for (SIZE_T i = 0; i < size; ++i) zero = zero && bytes[i] == 0;
  EXPECT_TRUE(zero);
  bytes[0] = 1;
  bytes[size - 1] = 2;
  EXPECT_TRUE(VirtualFree(bytes, 0, MEM_RELEASE));
}

TEST(PlatformVirtualMemory, ReleaseTakesSizeZeroOnly) {
  void* region = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  ASSERT_NE(region, nullptr);
  // MEM_RELEASE frees a whole reservation and accepts only size 0; the refused call leaves the
  // region in place for the next one.
  EXPECT_FALSE(VirtualFree(region, 4096, MEM_RELEASE));
  EXPECT_TRUE(VirtualFree(region, 0, MEM_RELEASE));
}

TEST(PlatformVirtualMemory, ReservedPagesCanBeCommittedLater) {
  auto* base = static_cast<BYTE*>(VirtualAlloc(nullptr, 65536, MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(base, nullptr);
  // Offset 8192 is the start of the third page, so the returned address needs no rounding down.
  // Only this page becomes accessible.
  auto* page = static_cast<BYTE*>(VirtualAlloc(base + 8192, 4096, MEM_COMMIT, PAGE_READWRITE));
  EXPECT_EQ(page, base + 8192);
  page[4095] = 7;
  EXPECT_EQ(page[0], 0);
  // Releasing the base address gives back the whole reservation, the committed page included.
  EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
}

}  // namespace
