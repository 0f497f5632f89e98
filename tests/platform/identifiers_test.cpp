// Identifier and result values as the Windows SDK has them. Runs on both
// targets: on Windows it checks the expected values against the SDK, on the
// host the host's declarations against the same values.
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Formats a GUID for comparison with the tables. The buffer starts zeroed and the length check
// does not stop the test, so a failed conversion yields an empty string that then fails the
// comparison too, under the name of its row.
std::wstring Text(REFGUID guid) {
  WCHAR text[40] = {};
  EXPECT_EQ(StringFromGUID2(guid, text, 40), 39);
  return text;
}

// One row of the GUID table: the name to print on failure, the declared identifier, and the text
// it should have.
struct NamedGuid {
  const char* name;
  // A reference and not a copy, so the identifier must outlive the row. The rows here refer to
  // namespace-scope constants, which do.
  const GUID& guid;
  const wchar_t* text;
};

// Comparing text keeps the expected values apart from the declarations under test: a wrong field
// in a GUID cannot also be wrong in its expected string. The strings must use upper-case hex and
// braces, because StringFromGUID2 writes that form and the comparison is exact. To add an
// identifier, add a row with its registry form.
TEST(PlatformIdentifiers, GuidsHaveTheirSdkValues) {
  const NamedGuid cases[] = {
      {"IID_IUnknown", IID_IUnknown, L"{00000000-0000-0000-C000-000000000046}"},
      {"IID_IClassFactory", IID_IClassFactory, L"{00000001-0000-0000-C000-000000000046}"},
      {"IID_IPersist", IID_IPersist, L"{0000010C-0000-0000-C000-000000000046}"},
      {"IID_IPersistStream", IID_IPersistStream, L"{00000109-0000-0000-C000-000000000046}"},
      {"IID_IStream", IID_IStream, L"{0000000C-0000-0000-C000-000000000046}"},
      {"IID_ISequentialStream", IID_ISequentialStream, L"{0C733A30-2A1C-11CE-ADE5-00AA0044773D}"},
      {"IID_IDispatch", IID_IDispatch, L"{00020400-0000-0000-C000-000000000046}"},
      {"IID_IPin", IID_IPin, L"{56A86891-0AD4-11CE-B03A-0020AF0BA770}"},
      {"IID_IEnumPins", IID_IEnumPins, L"{56A86892-0AD4-11CE-B03A-0020AF0BA770}"},
      {"IID_IEnumMediaTypes", IID_IEnumMediaTypes, L"{89C31040-846B-11CE-97D3-00AA0055595A}"},
      {"IID_IBaseFilter", IID_IBaseFilter, L"{56A86895-0AD4-11CE-B03A-0020AF0BA770}"},
      {"IID_IMediaFilter", IID_IMediaFilter, L"{56A86899-0AD4-11CE-B03A-0020AF0BA770}"},
      {"IID_IReferenceClock", IID_IReferenceClock, L"{56A86897-0AD4-11CE-B03A-0020AF0BA770}"},
      {"IID_IMediaSample", IID_IMediaSample, L"{56A8689A-0AD4-11CE-B03A-0020AF0BA770}"},
      {"IID_IMediaSample2", IID_IMediaSample2, L"{36B73884-C2C8-11CF-8B46-00805F6CEF60}"},
      {"IID_IMemAllocator", IID_IMemAllocator, L"{56A8689C-0AD4-11CE-B03A-0020AF0BA770}"},
      {"IID_IMemAllocatorCallbackTemp", IID_IMemAllocatorCallbackTemp,
       L"{379A0CF0-C1DE-11D2-ABF5-00A0C905F375}"},
      {"IID_IMemAllocatorNotifyCallbackTemp", IID_IMemAllocatorNotifyCallbackTemp,
       L"{92980B30-C1DE-11D2-ABF5-00A0C905F375}"},
      {"IID_IMemInputPin", IID_IMemInputPin, L"{56A8689D-0AD4-11CE-B03A-0020AF0BA770}"},
      {"IID_IFilterGraph", IID_IFilterGraph, L"{56A8689F-0AD4-11CE-B03A-0020AF0BA770}"},
      {"IID_IMediaEventSink", IID_IMediaEventSink, L"{56A868A2-0AD4-11CE-B03A-0020AF0BA770}"},
      {"IID_IQualityControl", IID_IQualityControl, L"{56A868A5-0AD4-11CE-B03A-0020AF0BA770}"},
      {"IID_IAMovieSetup", IID_IAMovieSetup, L"{A3D8CEC0-7E5A-11CF-BBC5-00805F6CEF20}"},
      {"IID_IMediaPosition", IID_IMediaPosition, L"{56A868B2-0AD4-11CE-B03A-0020AF0BA770}"},
      {"IID_IMediaSeeking", IID_IMediaSeeking, L"{36B73880-C2C8-11CF-8B46-00805F6CEF60}"},
      {"IID_ISeekingPassThru", IID_ISeekingPassThru, L"{36B73883-C2C8-11CF-8B46-00805F6CEF60}"},
      {"IID_IFilterMapper", IID_IFilterMapper, L"{56A868A3-0AD4-11CE-B03A-0020AF0BA770}"},
      {"IID_IFilterMapper2", IID_IFilterMapper2, L"{B79BB0B0-33C1-11D1-ABE1-00A0C905F375}"},
      {"IID_ISpecifyPropertyPages", IID_ISpecifyPropertyPages,
       L"{B196B28B-BAB4-101A-B69C-00AA00341D07}"},
      {"IID_IPropertyPage", IID_IPropertyPage, L"{B196B28D-BAB4-101A-B69C-00AA00341D07}"},
      {"IID_IPropertyPageSite", IID_IPropertyPageSite, L"{B196B28C-BAB4-101A-B69C-00AA00341D07}"},
      {"CLSID_SeekingPassThru", CLSID_SeekingPassThru, L"{060AF76C-68DD-11D0-8FC1-00C04FD9189D}"},
      {"CLSID_FilterMapper2", CLSID_FilterMapper2, L"{CDA42200-BD88-11D0-BD4E-00A0C911CE86}"},
      {"CLSID_FilterMapper", CLSID_FilterMapper, L"{E436EBB2-524F-11CE-9F53-0020AF0BA770}"},
      {"CLSID_LegacyAmFilterCategory", CLSID_LegacyAmFilterCategory,
       L"{083863F1-70DE-11D0-BD40-00A0C911CE86}"},
      {"CLSID_MemoryAllocator", CLSID_MemoryAllocator, L"{1E651CC0-B199-11D0-8212-00C04FC32C45}"},
      {"CLSID_FilterGraph", CLSID_FilterGraph, L"{E436EBB3-524F-11CE-9F53-0020AF0BA770}"},
      {"TIME_FORMAT_FRAME", TIME_FORMAT_FRAME, L"{7B785570-8C82-11CF-BC0C-00AA00AC74F6}"},
      {"TIME_FORMAT_MEDIA_TIME", TIME_FORMAT_MEDIA_TIME, L"{7B785574-8C82-11CF-BC0C-00AA00AC74F6}"},
      {"TIME_FORMAT_NONE", TIME_FORMAT_NONE, L"{00000000-0000-0000-0000-000000000000}"},
      {"MEDIATYPE_Video", MEDIATYPE_Video, L"{73646976-0000-0010-8000-00AA00389B71}"},
      {"MEDIASUBTYPE_RGB32", MEDIASUBTYPE_RGB32, L"{E436EB7E-524F-11CE-9F53-0020AF0BA770}"},
      {"MEDIASUBTYPE_YUY2", MEDIASUBTYPE_YUY2, L"{32595559-0000-0010-8000-00AA00389B71}"},
      {"FORMAT_VideoInfo", FORMAT_VideoInfo, L"{05589F80-C356-11CE-BF01-00AA0055595A}"},
      {"FORMAT_VideoInfo2", FORMAT_VideoInfo2, L"{F72A76A0-EB0A-11D0-ACE4-0000C0CC16BA}"},
  };
  // Text returns a std::wstring, so this compares characters and not pointers. EXPECT_EQ lets the
  // loop go on after a mismatch, and one run lists all the wrong identifiers by name.
  for (const NamedGuid& c : cases) EXPECT_EQ(Text(c.guid), c.text) << c.name;
}

// One row of the result code table. Both values are widened to long long because the codes come in
// signed and unsigned types, and comparing those directly could convert one side without notice.
struct NamedCode {
  const char* name;
  long long actual;
  long long expected;
};

// Builds a NamedCode row in member order: name, actual, expected. The # operator takes the
// argument as spelled, so a failure prints E_POINTER and not what that macro expands to.
#define ZM_CODE(name, value) \
  { #name, static_cast < long long>(name), static_cast < long long>(value) }

// Failure codes are written as HRESULT(...) because a signed 32-bit value keeps its sign when
// widened. E_POINTER becomes -2147467261, while a bare 0x80004003 would become 2147500035 and
// never match. WAIT_FAILED is an unsigned DWORD, so its expected value stays a bare 0xFFFFFFFF,
// which is 4294967295 on both sides.
TEST(PlatformIdentifiers, ResultCodesHaveTheirSdkValues) {
  const NamedCode cases[] = {
      ZM_CODE(S_OK, 0),
      ZM_CODE(S_FALSE, 1),
      ZM_CODE(E_POINTER, HRESULT(0x80004003)),
      ZM_CODE(E_INVALIDARG, HRESULT(0x80070057)),
      ZM_CODE(E_NOINTERFACE, HRESULT(0x80004002)),
      ZM_CODE(E_OUTOFMEMORY, HRESULT(0x8007000E)),
      ZM_CODE(E_FAIL, HRESULT(0x80004005)),
      ZM_CODE(E_UNEXPECTED, HRESULT(0x8000FFFF)),
      ZM_CODE(E_NOTIMPL, HRESULT(0x80004001)),
      ZM_CODE(E_ABORT, HRESULT(0x80004004)),
      ZM_CODE(CLASS_E_NOAGGREGATION, HRESULT(0x80040110)),
      ZM_CODE(CLASS_E_CLASSNOTAVAILABLE, HRESULT(0x80040111)),
      ZM_CODE(REGDB_E_CLASSNOTREG, HRESULT(0x80040154)),
      ZM_CODE(STG_E_INVALIDFUNCTION, HRESULT(0x80030001)),
      ZM_CODE(VFW_S_NO_MORE_ITEMS, HRESULT(0x00040103)),
      ZM_CODE(VFW_S_NO_STOP_TIME, HRESULT(0x00040270)),
      ZM_CODE(VFW_E_NOT_CONNECTED, HRESULT(0x80040209)),
      ZM_CODE(VFW_E_TYPE_NOT_ACCEPTED, HRESULT(0x8004022A)),
      ZM_CODE(VFW_E_SAMPLE_TIME_NOT_SET, HRESULT(0x80040249)),
      ZM_CODE(VFW_E_NOT_COMMITTED, HRESULT(0x80040211)),
      ZM_CODE(VFW_E_TIMEOUT, HRESULT(0x8004022E)),
      ZM_CODE(VFW_E_WRONG_STATE, HRESULT(0x80040227)),
      ZM_CODE(ERROR_SUCCESS, 0),
      ZM_CODE(ERROR_FILE_NOT_FOUND, 2),
      ZM_CODE(ERROR_ACCESS_DENIED, 5),
      ZM_CODE(ERROR_MORE_DATA, 234),
      ZM_CODE(ERROR_TOO_MANY_POSTS, 298),
      ZM_CODE(WAIT_TIMEOUT, 0x102),
      ZM_CODE(WAIT_FAILED, 0xFFFFFFFF),
      ZM_CODE(EC_COMPLETE, 0x01),
      ZM_CODE(EC_ERRORABORT, 0x03),
      ZM_CODE(MERIT_UNLIKELY, 0x400000),
      ZM_CODE(AM_SAMPLE_TYPECHANGED, 0x8),
      ZM_CODE(AM_GBF_NOWAIT, 4),
      ZM_CODE(CB_SETCURSEL, 0x014E),
      ZM_CODE(WM_INITDIALOG, 0x0110),
  };
  for (const NamedCode& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

// Checks sizes and offsets that depend on the widths of the basic types, which can differ between
// a host compiler and Windows.
TEST(PlatformIdentifiers, StructureLayoutsMatchWindows) {
  // Four members of 4 bytes each. If the host used a 64-bit long for them, the size would be 32.
  EXPECT_EQ(sizeof(ALLOCATOR_PROPERTIES), 16u);
  EXPECT_EQ(sizeof(LARGE_INTEGER), 8u);
  // Four 4-byte members come before tStart, so it falls at 16 with no padding, already aligned for
  // its 8 bytes.
  EXPECT_EQ(offsetof(AM_SAMPLE2_PROPERTIES, tStart), 16u);
  // This offset holds for 64-bit targets: 8 bytes for the processor architecture and page size, 16
  // for two addresses, 8 for the pointer-sized processor mask, and 8 for the processor count and
  // type. With 4-byte pointers it would be 28.
  EXPECT_EQ(offsetof(SYSTEM_INFO, dwAllocationGranularity), 40u);
}

}  // namespace
