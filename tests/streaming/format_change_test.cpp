// Changes of the picture format while streaming: the upstream filter reconnecting the input
// pin with a new type, a downstream pin switching to another stride (QueryAccept, then the type
// attached to a buffer of its allocator), each with
// the output types, buffer sizes and pictures checked; and a padded downstream stride with
// every planar and packed YUV layout checked plane by plane, line by line.
#include <cstring>
#include <vector>

#include "formats/bitmap_header.h"

#include "tests/streaming/streaming_fixture.h"

namespace {

// Where one plane lies in a frame buffer.
struct Plane {
  int offset, pitch, lines;
};

// Byte b of line l of plane p of input frame n: a frame's every plane line differs from the
// others and from the same line of the other frames.
BYTE Value(int n, size_t p, int l, int b) { return static_cast<BYTE>(n * 61 + p * 29 + l * 7 + b); }

std::vector<BYTE> FrameContents(int n, const std::vector<Plane>& planes, int bytes) {
  std::vector<BYTE> contents(static_cast<size_t>(bytes), 0xEE);
  for (size_t p = 0; p < planes.size(); ++p) {
    for (int l = 0; l < planes[p].lines; ++l) {
      for (int b = 0; b < planes[p].pitch; ++b) {
        contents[static_cast<size_t>(planes[p].offset + l * planes[p].pitch + b)] =
            Value(n, p, l, b);
      }
    }
  }
  return contents;
}

// The input frame whose planes the picture holds, each input line at its place in the output
// planes (the first source-pitch bytes of a wider line); -1 when any plane byte is elsewhere.
int SourceFrame(const std::vector<BYTE>& picture, const std::vector<Plane>& in,
                const std::vector<Plane>& out, int nFrames) {
  for (int n = 0; n < nFrames; ++n) {
    bool all = true;
    for (size_t p = 0; p < in.size() && all; ++p) {
      for (int l = 0; l < in[p].lines && all; ++l) {
        for (int b = 0; b < in[p].pitch && all; ++b) {
          const size_t at = static_cast<size_t>(out[p].offset + l * out[p].pitch + b);
          all = at < picture.size() && picture[at] == Value(n, p, l, b);
        }
      }
    }
    if (all) return n;
  }
  return -1;
}

struct PaddedCase {
  const char* name;
  GUID subtype;
  WORD bitCount;
  std::vector<Plane> in;   // 8 × 4 at the connection's pitch
  std::vector<Plane> out;  // after QueryAccept of a 16-pixel line
  int inBytes, outBytes;
};

using FormatChangeTest = StreamingTest;

// 25 to 50 progressive: every output frame is a copy of an input frame into a buffer of the
// downstream pin's padded pitch.
TEST_F(FormatChangeTest, APaddedDownstreamStrideMovesEveryPlaneLine) {
  const PaddedCase cases[] = {
      {"P010",
       MEDIASUBTYPE_P010,
       24,
       {{0, 16, 4}, {64, 16, 2}},
       {{0, 32, 4}, {128, 32, 2}},
       96,
       192},
      {"NV12", MEDIASUBTYPE_NV12, 12, {{0, 8, 4}, {32, 8, 2}}, {{0, 16, 4}, {64, 16, 2}}, 48, 96},
      {"YV12",
       MEDIASUBTYPE_YV12,
       12,
       {{0, 8, 4}, {32, 4, 2}, {40, 4, 2}},
       {{0, 16, 4}, {64, 8, 2}, {80, 8, 2}},
       48,
       96},
      {"IYUV",
       MEDIASUBTYPE_IYUV,
       12,
       {{0, 8, 4}, {32, 4, 2}, {40, 4, 2}},
       {{0, 16, 4}, {64, 8, 2}, {80, 8, 2}},
       48,
       96},
      {"UYVY", MEDIASUBTYPE_UYVY, 16, {{0, 16, 4}}, {{0, 32, 4}}, 64, 128},
  };
  constexpr int kFrames = 3;
  for (const PaddedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    ASSERT_EQ(filter_->SetAcceptP010(1), S_OK);
    ASSERT_EQ(filter_->SetAcceptDecoderFormats(1), S_OK);
    ASSERT_EQ(settings_->SetOutputFramerate(50.0f), S_OK);
    TestMediaType type(c.subtype, FORMAT_VideoInfo, TestMediaType::FullSize(FORMAT_VideoInfo));
    type.Picture(kWidth, kHeight, c.bitCount).FrameTime(kFrame25);
    Connect(std::move(type));
    // The downstream pin's buffers have room for its padded lines.
    IMemAllocator* pOutput = harness_->OutputAllocator();
    ALLOCATOR_PROPERTIES props{}, granted{};
    ASSERT_EQ(pOutput->GetProperties(&props), S_OK);
    props.cbBuffer = c.outBytes;
    ASSERT_EQ(pOutput->SetProperties(&props, &granted), S_OK);
    TestMediaType padded(c.subtype, FORMAT_VideoInfo, TestMediaType::FullSize(FORMAT_VideoInfo));
    padded.Picture(2 * kWidth, kHeight, c.bitCount);
    ASSERT_EQ(harness_->FilterOutputPin()->QueryAccept(padded.get()), S_OK);
    harness_->AttachToNextSinkBuffer(*padded.get());
    ASSERT_EQ(harness_->Run(), S_OK);
    for (int n = 0; n < kFrames; ++n) {
      HarnessInput input = Frame(n, kFrame25);
      input.contents = FrameContents(n, c.in, c.inBytes);
      harness_->PushSample(input);
    }
    Drain(2 * (kFrames - 1));
    const std::vector<HarnessEvent> samples = harness_->Samples();
    ASSERT_GE(samples.size(), 2u * (kFrames - 1));
    for (size_t k = 0; k < samples.size(); ++k) {
      EXPECT_EQ(SourceFrame(samples[k].data, c.in, c.out, kFrames), static_cast<int>(k / 2))
          << "output frame " << k;
    }
  }
}

// One format change in the middle of a stream of YUY2 16 × 8 at 25 converted to 15 (so that
// the output type's frame duration, 666,666, differs from the input's, 400,000). Every
// picture carries a value of its own on every line of every plane.
enum class Change {
  kReconnect,  // the upstream filter reconnects the input pin
  kAttach,     // the sink's QueryAccept, then the type on its allocator's next buffer
  kProbe,      // the sink's QueryAccept only: a probe it does not follow
};

struct ChangeCase {
  const char* name;
  Change change;
  GUID subtype;
  LONG width, height;
  WORD bitCount;
  bool sinkRefuses;  // the sink takes no type of this size
  bool sinkHolds;    // the sink keeps the last sample it received, as a renderer does
  HRESULT expected;
  std::vector<Plane> in;   // the input frames after the change (the old ones when refused)
  std::vector<Plane> out;  // where their lines land in the output frames
  LONG outputBuffer;       // the output buffers' size afterwards
  LONG inputBuffer;        // the input buffers' size afterwards
};

using FormatChangeTableTest = StreamingTest;

TEST_F(FormatChangeTableTest, FormatChangesWhileStreaming) {
  constexpr LONG kOld = 16 * 2 * 8;  // YUY2 16 x 8
  const std::vector<Plane> old = {{0, 32, 8}};
  const std::vector<Plane> larger = {{0, 64, 16}};
  const std::vector<Plane> p010 = {{0, 32, 8}, {256, 32, 4}};
  const ChangeCase cases[] = {
      {"same size", Change::kReconnect, MEDIASUBTYPE_YUY2, 16, 8, 16, false, false, S_OK, old, old,
       kOld, kOld},
      {"larger", Change::kReconnect, MEDIASUBTYPE_YUY2, 32, 16, 16, false, false, S_OK, larger,
       larger, 32 * 2 * 16, 32 * 2 * 16},
      {"larger, the sink holding its last frame", Change::kReconnect, MEDIASUBTYPE_YUY2, 32, 16, 16,
       false, true, S_OK, larger, larger, 32 * 2 * 16, 32 * 2 * 16},
      {"smaller",
       Change::kReconnect,
       MEDIASUBTYPE_YUY2,
       8,
       4,
       16,
       false,
       true,
       S_OK,
       {{0, 16, 4}},
       {{0, 16, 4}},
       kOld,
       kOld},
      // The sink, whose buffers have room, switches to lines of 32 pixels.
      {"stride, attached to a buffer",
       Change::kAttach,
       MEDIASUBTYPE_YUY2,
       32,
       8,
       16,
       false,
       true,
       S_OK,
       old,
       {{0, 64, 8}},
       32 * 2 * 8,
       kOld},
      {"stride, asked but not followed", Change::kProbe, MEDIASUBTYPE_YUY2, 32, 8, 16, false, true,
       S_OK, old, old, 32 * 2 * 8, kOld},
      {"to P010, switched on", Change::kReconnect, MEDIASUBTYPE_P010, 16, 8, 24, false, true, S_OK,
       p010, p010, 16 * 3 * 8, 16 * 3 * 8},
      {"to Y210, switched on",
       Change::kReconnect,
       MEDIASUBTYPE_Y210,
       16,
       8,
       32,
       false,
       true,
       S_OK,
       {{0, 64, 8}},
       {{0, 64, 8}},
       16 * 4 * 8,
       16 * 4 * 8},
      {"refused by downstream", Change::kReconnect, MEDIASUBTYPE_YUY2, 8, 4, 16, true, true,
       VFW_E_TYPE_NOT_ACCEPTED, old, old, kOld, kOld},
  };
  constexpr int kFrames = 9;
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    ASSERT_EQ(filter_->SetAcceptP010(1), S_OK);
    ASSERT_EQ(filter_->SetAcceptY210(1), S_OK);
    harness_->SetSinkTakesReconnections(true);
    harness_->SetSinkHoldsLastSample(c.sinkHolds);
    if (c.sinkRefuses) {
      const LONG width = c.width;
      harness_->SetSinkAccept([width](const AM_MEDIA_TYPE& mt) {
        const BITMAPINFOHEADER* header = GetBitmapHeader(&mt);
        return header != nullptr && ReadBitmapFields(header).width == width ? S_FALSE : S_OK;
      });
    }
    ASSERT_EQ(settings_->SetOutputFramerate(15.0f), S_OK);
    TestMediaType first(MEDIASUBTYPE_YUY2, FORMAT_VideoInfo,
                        TestMediaType::FullSize(FORMAT_VideoInfo));
    first.Picture(16, 8, 16).FrameTime(kFrame25);
    Connect(std::move(first));
    const CMediaType changed = HarnessVideoType(c.subtype, c.width, c.height, c.bitCount, kFrame25);
    if (c.change != Change::kReconnect) {
      // The sink's buffers have room for its wider lines from the start.
      IMemAllocator* pOutput = harness_->OutputAllocator();
      ALLOCATOR_PROPERTIES props{}, granted{};
      ASSERT_EQ(pOutput->GetProperties(&props), S_OK);
      props.cbBuffer = c.outputBuffer;
      ASSERT_EQ(pOutput->SetProperties(&props, &granted), S_OK);
    }
    ASSERT_EQ(harness_->Run(), S_OK);
    // Frame 0 fills the slot at 0; the slot at 666,666 waits for frame 2's successor.
    for (int n = 0; n < 3; ++n) {
      HarnessInput input = Frame(n, kFrame25);
      input.contents = FrameContents(n, old, kOld);
      harness_->PushSample(input);
    }
    ASSERT_TRUE(harness_->WaitStreamingIdle());
    ASSERT_TRUE(harness_->WaitForEvent(HarnessEvent::kSample, 1));
    const size_t nBefore = harness_->Samples().size();
    if (c.change == Change::kReconnect) {
      harness_->PushReconnection(changed);
      ASSERT_TRUE(harness_->WaitStreamingIdle());
      EXPECT_EQ(harness_->PushResults().back(), c.expected);
    } else {
      EXPECT_EQ(harness_->FilterOutputPin()->QueryAccept(&changed), c.expected);
      if (c.change == Change::kAttach) harness_->AttachToNextSinkBuffer(changed);
    }
    const int inBytes = c.in.back().offset + c.in.back().pitch * c.in.back().lines;
    for (int n = 3; n < kFrames; n++) {
      HarnessInput input = Frame(n, kFrame25);
      input.contents = FrameContents(n, c.in, inBytes);
      harness_->PushSample(input);
    }
    DrainToEndOfStream();
    const std::vector<HRESULT> results = harness_->PushResults();
    for (size_t i = 0; i < results.size(); ++i) {
      if (c.change == Change::kReconnect && i == 3) continue;  // the reconnection's, above
      EXPECT_EQ(results[i], S_OK) << "push " << i;
    }

    // The downstream pin was reconnected with the new type at the output frame duration.
    const bool reconnected = c.change == Change::kReconnect && c.expected == S_OK;
    const bool geometryChanged = reconnected && (c.width != 16 || c.height != 8 ||
                                                 !IsEqualGUID(c.subtype, MEDIASUBTYPE_YUY2));
    int nReconnections = 0;
    for (const HarnessEvent& e : harness_->Events()) {
      if (e.eKind != HarnessEvent::kReconnection) continue;
      nReconnections++;
      EXPECT_EQ(e.mtAttached.subtype, c.subtype);
      ASSERT_EQ(e.mtAttached.formattype, FORMAT_VideoInfo);
      const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(e.mtAttached.pbFormat);
      EXPECT_EQ(vih->AvgTimePerFrame, 666666);
      EXPECT_EQ(vih->bmiHeader.biWidth, c.width);
    }
    EXPECT_EQ(nReconnections, reconnected ? 1 : 0);
    ALLOCATOR_PROPERTIES props{};
    ASSERT_EQ(harness_->OutputAllocator()->GetProperties(&props), S_OK);
    EXPECT_EQ(props.cbBuffer, c.outputBuffer);
    ASSERT_EQ(harness_->InputAllocator()->GetProperties(&props), S_OK);
    EXPECT_EQ(props.cbBuffer, c.inputBuffer);

    // Every line of every frame is the line of one input frame in its place: the frames made
    // before the change (the sink's new type, or the first buffer with its type) in the old
    // lines, the ones after it in theirs. A reconnection to another geometry first makes the
    // slots of the old frame the filter kept, in the old picture: no frame after it shows an
    // old picture, and no slot is missing.
    bool after = false;
    int nLast = -1;
    size_t nAfter = 0;
    REFERENCE_TIME tNext = 0;
    for (const HarnessEvent& e : harness_->Events()) {
      if (e.eKind == HarnessEvent::kReconnection) after = true;
      if (e.eKind != HarnessEvent::kSample) continue;
      if (c.change == Change::kAttach && e.bTypeAttached) after = true;
      const int n = after ? SourceFrame(e.data, c.in, c.out, kFrames)
                          : SourceFrame(e.data, old, old, kFrames);
      EXPECT_GE(n, after && geometryChanged ? 3 : 0) << "the frame at " << e.tStart;
      EXPECT_GE(n, nLast) << "the frame at " << e.tStart;
      EXPECT_EQ(e.tStart, tNext) << "a slot is missing";
      tNext = e.tStart + 666666;
      nLast = n;
      nAfter += after;
    }
    EXPECT_EQ(nBefore, 1u);
    if (reconnected || c.change == Change::kAttach) {
      EXPECT_GE(nAfter, 3u) << "frames after the change";
    }
  }
}

// The pass-through road delivers the input samples themselves: a sink that holds the last one
// holds an input buffer, which comes back when the reconnection gives the sink its new type,
// so that the input buffers grow.
TEST_F(FormatChangeTableTest, GrowthOnThePassThroughRoadWithTheSinkHoldingASample) {
  harness_->SetSinkTakesReconnections(true);
  harness_->SetSinkHoldsLastSample(true);
  ASSERT_EQ(settings_->SetOutputFramerate(25.0f), S_OK);
  const std::vector<Plane> old = {{0, 32, 8}}, larger = {{0, 64, 16}};
  TestMediaType first(MEDIASUBTYPE_YUY2, FORMAT_VideoInfo,
                      TestMediaType::FullSize(FORMAT_VideoInfo));
  first.Picture(16, 8, 16).FrameTime(kFrame25);
  Connect(std::move(first));
  ASSERT_EQ(harness_->Run(), S_OK);
  for (int n = 0; n < 6; ++n) {
    if (n == 3)
      harness_->PushReconnection(HarnessVideoType(MEDIASUBTYPE_YUY2, 32, 16, 16, kFrame25));
    HarnessInput input = Frame(n, kFrame25);
    input.contents = FrameContents(n, n < 3 ? old : larger, n < 3 ? 256 : 1024);
    harness_->PushSample(input);
  }
  DrainToEndOfStream();
  for (HRESULT hr : harness_->PushResults()) EXPECT_EQ(hr, S_OK);
  const std::vector<HarnessEvent> samples = harness_->Samples();
  ASSERT_EQ(samples.size(), 6u);
  for (size_t k = 0; k < samples.size(); ++k) {
    EXPECT_EQ(SourceFrame(samples[k].data, k < 3 ? old : larger, k < 3 ? old : larger, 6),
              static_cast<int>(k));
  }
}

// A type that waits on the conversion road for the next frame made does not outlive a
// reconnection: the frames after it are of the reconnection's type, which the sink took. (To
// another picture the kept frame's own slots go out first, with the type they wait for.)
TEST_F(FormatChangeTableTest, AReconnectionDropsThePendingType) {
  struct Case {
    const char* what;
    LONG width, height;
    REFERENCE_TIME rtFrame;
  };
  for (const Case& c : {Case{"another picture", 16, 8, kFrame25},
                        Case{"the same picture at another frame time", 8, 4, kFrame2997}}) {
    SCOPED_TRACE(c.what);
    Renew();
    harness_->SetSinkTakesReconnections(true);
    ASSERT_EQ(settings_->SetOutputFramerate(50.0f), S_OK);
    Connect(Rgb32Type(kFrame25));
    ASSERT_EQ(harness_->Run(), S_OK);
    harness_->PushSample(Frame(0, kFrame25));
    HarnessInput typed = Frame(1, kFrame25);
    typed.bTypeAttached = true;
    typed.mtAttached = HarnessVideoType(MEDIASUBTYPE_RGB32, 8, 4, 32, kFrame25);
    harness_->PushSample(typed);
    harness_->PushReconnection(
        HarnessVideoType(MEDIASUBTYPE_RGB32, c.width, c.height, 32, c.rtFrame));
    for (int n = 2; n < 6; ++n) harness_->PushSample(Frame(n, kFrame25));
    DrainToEndOfStream();
    ASSERT_EQ(harness_->PushResults()[2], S_OK);
    bool after = false;
    size_t nAfter = 0;
    for (const HarnessEvent& e : harness_->Events()) {
      if (e.eKind == HarnessEvent::kReconnection) after = true;
      if (e.eKind != HarnessEvent::kSample || !after) continue;
      ++nAfter;
      EXPECT_FALSE(e.bTypeAttached) << "a frame of input " << e.nInputIndex << " typed 8 x 4";
    }
    EXPECT_GE(nAfter, 4u);
  }
}

// A type on a buffer that the frames cannot be made in (smaller than the picture, another
// subtype) fails that frame: the buffer goes back unwritten and undelivered, the stream goes
// on in the geometry it had, and no frame reaches the sink in the refused type.
TEST_F(FormatChangeTableTest, ABufferTypeTheFramesCannotFillFailsOnlyThatFrame) {
  for (const CMediaType& refused : {HarnessVideoType(MEDIASUBTYPE_RGB32, 4, 4, 32, kFrame25),
                                    HarnessVideoType(MEDIASUBTYPE_YUY2, 8, 4, 16, kFrame25)}) {
    Renew();
    ASSERT_EQ(settings_->SetOutputFramerate(50.0f), S_OK);
    Connect(Rgb32Type(kFrame25));
    ASSERT_EQ(harness_->Run(), S_OK);
    PushFrames(2, kFrame25);
    ASSERT_TRUE(harness_->WaitStreamingIdle());
    harness_->AttachToNextSinkBuffer(refused);
    for (int n = 2; n < 5; ++n) harness_->PushSample(Frame(n, kFrame25));
    DrainToEndOfStream();
    const std::vector<HarnessEvent> samples = harness_->Samples();
    ASSERT_GE(samples.size(), 6u);
    for (const HarnessEvent& e : samples) {
      EXPECT_FALSE(e.bTypeAttached) << "the frame at " << e.tStart;
      EXPECT_EQ(e.nInputIndex, e.nSecondLineIndex) << "the frame at " << e.tStart;
      EXPECT_GE(e.nInputIndex, 0) << "the frame at " << e.tStart;
    }
  }
}

// What a decoder's type on a sample may change: the input pin's QueryAccept answers S_OK for
// the connection's picture (the frame time and the interlace flags may differ) and S_FALSE
// for another picture, which needs a reconnection. A sample that brings another picture
// anyway is refused and ends the stream with an error; nothing is made from it in a geometry
// it does not have.
TEST_F(FormatChangeTableTest, ATypeOnAnInputSampleKeepsThePicture) {
  struct Case {
    const char* what;
    GUID subtype;
    LONG width, height;
    DWORD interlaceFlags;
    HRESULT query;
    HRESULT received;
    int topFirst;  // the weave's field order afterwards
  };
  const Case cases[] = {
      {"the same picture, field 2 first at 25 (bottom first)", MEDIASUBTYPE_YUY2, 8, 4, 1, S_OK,
       S_OK, 0},
      {"the same picture, progressive", MEDIASUBTYPE_YUY2, 8, 4, 0, S_OK, S_OK, 1},
      {"fewer lines", MEDIASUBTYPE_YUY2, 8, 2, 0, S_FALSE, VFW_E_INVALIDMEDIATYPE, 1},
      {"more lines", MEDIASUBTYPE_YUY2, 8, 8, 0, S_FALSE, VFW_E_INVALIDMEDIATYPE, 1},
      {"another subtype", MEDIASUBTYPE_UYVY, 8, 4, 0, S_FALSE, VFW_E_INVALIDMEDIATYPE, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Renew();
    ASSERT_EQ(filter_->SetAcceptDecoderFormats(1), S_OK);
    ASSERT_EQ(settings_->SetOutputFramerate(50.0f), S_OK);
    ASSERT_EQ(settings_->SetCombineMode(ZMCOMBINE_Field, 0), S_OK);
    TestMediaType first(MEDIASUBTYPE_YUY2, FORMAT_VideoInfo2,
                        TestMediaType::FullSize(FORMAT_VideoInfo2));
    first.Picture(8, 4, 16).FrameTime(kFrame25).InterlaceFlags(5);
    Connect(std::move(first));
    ASSERT_EQ(harness_->Run(), S_OK);
    TestMediaType attached(c.subtype, FORMAT_VideoInfo2,
                           TestMediaType::FullSize(FORMAT_VideoInfo2));
    attached.Picture(c.width, c.height, 16).FrameTime(kFrame25).InterlaceFlags(c.interlaceFlags);
    EXPECT_EQ(harness_->FilterInputPin()->QueryAccept(attached.get()), c.query);
    PushFrames(2, kFrame25);
    HarnessInput typed = Frame(2, kFrame25);
    typed.bTypeAttached = true;
    typed.mtAttached = CMediaType(*attached.get());
    harness_->PushSample(typed);
    ASSERT_TRUE(harness_->WaitStreamingIdle());
    EXPECT_EQ(harness_->PushResults().back(), c.received);
    EXPECT_EQ(Inspect().DefaultFieldOrder(), c.topFirst);
    const std::vector<HarnessEvent> samples = harness_->Samples();
    for (const HarnessEvent& e : samples) {
      EXPECT_LT(e.nInputIndex, c.received == S_OK ? 3 : 2) << "a frame made from the typed sample";
    }
  }
}

}  // namespace
