// Changes of the picture format while streaming: a downstream pin asking for a padded stride
// (QueryAccept) with every planar and packed YUV layout checked plane by plane, line by line.
#include <vector>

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
        contents[static_cast<size_t>(planes[p].offset + l * planes[p].pitch + b)] = Value(n, p, l, b);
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
      {"P010", MEDIASUBTYPE_P010, 24, {{0, 16, 4}, {64, 16, 2}}, {{0, 32, 4}, {128, 32, 2}}, 96, 192},
      {"NV12", MEDIASUBTYPE_NV12, 12, {{0, 8, 4}, {32, 8, 2}}, {{0, 16, 4}, {64, 16, 2}}, 48, 96},
      {"YV12", MEDIASUBTYPE_YV12, 12, {{0, 8, 4}, {32, 4, 2}, {40, 4, 2}},
       {{0, 16, 4}, {64, 8, 2}, {80, 8, 2}}, 48, 96},
      {"IYUV", MEDIASUBTYPE_IYUV, 12, {{0, 8, 4}, {32, 4, 2}, {40, 4, 2}},
       {{0, 16, 4}, {64, 8, 2}, {80, 8, 2}}, 48, 96},
      {"UYVY", MEDIASUBTYPE_UYVY, 16, {{0, 16, 4}}, {{0, 32, 4}}, 64, 128},
  };
  constexpr int kFrames = 3;
  for (const PaddedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    filter_->m_bAcceptP010 = 1;
    filter_->m_bAcceptDecoderFormats = 1;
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

}  // namespace
