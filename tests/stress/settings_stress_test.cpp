// Settings changed from the application's thread while the streaming thread converts and
// passes frames through: the rates, the mode, the fill frames, and a settings stream Load;
// and settings saved while another thread changes them.
#include <atomic>
#include <thread>
#include <vector>

#include "tests/control/scripted_stream.h"
#include "tests/stress/stress_graph.h"

namespace {

using SettingsStressTest = StressTest;

TEST_F(SettingsStressTest, SettingsChangedWhileStreaming) {
  constexpr int kSamples = 3000;
  constexpr int kChanges = 2000;
  Start();
  // New segments now and then, so that the road is decided again with the rates of the time.
  for (int n = 0; n < kSamples; n += 100) {
    harness_->PushNewSegment(0, MAX_TIME);
    PushFrames(n, 100);
  }
  IPersistStream* pPersist = nullptr;
  ASSERT_EQ(
      filter_->NonDelegatingQueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&pPersist)),
      S_OK);
  // The page's rates, one of two seconds, and one whose frame would be shorter than 100 ns
  // (refused: the rate stays).
  const float rates[] = {15.0f, 25.0f, 29.97f, 50.0f, 59.94f, 24.0f, 1e9f, 0.5f};
  constexpr int kRates = sizeof rates / sizeof rates[0];
  for (int i = 0; i < kChanges; ++i) {
    const float fRate = rates[i % kRates];
    if (fRate > 1e7f) {
      EXPECT_EQ(settings_->SetOutputFramerate(fRate), E_INVALIDARG);
    } else {
      EXPECT_EQ(settings_->SetOutputFramerate(fRate), S_OK);
    }
    EXPECT_EQ(settings_->SetCombineMode(i % 5 == 0 ? ZMCOMBINE_Field : ZMCOMBINE_Progressive, 0),
              S_OK);
    EXPECT_EQ(settings_->SetInputFramerate(i % 2 ? 25.0f : 30.0f), S_OK);
    // Gap filling only: the end-of-stream fill is not armed without an end.
    EXPECT_EQ(fill_->SetFillFrame(i % 3 == 0 ? ZMFILL_Gaps : 0, -1), S_OK);
    if (i % 50 == 0) {
      std::vector<BYTE> bytes;
      AppendUtf16Le(bytes, "00000000000 ");
      AppendFloat(bytes, rates[(i / 50) % 6]);  // a rate Load takes: one of the page's
      AppendLittleEndian32(bytes, static_cast<uint32_t>((i / 50) % 2));
      CScriptedStream stream(bytes);
      EXPECT_EQ(pPersist->Load(&stream), S_OK);
    }
  }
  pPersist->Release();
  // Everything the storm made has arrived behind its end of stream.
  harness_->PushEndOfStream();
  ASSERT_TRUE(harness_->WaitForEvent(HarnessEvent::kEndOfStream));
  // What the storm made depends on how its settings fell between the samples. After it, with
  // settings of the test's own, a new segment converts as any: frames 0 and 1 at 25 -> 50 make
  // four frames, the last before the end of the stream.
  ASSERT_EQ(settings_->SetOutputFramerate(50.0f), S_OK);
  ASSERT_EQ(settings_->SetCombineMode(ZMCOMBINE_Progressive, 0), S_OK);
  ASSERT_EQ(settings_->SetInputFramerate(25.0f), S_OK);
  ASSERT_EQ(fill_->SetFillFrame(0, -1), S_OK);
  harness_->ClearEvents();
  harness_->PushNewSegment(0, MAX_TIME);
  PushFrames(0, 2);
  harness_->PushEndOfStream();
  ASSERT_TRUE(harness_->WaitForEvent(HarnessEvent::kEndOfStream));
  EXPECT_EQ(harness_->Samples().size(), 4u);
}

// Every stream that a Save writes loads again, whatever another thread switches meanwhile:
// the interpolation (which decides the stream's version and length), the rate and the mode.
// The changes go on for as long as the saves do.
TEST(SettingsSaveStress, EverySavedStreamLoads) {
  constexpr int kSaves = 20000;
  HRESULT hr = E_FAIL;
  CUnknown* pSaving = CFramerateConverter::CreateInstance(nullptr, &hr);
  CUnknown* pLoading = CFramerateConverter::CreateInstance(nullptr, &hr);
  ASSERT_NE(pSaving, nullptr);
  ASSERT_NE(pLoading, nullptr);
  pSaving->NonDelegatingAddRef();
  pLoading->NonDelegatingAddRef();
  auto* pFilter = static_cast<CFramerateConverter*>(pSaving);
  auto* pLoaded = static_cast<CFramerateConverter*>(pLoading);

  std::atomic<bool> bChanging{false};
  std::atomic<bool> bSaved{false};
  std::thread changer([&] {
    for (int i = 0; !bSaved; ++i) {
      pFilter->SetFrameInterpolation(i % 3);
      pFilter->SetOutputFramerate(i % 2 ? 25.0f : 59.94f);
      pFilter->SetCombineMode(i % 4 == 0 ? ZMCOMBINE_Field : ZMCOMBINE_Progressive, 0);
      bChanging = true;
    }
  });
  while (!bChanging) std::this_thread::yield();
  int nFailed = 0;
  for (int i = 0; i < kSaves; ++i) {
    CScriptedStream stream;
    if (pFilter->Save(&stream, TRUE) != S_OK) {
      ++nFailed;
      continue;
    }
    CScriptedStream saved(stream.m_Data);
    if (pLoaded->Load(&saved) != S_OK || saved.m_nPos != saved.m_Data.size()) ++nFailed;
  }
  bSaved = true;
  changer.join();
  EXPECT_EQ(nFailed, 0) << "of " << kSaves << " saves";
  pSaving->NonDelegatingRelease();
  pLoading->NonDelegatingRelease();
}

}  // namespace
