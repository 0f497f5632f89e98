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
// the output type's frame duration, 666,666, differs from the input's, 400,000).
struct ChangeCase {
  const char* name;
  bool reconnect;  // else the downstream pin's QueryAccept and the type on its next buffer
  GUID subtype;
  LONG width, height;
  WORD bitCount;
  bool sinkRefuses;  // the sink takes no type of this size
  HRESULT expected;
  // The output pictures of the frames after the change (of the old frames when it is
  // refused): lines of lineBytes bytes, outPitch apart (a planar frame's planes counted as
  // lines of its luma pitch).
  LONG lineBytes, outPitch, lines;
  LONG outputBuffer;  // the output buffers' size afterwards
  LONG inputBuffer;   // the input buffers' size afterwards
};

using FormatChangeTableTest = StreamingTest;

TEST_F(FormatChangeTableTest, FormatChangesWhileStreaming) {
  constexpr LONG kOld = 16 * 2 * 8;  // YUY2 16 x 8
  const ChangeCase cases[] = {
      {"same size", true, MEDIASUBTYPE_YUY2, 16, 8, 16, false, S_OK, 32, 32, 8, kOld, kOld},
      {"larger", true, MEDIASUBTYPE_YUY2, 32, 16, 16, false, S_OK, 64, 64, 16, 32 * 2 * 16,
       32 * 2 * 16},
      {"smaller", true, MEDIASUBTYPE_YUY2, 8, 4, 16, false, S_OK, 16, 16, 4, kOld, kOld},
      // The downstream pin, whose buffers have room, asks for lines of 32 pixels.
      {"stride only, asked downstream", false, MEDIASUBTYPE_YUY2, 32, 8, 16, false, S_OK, 32, 64, 8,
       32 * 2 * 8, kOld},
      {"to P010, switched on", true, MEDIASUBTYPE_P010, 16, 8, 24, false, S_OK, 32, 32, 12,
       16 * 3 * 8, 16 * 3 * 8},
      {"to Y210, switched on", true, MEDIASUBTYPE_Y210, 16, 8, 32, false, S_OK, 64, 64, 8,
       16 * 4 * 8, 16 * 4 * 8},
      {"refused by downstream", true, MEDIASUBTYPE_YUY2, 8, 4, 16, true, VFW_E_TYPE_NOT_ACCEPTED,
       32, 32, 8, kOld, kOld},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    ASSERT_EQ(filter_->SetAcceptP010(1), S_OK);
    ASSERT_EQ(filter_->SetAcceptY210(1), S_OK);
    harness_->SetSinkTakesReconnections(true);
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
    ASSERT_EQ(harness_->Run(), S_OK);
    // Frame 0 fills the slot at 0; the slot at 666,666 waits for frame 2's successor.
    PushFrames(3, kFrame25);
    ASSERT_TRUE(harness_->WaitStreamingIdle());
    ASSERT_TRUE(harness_->WaitForEvent(HarnessEvent::kSample, 1));
    const size_t nBefore = harness_->Samples().size();
    const CMediaType changed = HarnessVideoType(c.subtype, c.width, c.height, c.bitCount, kFrame25);
    if (c.reconnect) {
      harness_->PushReconnection(changed);
      ASSERT_TRUE(harness_->WaitStreamingIdle());
      EXPECT_EQ(harness_->PushResults().back(), c.expected);
    } else {
      // Once every output sample is back, the sink makes its buffers larger.
      for (int wait = 0; wait < 1000 && harness_->OutputBuffersInUse() != 0; ++wait) Sleep(1);
      IMemAllocator* pOutput = harness_->OutputAllocator();
      ALLOCATOR_PROPERTIES props{}, granted{};
      ASSERT_EQ(pOutput->GetProperties(&props), S_OK);
      props.cbBuffer = c.outputBuffer;
      ASSERT_EQ(pOutput->Decommit(), S_OK);
      ASSERT_EQ(pOutput->SetProperties(&props, &granted), S_OK);
      ASSERT_EQ(pOutput->Commit(), S_OK);
      EXPECT_EQ(harness_->FilterOutputPin()->QueryAccept(&changed), c.expected);
      harness_->AttachToNextSinkBuffer(changed);
    }
    for (int n = 3; n < 9; n++) harness_->PushSample(Frame(n, kFrame25));
    DrainToEndOfStream();

    // The downstream pin was reconnected with the new type at the output frame duration.
    const bool reconnected = c.reconnect && c.expected == S_OK;  // else no kReconnection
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

    // Every frame's picture is one input frame's whole picture: the frames made before the
    // change in the old lines, the ones made after it in theirs. A reconnection to another
    // geometry lets go of the old frame the filter kept: no frame after it shows an old picture.
    const std::vector<HarnessEvent> samples = harness_->Samples();
    EXPECT_EQ(nBefore, 1u);
    for (size_t k = 0; k < samples.size(); ++k) {
      const HarnessEvent& e = samples[k];
      const bool after = k >= nBefore;
      if (after && geometryChanged) {
        EXPECT_GE(e.nInputIndex, 3) << "output frame " << k;
      }
      const LONG lineBytes = after ? c.lineBytes : 32, pitch = after ? c.outPitch : 32;
      const LONG lines = after ? c.lines : 8;
      ASSERT_GE(static_cast<LONG>(e.data.size()), (lines - 1) * pitch + lineBytes)
          << "frame of input " << e.nInputIndex;
      for (LONG l = 0; l < lines; ++l) {
        for (LONG at = l * pitch; at + 4 <= l * pitch + lineBytes; at += 4) {
          ASSERT_EQ(ReadStamp(&e.data[static_cast<size_t>(at)]), e.nInputIndex)
              << "byte " << at << " of the frame of input " << e.nInputIndex;
        }
      }
    }
    EXPECT_GE(samples.size(), nBefore + 3) << "frames after the change";
  }
}

}  // namespace
