// A filter made through its creation function, with fake pins around it. Its pins are at
// hand both as a client reaches them (IPin, IMemInputPin: through the filter's FindPin and
// QueryInterface) and as the classes they are, for the tests that look inside.
#pragma once

#include <gtest/gtest.h>

#include "filter/framerate_converter.h"
#include "tests/support/fake_pins.h"
#include "tests/support/filter_inspector.h"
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
    // The pins live as long as the filter: the references are given back at once, so that
    // a test that lets the filter go sees it go.
    ASSERT_EQ(filter_->FindPin(L"Input", &inputPin_), S_OK);
    inputPin_->Release();
    ASSERT_EQ(filter_->FindPin(L"Output", &outputPin_), S_OK);
    outputPin_->Release();
    ASSERT_EQ(inputPin_->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&inputMemPin_)),
              S_OK);
    inputMemPin_->Release();
  }
  void TearDown() override {
    if (filter_ != nullptr) filter_->NonDelegatingRelease();
  }

  FilterInspector Inspect() { return FilterInspector(filter_); }
  CFramerateConverterInputPin& Input() { return Inspect().InputPin(); }
  CFramerateConverterOutputPin& Output() { return Inspect().OutputPin(); }
  IPin* InputPin() { return inputPin_; }
  IMemInputPin* InputMemPin() { return inputMemPin_; }
  IPin* OutputPin() { return outputPin_; }

  // A first connection of the input pin, as an upstream filter makes it.
  HRESULT ConnectInput(TestMediaType& mt) {
    return inputPin_->ReceiveConnection(&upstream_, mt.get());
  }
  // The output pin connected to the fake downstream pin with exactly this type.
  HRESULT ConnectOutput(TestMediaType& mt) { return outputPin_->Connect(&downstream_, mt.get()); }

  CFramerateConverter* filter_ = nullptr;
  IPin* inputPin_ = nullptr;  // no reference held
  IMemInputPin* inputMemPin_ = nullptr;
  IPin* outputPin_ = nullptr;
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
