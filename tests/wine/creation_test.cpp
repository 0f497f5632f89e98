// Creation through COM and what a client reaches through the public header.
#include "tests/wine/wine_suite.h"

#include <gtest/gtest.h>

namespace wine_suite {
namespace {

// Queries one filter instance for the interfaces it must answer, one it must refuse, and the
// property page class it names.
TEST(Creation, FilterRoutesItsInterfaces) {
  ComPtr<IBaseFilter> filter;
  ASSERT_EQ(CoCreateInstance(CLSID_ZMFramerateConverter, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IBaseFilter, reinterpret_cast<void**>(&filter)),
            S_OK);

  const IID* settings[] = {&IID_IZMFramerateConverter, &IID_IZMFramerateConverter2,
                           &IID_IZMFramerateConverter3, &IID_IZMFramerateConverter4,
                           &IID_IZMFramerateConverter5};
  ComPtr<IZMFramerateConverter> first;
  ASSERT_EQ(filter.As(IID_IZMFramerateConverter, &first), S_OK);
  for (const IID* iid : settings) {
    ComPtr<IUnknown> other;
    ASSERT_EQ(filter.As(*iid, &other), S_OK);
    // Stricter than COM identity, which covers IUnknown alone: the cast below needs all five
    // queries to give the same address.
    EXPECT_EQ(static_cast<void*>(other.get()), static_cast<void*>(first.get()));
  }
  // One pointer serves every version: the oldest answers the newest methods.
  BOOL y210 = TRUE;
  // y210 starts TRUE, so reading FALSE shows that the call wrote it.
  EXPECT_EQ(static_cast<IZMFramerateConverter5*>(first.get())->GetAcceptY210(&y210), S_OK);
  EXPECT_EQ(y210, FALSE);

  CLSID viaPersist = {};
  CLSID viaStream = {};
  ComPtr<IPersist> persist;
  ComPtr<IPersistStream> stream;
  ASSERT_EQ(filter.As(IID_IPersist, &persist), S_OK);
  ASSERT_EQ(filter.As(IID_IPersistStream, &stream), S_OK);
  // IPersistStream inherits GetClassID from IPersist, so the filter can be asked along two routes,
  // and both must name the same class.
  EXPECT_EQ(persist->GetClassID(&viaPersist), S_OK);
  EXPECT_EQ(stream->GetClassID(&viaStream), S_OK);
  EXPECT_TRUE(IsEqualCLSID(viaPersist, CLSID_ZMFramerateConverter));
  EXPECT_TRUE(IsEqualCLSID(viaStream, CLSID_ZMFramerateConverter));

  for (const IID* iid : {&IID_IZMFillFrame, &IID_IAMovieSetup, &IID_IMediaFilter}) {
    ComPtr<IUnknown> other;
    EXPECT_EQ(filter.As(*iid, &other), S_OK);
  }
  ComPtr<IUnknown> none;
  // Seeking is not on the filter itself; ConverterGraph::OutputPinSeeking asks the output pin for
  // it.
  EXPECT_EQ(filter.As(IID_IMediaSeeking, &none), E_NOINTERFACE);

  ComPtr<ISpecifyPropertyPages> pages;
  ASSERT_EQ(filter.As(IID_ISpecifyPropertyPages, &pages), S_OK);
  CAUUID ids = {};
  ASSERT_EQ(pages->GetPages(&ids), S_OK);
  // The count must be asserted before pElems[0] is read; the array belongs to the caller, who
  // frees it with CoTaskMemFree.
  ASSERT_EQ(ids.cElems, 1u);
  EXPECT_TRUE(IsEqualCLSID(ids.pElems[0], CLSID_ZMConverterProp));
  CoTaskMemFree(ids.pElems);
}

// The pins must come in the order of expected, input first, with their exact names and nothing
// after them.
TEST(Creation, FilterHasItsTwoPins) {
  ComPtr<IBaseFilter> filter;
  ASSERT_EQ(CoCreateInstance(CLSID_ZMFramerateConverter, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IBaseFilter, reinterpret_cast<void**>(&filter)),
            S_OK);
  struct Expected {
    const wchar_t* name;
    PIN_DIRECTION dir;
  } expected[] = {{L"Input", PINDIR_INPUT}, {L"Output", PINDIR_OUTPUT}};
  ComPtr<IEnumPins> pins;
  ASSERT_EQ(filter->EnumPins(&pins), S_OK);
  for (const Expected& e : expected) {
    ComPtr<IPin> pin;
    ASSERT_EQ(pins->Next(1, &pin, nullptr), S_OK);
    PIN_INFO info = {};
    ASSERT_EQ(pin->QueryPinInfo(&info), S_OK);
    EXPECT_STREQ(info.achName, e.name);
    EXPECT_EQ(info.dir, e.dir);
    EXPECT_EQ(info.pFilter, filter.get());
    // QueryPinInfo adds a reference to the filter it reports; without this Release the filter
    // would outlive the test.
    if (info.pFilter) info.pFilter->Release();
  }
  ComPtr<IPin> extra;
  EXPECT_EQ(pins->Next(1, &extra, nullptr), S_FALSE);
}

// The steps share one converter and build on each other: defaults of 15 frames a second and mode 1
// are read before anything changes them.
TEST(Creation, SettingsThroughThePublicHeader) {
  ComPtr<IZMFramerateConverter5> settings;
  ASSERT_EQ(CoCreateInstance(CLSID_ZMFramerateConverter, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IZMFramerateConverter5, reinterpret_cast<void**>(&settings)),
            S_OK);
  float rate = 0;
  EXPECT_EQ(settings->GetOutputFramerate(&rate), S_OK);
  EXPECT_EQ(rate, 15.0f);
  EXPECT_EQ(settings->SetOutputFramerate(0.0f), E_INVALIDARG);
  EXPECT_EQ(settings->SetOutputFramerate(25.0f), S_OK);
  EXPECT_EQ(settings->GetOutputFramerate(&rate), S_OK);
  EXPECT_EQ(rate, 25.0f);
  int mode = -1;
  EXPECT_EQ(settings->GetCombineMode(&mode, 0), S_OK);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(settings->SetCombineMode(2, 0), E_INVALIDARG);
  // The second argument need not match between calls: a mode set with 12345 is read back with 0.
  EXPECT_EQ(settings->SetCombineMode(ZMCOMBINE_Field, 12345), S_OK);
  EXPECT_EQ(settings->GetCombineMode(&mode, 0), S_OK);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(settings->GetInputFramerate(nullptr), E_INVALIDARG);
  int value = 0;
  // Refused though the pointer is valid: this converter was given no client value.
  EXPECT_EQ(settings->GetClientValue(&value), E_INVALIDARG);
  // The BOOL comes back as the 7 it was set to, not reduced to TRUE.
  EXPECT_EQ(settings->SetAcceptP010(7), S_OK);
  BOOL p010 = 0;
  EXPECT_EQ(settings->GetAcceptP010(&p010), S_OK);
  EXPECT_EQ(p010, 7);
}

TEST(Creation, PropertyPageIsCreatedByItsClass) {
  ComPtr<IPropertyPage> page;
  ASSERT_EQ(CoCreateInstance(CLSID_ZMConverterProp, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IPropertyPage, reinterpret_cast<void**>(&page)),
            S_OK);
  const PageInfo info = ReadPageInfo(page.get());
  // Stops here on failure, as title and size mean something only after a successful read.
  ASSERT_EQ(info.hr, S_OK);
  EXPECT_EQ(info.title, L"Frame Rate");
  EXPECT_GT(info.size.cx, 0);
  EXPECT_GT(info.size.cy, 0);
}

}  // namespace
}  // namespace wine_suite
