// CMediaSample: times, flags, attached types, data length, properties and the return to
// its allocator; the media-type helpers and CMediaType.
#include <gtest/gtest.h>

#include <cstring>

#include "baseclasses/streams.h"
#include "tests/support/graph_harness.h"

namespace {

// A sample is obtained from a real allocator and checked through its interfaces, and the
// media-type helpers are tested on their own without the fixture. The allocator has a single
// 64-byte buffer, which sets the length limit used in the tests and ensures that a released sample
// is the next one handed out. Setup has to set the properties, commit and then get the buffer, in
// that order. A test that releases the sample itself must set m_pSample to null or to a new
// sample, because teardown releases what it finds there.
class MediaSampleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HRESULT hr = S_OK;
    m_pAllocator = new CMemAllocator(nullptr, nullptr, &hr);
    m_pAllocator->AddRef();
    // One buffer of 64 bytes, alignment 1, no prefix.
    ALLOCATOR_PROPERTIES request = {1, 64, 1, 0};
    ALLOCATOR_PROPERTIES actual;
    ASSERT_EQ(S_OK, m_pAllocator->SetProperties(&request, &actual));
    ASSERT_EQ(S_OK, m_pAllocator->Commit());
    ASSERT_EQ(S_OK, m_pAllocator->GetBuffer(&m_pSample, nullptr, nullptr, 0));
  }
  void TearDown() override {
    // Given back before Decommit so that the memory can be freed. The pointer is null if setup
    // failed before GetBuffer.
    if (m_pSample) m_pSample->Release();
    m_pAllocator->Decommit();
    m_pAllocator->Release();
  }
  IMediaSample* m_pSample = nullptr;
  CMemAllocator* m_pAllocator = nullptr;
};

TEST_F(MediaSampleTest, GetTimeTellsWhichTimesAreSet) {
  struct Case {
    bool bStart, bStop;
    HRESULT hr;
    REFERENCE_TIME tStart, tStop;  // as read back; the preset -7 when nothing is written
  };
  const Case cases[] = {
      {false, false, VFW_E_SAMPLE_TIME_NOT_SET, -7, -7},
      {true, false, VFW_S_NO_STOP_TIME, 1000, 1001},
      {true, true, S_OK, 1000, 5000},
  };
  // The rounds reuse one sample, so each SetTime has to replace what the previous round left.
  for (const Case& c : cases) {
    REFERENCE_TIME tStart = 1000;
    REFERENCE_TIME tStop = 5000;
    ASSERT_EQ(S_OK, m_pSample->SetTime(c.bStart ? &tStart : nullptr, c.bStop ? &tStop : nullptr));
    REFERENCE_TIME tReadStart = -7;
    REFERENCE_TIME tReadStop = -7;
    // With a start time alone the stop is reported as start plus one, 1000 giving 1001, and the
    // code warns that it was not set. With no times at all the outputs keep their -7.
    EXPECT_EQ(c.hr, m_pSample->GetTime(&tReadStart, &tReadStop));
    EXPECT_EQ(c.tStart, tReadStart);
    EXPECT_EQ(c.tStop, tReadStop);
  }
  LONGLONG llStart = 0;
  LONGLONG llStop = 0;
  // The last round left both stream times set, yet media times are still missing: the two pairs
  // are stored separately.
  EXPECT_EQ(VFW_E_MEDIA_TIME_NOT_SET, m_pSample->GetMediaTime(&llStart, &llStop));
  LONGLONG llSetStart = 10;
  LONGLONG llSetStop = 12;
  ASSERT_EQ(S_OK, m_pSample->SetMediaTime(&llSetStart, &llSetStop));
  EXPECT_EQ(S_OK, m_pSample->GetMediaTime(&llStart, &llStop));
  EXPECT_EQ(10, llStart);
  EXPECT_EQ(12, llStop);
}

TEST_F(MediaSampleTest, FlagsSetAndClear) {
  struct Flag {
    HRESULT (STDMETHODCALLTYPE IMediaSample::*pSet)(BOOL);
    HRESULT (STDMETHODCALLTYPE IMediaSample::*pIs)();
  };
  const Flag flags[] = {
      {&IMediaSample::SetSyncPoint, &IMediaSample::IsSyncPoint},
      {&IMediaSample::SetPreroll, &IMediaSample::IsPreroll},
      {&IMediaSample::SetDiscontinuity, &IMediaSample::IsDiscontinuity},
  };
  for (const Flag& flag : flags) {
    // The getters answer with S_OK or S_FALSE, not with a BOOL. S_OK is 0, so using the result as
    // a condition would invert it. Flags from earlier rounds are still on here, which shows that
    // setting one does not raise another.
    EXPECT_EQ(S_FALSE, (m_pSample->*flag.pIs)());
    ASSERT_EQ(S_OK, (m_pSample->*flag.pSet)(TRUE));
    EXPECT_EQ(S_OK, (m_pSample->*flag.pIs)());
  }
  for (const Flag& flag : flags) {
    ASSERT_EQ(S_OK, (m_pSample->*flag.pSet)(FALSE));
    EXPECT_EQ(S_FALSE, (m_pSample->*flag.pIs)());
  }
}

TEST_F(MediaSampleTest, AttachedTypeIsTheSamplesOwnCopy) {
  AM_MEDIA_TYPE* pmt = reinterpret_cast<AM_MEDIA_TYPE*>(1);
  EXPECT_EQ(S_FALSE, m_pSample->GetMediaType(&pmt));
  // The pointer starts out non-null to show that it is cleared when no type is attached.
  EXPECT_EQ(nullptr, pmt);

  CMediaType mt = HarnessVideoType(MEDIASUBTYPE_RGB32, 4, 2, 32, 1);
  ASSERT_EQ(S_OK, m_pSample->SetMediaType(&mt));
  // Changes the caller's format block after attaching. The sample still reports 1, so it holds a
  // copy made at the time of the call.
  reinterpret_cast<VIDEOINFOHEADER*>(mt.Format())->AvgTimePerFrame = 2;
  ASSERT_EQ(S_OK, m_pSample->GetMediaType(&pmt));
  EXPECT_EQ(1, reinterpret_cast<VIDEOINFOHEADER*>(pmt->pbFormat)->AvgTimePerFrame);
  EXPECT_NE(mt.Format(), pmt->pbFormat);
  // GetMediaType allocates a new copy each time, and the caller has to delete it.
  DeleteMediaType(pmt);

  // Null detaches the type.
  ASSERT_EQ(S_OK, m_pSample->SetMediaType(nullptr));
  EXPECT_EQ(S_FALSE, m_pSample->GetMediaType(&pmt));
}

TEST_F(MediaSampleTest, ActualLengthStaysWithinTheBuffer) {
  EXPECT_EQ(64, m_pSample->GetSize());
  EXPECT_EQ(S_OK, m_pSample->SetActualDataLength(64));
  EXPECT_EQ(64, m_pSample->GetActualDataLength());
  EXPECT_EQ(S_OK, m_pSample->SetActualDataLength(0));
  // The range is 0 to the buffer size, both included. 65 and -1 fall outside and leave the last
  // accepted length of 0 in place.
  EXPECT_EQ(VFW_E_BUFFER_OVERFLOW, m_pSample->SetActualDataLength(65));
  EXPECT_EQ(VFW_E_BUFFER_OVERFLOW, m_pSample->SetActualDataLength(-1));
  EXPECT_EQ(0, m_pSample->GetActualDataLength());
}

TEST_F(MediaSampleTest, PropertiesMirrorTheSample) {
  IMediaSample2* pSample2 = nullptr;
  ASSERT_EQ(S_OK,
            m_pSample->QueryInterface(IID_IMediaSample2, reinterpret_cast<void**>(&pSample2)));
  REFERENCE_TIME tStart = 10;
  REFERENCE_TIME tStop = 20;
  m_pSample->SetTime(&tStart, &tStop);
  m_pSample->SetSyncPoint(TRUE);
  m_pSample->SetActualDataLength(33);
  CMediaType mt = HarnessVideoType(MEDIASUBTYPE_YUY2, 4, 2, 16, 1);
  m_pSample->SetMediaType(&mt);

  AM_SAMPLE2_PROPERTIES props;
  ASSERT_EQ(S_OK, pSample2->GetProperties(sizeof(props), reinterpret_cast<BYTE*>(&props)));
  EXPECT_EQ(sizeof(props), props.cbData);
  // The start and stop times have separate validity bits, and an attached type appears as
  // AM_SAMPLE_TYPECHANGED.
  const DWORD dwExpected =
      AM_SAMPLE_SPLICEPOINT | AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID | AM_SAMPLE_TYPECHANGED;
  EXPECT_EQ(dwExpected, props.dwSampleFlags);
  EXPECT_EQ(33, props.lActual);
  EXPECT_EQ(10, props.tStart);
  EXPECT_EQ(20, props.tStop);
  // This pointer is not released here, unlike the copy that GetMediaType returns.
  ASSERT_NE(nullptr, props.pMediaType);
  EXPECT_TRUE(CMediaType(*props.pMediaType) == mt);
  EXPECT_EQ(64, props.cbBuffer);

  // The flags replace the old set as a whole. Leaving out the sync point, stop time and type bits
  // clears all three, even though tStop and pMediaType are still filled in.
  props.dwSampleFlags = AM_SAMPLE_PREROLL | AM_SAMPLE_TIMEVALID;
  props.tStart = 99;
  props.lActual = 5;
  ASSERT_EQ(S_OK, pSample2->SetProperties(sizeof(props), reinterpret_cast<const BYTE*>(&props)));
  EXPECT_EQ(S_OK, m_pSample->IsPreroll());
  EXPECT_EQ(S_FALSE, m_pSample->IsSyncPoint());
  EXPECT_EQ(5, m_pSample->GetActualDataLength());
  AM_MEDIA_TYPE* pmt = nullptr;
  EXPECT_EQ(S_FALSE, m_pSample->GetMediaType(&pmt));
  EXPECT_EQ(VFW_S_NO_STOP_TIME, m_pSample->GetTime(&tStart, &tStop));
  EXPECT_EQ(99, tStart);
  // The limit of SetActualDataLength holds on this path too: 65 exceeds the 64-byte buffer.
  props.lActual = 65;
  EXPECT_EQ(VFW_E_BUFFER_OVERFLOW,
            pSample2->SetProperties(sizeof(props), reinterpret_cast<const BYTE*>(&props)));
  pSample2->Release();
}

// The last Release gives the sample back to its allocator, cleared of its flags and type.
TEST_F(MediaSampleTest, LastReleaseReturnsTheSampleClean) {
  CMediaType mt = HarnessVideoType(MEDIASUBTYPE_YUY2, 4, 2, 16, 1);
  m_pSample->SetMediaType(&mt);
  m_pSample->SetDiscontinuity(TRUE);
  REFERENCE_TIME tStart = 1;
  m_pSample->SetTime(&tStart, nullptr);
  IMediaSample* pFirst = m_pSample;
  m_pSample->Release();
  // Cleared at once, so teardown does not release the sample a second time if the next request
  // fails.
  m_pSample = nullptr;
  // There is only one buffer. Had it not come back, AM_GBF_NOWAIT would make this call fail
  // instead of waiting forever.
  ASSERT_EQ(S_OK, m_pAllocator->GetBuffer(&m_pSample, nullptr, nullptr, AM_GBF_NOWAIT));
  EXPECT_EQ(pFirst, m_pSample);
  AM_MEDIA_TYPE* pmt = nullptr;
  EXPECT_EQ(S_FALSE, m_pSample->GetMediaType(&pmt));
  EXPECT_EQ(S_FALSE, m_pSample->IsDiscontinuity());
  REFERENCE_TIME tStop = 0;
  EXPECT_EQ(VFW_E_SAMPLE_TIME_NOT_SET, m_pSample->GetTime(&tStart, &tStop));
}

// An IUnknown that counts its references, for the pUnk of a media type.
class CCountedUnknown : public IUnknown {
 public:
  STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_cRef); }
  // Nothing is deleted at zero because the object lives on the stack. The test reads m_cRef
  // instead.
  STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--m_cRef); }
  LONG m_cRef = 1;
};

TEST(MediaTypeTest, CreateAndDeleteCopyTheFormatAndCountPUnk) {
  CMediaType mt = HarnessVideoType(MEDIASUBTYPE_RGB32, 4, 2, 32, 1);
  CCountedUnknown unk;
  mt.pUnk = &unk;
  unk.AddRef();  // the reference mt holds
  AM_MEDIA_TYPE* pCopy = CreateMediaType(&mt);
  ASSERT_NE(nullptr, pCopy);
  // One for the test, one for mt and one for the copy. Deleting the copy brings the count to 2,
  // and freeing mt to 1.
  EXPECT_EQ(3, unk.m_cRef);
  EXPECT_NE(mt.pbFormat, pCopy->pbFormat);
  EXPECT_EQ(0, std::memcmp(mt.pbFormat, pCopy->pbFormat, mt.cbFormat));
  DeleteMediaType(pCopy);
  EXPECT_EQ(2, unk.m_cRef);
  FreeMediaType(mt);
  EXPECT_EQ(1, unk.m_cRef);
  // FreeMediaType leaves mt without a format block or pUnk, so the CMediaType destructor finds
  // nothing to free again.
  EXPECT_EQ(nullptr, mt.pbFormat);
  EXPECT_EQ(0u, mt.cbFormat);
  DeleteMediaType(nullptr);
}

TEST(MediaTypeTest, CMediaTypeCopiesCompareAndMatchPartially) {
  const CMediaType rgb = HarnessVideoType(MEDIASUBTYPE_RGB32, 4, 2, 32, 1);
  CMediaType copy(rgb);
  EXPECT_TRUE(copy == rgb);
  EXPECT_NE(rgb.Format(), copy.Format());
  // The copies now differ only inside the format block, so the comparison has to look at its bytes
  // and not just at the GUIDs.
  reinterpret_cast<VIDEOINFOHEADER*>(copy.Format())->AvgTimePerFrame = 2;
  EXPECT_TRUE(copy != rgb);
  copy = rgb;
  EXPECT_TRUE(copy == rgb);

  CMediaType partial;
  EXPECT_TRUE(partial.IsPartiallySpecified());
  // Fields that are not set act as wildcards, so an empty type matches everything. Once set, the
  // subtype has to agree.
  EXPECT_TRUE(rgb.MatchesPartial(&partial));
  partial.SetType(&MEDIATYPE_Video);
  partial.SetSubtype(&MEDIASUBTYPE_YUY2);
  EXPECT_FALSE(rgb.MatchesPartial(&partial));
  partial.SetSubtype(&MEDIASUBTYPE_RGB32);
  EXPECT_TRUE(rgb.MatchesPartial(&partial));
  EXPECT_FALSE(rgb.IsPartiallySpecified());

  copy.InitMediaType();
  EXPECT_FALSE(copy.IsValid());
  EXPECT_EQ(nullptr, copy.Format());
  EXPECT_TRUE(copy.IsFixedSize());
  // An initialized type describes fixed samples of 1 byte, not 0.
  EXPECT_EQ(1u, copy.GetSampleSize());
  BYTE bytes[3] = {1, 2, 3};
  ASSERT_TRUE(copy.SetFormat(bytes, 3));
  // Growing the block keeps its content. Only the first 3 of the 8 bytes are compared.
  ASSERT_NE(nullptr, copy.ReallocFormatBuffer(8));
  EXPECT_EQ(8u, copy.FormatLength());
  EXPECT_EQ(0, std::memcmp(bytes, copy.Format(), 3));
}

TEST(MediaTypeTest, GetBitmapSizeIsLineBytesTimesLines) {
  struct Case {
    LONG lWidth, lHeight;
    WORD wBitCount;
    DWORD dwSize;
  };
  // A line is rounded up to a multiple of 4 bytes: 3 pixels of 24 bits are 9 bytes, stored as 12,
  // and two lines make 24. A negative height counts by its absolute value, while a zero or
  // negative width gives 0. A product that does not fit in a DWORD gives 0xFFFFFFFF instead of
  // wrapping to a small number.
  const Case cases[] = {
      {1920, 1080, 32, 8294400},
      {720, 576, 16, 829440},
      {1280, 720, 16, 1843200},
      {1920, -1080, 32, 8294400},
      {3, 2, 24, 24},
      {0, 10, 32, 0},
      {-4, 2, 32, 0},
      {0x7FFFFFFF, 0x7FFFFFFF, 32, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    // The other header fields stay zero, so the result rests on width, height and bit count.
    BITMAPINFOHEADER header = {};
    header.biWidth = c.lWidth;
    header.biHeight = c.lHeight;
    header.biBitCount = c.wBitCount;
    EXPECT_EQ(c.dwSize, GetBitmapSize(&header)) << c.lWidth << " x " << c.lHeight;
  }
}

}  // namespace
