// A filter made through its creation function, with fake pins around it.
#pragma once

#include <gtest/gtest.h>

#include "filter/framerate_converter.h"
#include "tests/filter/fake_pins.h"
#include "formats/bitmap_header.h"
#include "tests/formats/media_type_builder.h"

class FilterFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    HRESULT hr = E_FAIL;
    CUnknown* unknown = CFramerateConverter::CreateInstance(nullptr, &hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_NE(unknown, nullptr);
    unknown->NonDelegatingAddRef();
    filter_ = static_cast<CFramerateConverter*>(unknown);
  }
  void TearDown() override {
    if (filter_ != nullptr) filter_->NonDelegatingRelease();
  }

  CFramerateConverterInputPin& Input() { return filter_->m_InputPin; }
  CFramerateConverterOutputPin& Output() { return filter_->m_OutputPin; }

  // A first connection of the input pin, as an upstream filter makes it.
  HRESULT ConnectInput(TestMediaType& mt) { return Input().ReceiveConnection(&upstream_, mt.get()); }
  // The output pin connected to the fake downstream pin with exactly this type.
  HRESULT ConnectOutput(TestMediaType& mt) { return Output().Connect(&downstream_, mt.get()); }

  CFramerateConverter* filter_ = nullptr;
  FakeUpstreamPin upstream_;
  FakeDownstreamPin downstream_;
};

// Common picture types of the tests.
inline TestMediaType VideoType(const GUID& subtype, int32_t width, int32_t height,
                               uint16_t bitCount, const GUID& formattype = FORMAT_VideoInfo) {
  TestMediaType mt(subtype, formattype, TestMediaType::FullSize(formattype));
  mt.Picture(width, height, bitCount);
  return mt;
}
