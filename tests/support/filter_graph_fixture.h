// The real filter (made through its creation function, as in FilterFixture) between the graph
// harness's scripted source and recording sink, four buffers on each connection, with its
// settings and fill-frame interfaces at hand. Every case ends stopped with no sample of
// either connection held.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "filter/framerate_converter.h"
#include "tests/filter/filter_fixture.h"
#include "tests/support/graph_harness.h"

// The frame duration of 25 frames a second.
inline constexpr REFERENCE_TIME kFrame25 = 400000;

class FilterGraphTest : public FilterFixture {
 protected:
  void SetUp() override {
    FilterFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(filter_, nullptr);
    ASSERT_EQ(filter_->NonDelegatingQueryInterface(IID_IZMFramerateConverter5,
                                                   reinterpret_cast<void**>(&settings_)),
              S_OK);
    ASSERT_EQ(
        filter_->NonDelegatingQueryInterface(IID_IZMFillFrame, reinterpret_cast<void**>(&fill_)),
        S_OK);
    harness_ = std::make_unique<GraphHarness>(static_cast<IBaseFilter*>(filter_));
    harness_->SetSourceBuffers(4);
    harness_->SetSinkBufferCount(4);
  }
  // Checks that nothing is held, then lets the harness, the interfaces and the filter go.
  void TearDown() override {
    if (harness_ != nullptr) ExpectNothingHeld();
    harness_.reset();
    if (fill_ != nullptr) fill_->Release();
    if (settings_ != nullptr) settings_->Release();
    fill_ = nullptr;
    settings_ = nullptr;
    FilterFixture::TearDown();
    filter_ = nullptr;
  }

  // Stopped, the previous sample that a stop keeps let go by a new segment, every push done:
  // no sample of either connection is held.
  void ExpectNothingHeld() {
    EXPECT_EQ(harness_->Stop(), S_OK);
    harness_->PushNewSegment(0, MAX_TIME);
    EXPECT_TRUE(harness_->WaitStreamingIdle()) << "the streaming thread did not finish";
    EXPECT_LE(harness_->InputBuffersInUse(), 0) << "input samples still held";
    EXPECT_LE(harness_->OutputBuffersInUse(), 0) << "output samples still held";
  }

  IZMFramerateConverter5* settings_ = nullptr;
  IZMFillFrame* fill_ = nullptr;
  std::unique_ptr<GraphHarness> harness_;
};
