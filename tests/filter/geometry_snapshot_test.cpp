// The geometry record that frame copies read, while another thread changes it.
#include <atomic>
#include <chrono>
#include <future>

#include "tests/filter/filter_fixture.h"

namespace {

using GeometrySnapshotTest = FilterFixture;

// A copy takes one snapshot of the output geometry while the types attached to output
// buffers change it on another thread: it sees the old record or the new one, never a mix.
TEST_F(GeometrySnapshotTest, GeometrySnapshotsAreNeverTorn) {
  TestMediaType narrowBottomUp = VideoType(MEDIASUBTYPE_RGB32, 16, 4, 32);
  TestMediaType wideTopDown = VideoType(MEDIASUBTYPE_RGB32, 32, -4, 32);
  ASSERT_EQ(ConnectInput(narrowBottomUp), S_OK);
  ASSERT_EQ(ConnectOutput(narrowBottomUp), S_OK);
  // Two buffers of 512 bytes, one carrying each type.
  HRESULT hr = S_OK;
  CMemAllocator* pAllocator = new CMemAllocator(nullptr, nullptr, &hr);
  pAllocator->AddRef();
  ALLOCATOR_PROPERTIES props{2, 512, 1, 0}, granted{};
  ASSERT_EQ(pAllocator->SetProperties(&props, &granted), S_OK);
  ASSERT_EQ(pAllocator->Commit(), S_OK);
  IMediaSample* samples[2] = {};
  for (IMediaSample*& pSample : samples) {
    ASSERT_EQ(pAllocator->GetBuffer(&pSample, nullptr, nullptr, 0), S_OK);
  }
  samples[0]->SetMediaType(narrowBottomUp.get());
  samples[1]->SetMediaType(wideTopDown.get());
  std::atomic<bool> stop{false};
  auto writer = std::async(std::launch::async, [&] {
    for (int i = 0; i < 20000 && !stop; i++) Output().TakeAttachedType(samples[i % 2]);
  });
  int torn = 0;
  for (int i = 0; i < 20000; i++) {
    const FrameGeometry g = Output().Geometry();
    const bool oldRecord = g.stride == 64 && g.bottomUp == 1;
    const bool newRecord = g.stride == 128 && g.bottomUp == 0;
    if (!oldRecord && !newRecord) torn++;
  }
  stop = true;
  ASSERT_EQ(writer.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_EQ(torn, 0);
  for (IMediaSample* pSample : samples) pSample->Release();
  pAllocator->Decommit();
  pAllocator->Release();
}

}  // namespace
