/*
 * Translates between VideoFormat and a DirectShow media type, in both directions. Building picks
 * the larger VIDEOINFOHEADER2 block only when there are interlace flags or a pixel aspect to
 * carry. Reading accepts either block and reports a refusal through why, turning exceptions from
 * the format helpers into the same kind of answer.
 */
#include "tools/zmfrc/graph/video_media_type.h"

#include <cstring>
#include <numeric>

#include "formats/bitmap_header.h"
#include "formats/video_subtypes.h"
#include "tools/zmfrc/media/media_error.h"

namespace {

void FillBitmapHeader(const VideoFormat& f, BITMAPINFOHEADER& bmi) {
  bmi.biSize = sizeof(BITMAPINFOHEADER);
  bmi.biWidth = f.width;
  bmi.biHeight = f.height;
  bmi.biPlanes = 1;
  bmi.biBitCount = BitCount(f.pixelFormat);
  bmi.biCompression = Compression(f.pixelFormat);
  bmi.biSizeImage = static_cast<DWORD>(FrameBytes(f));
}

}  // namespace

BOOL BuildVideoMediaType(const VideoFormat& f, CMediaType* mt) {
  mt->InitMediaType();
  mt->SetType(&MEDIATYPE_Video);
  const GUID subtype = SubtypeGuid(InfoOf(f.pixelFormat).subtype);
  mt->SetSubtype(&subtype);
  mt->SetSampleSize(static_cast<ULONG>(FrameBytes(f)));
  mt->SetTemporalCompression(FALSE);
  const REFERENCE_TIME avg = AvgTimePerFrame(f.rate);
  // A zero in either term marks the pixel aspect as unknown.
  const bool aspectKnown = f.aspectX != 0 && f.aspectY != 0;
  if (f.interlaceFlags != 0 || aspectKnown) {
    VIDEOINFOHEADER2 vih;
    std::memset(&vih, 0, sizeof vih);
    vih.AvgTimePerFrame = avg;
    vih.dwInterlaceFlags = f.interlaceFlags;
    // Picture aspect = pixel aspect × width / height, reduced.
    uint64_t x = uint64_t{aspectKnown ? f.aspectX : 1} * static_cast<uint64_t>(f.width);
    uint64_t y = uint64_t{aspectKnown ? f.aspectY : 1} * static_cast<uint64_t>(f.height);
    // For 720x576 with pixel aspect 16:15 this has 11520 and 8640, whose divisor 2880 gives 4:3.
    // With the aspect unknown, 1:1 is used and the result is 5:4.
    const uint64_t g = std::gcd(x, y);
    x /= g;
    y /= g;
    // A ratio too large for 32 bits even when reduced is left at the 0:0 set by memset, not
    // truncated to a wrong one.
    if (x <= UINT32_MAX && y <= UINT32_MAX) {
      vih.dwPictAspectRatioX = static_cast<DWORD>(x);
      vih.dwPictAspectRatioY = static_cast<DWORD>(y);
    }
    FillBitmapHeader(f, vih.bmiHeader);
    mt->SetFormatType(&FORMAT_VideoInfo2);
    // SetFormat copies the block, so the local header may go out of scope.
    return mt->SetFormat(reinterpret_cast<BYTE*>(&vih), sizeof vih);
  }
  VIDEOINFOHEADER vih;
  std::memset(&vih, 0, sizeof vih);
  vih.AvgTimePerFrame = avg;
  FillBitmapHeader(f, vih.bmiHeader);
  mt->SetFormatType(&FORMAT_VideoInfo);
  return mt->SetFormat(reinterpret_cast<BYTE*>(&vih), sizeof vih);
}

// On failure f may already be partly overwritten, so callers should use it only after true. The
// pixel aspect is not set here in either case.
bool VideoFormatFromMediaType(const AM_MEDIA_TYPE& mt, VideoFormat& f, std::string& why) {
  if (!IsEqualGUID(mt.majortype, MEDIATYPE_Video)) {
    why = "the stream is not video";
    return false;
  }
  const PixelFormatInfo* info = FindPixelFormat(mt.subtype);  // IYUV as I420
  if (info != nullptr) f.pixelFormat = info->format;
  const BITMAPINFOHEADER* header = GetBitmapHeader(&mt);
  if (info == nullptr || header == nullptr) {
    why = "the video is not " + PixelFormatNames() + " with a picture header";
    return false;
  }
  const BitmapFields bmi = ReadBitmapFields(header);
  // INT32_MIN has no positive counterpart, so it must be refused before the negation below.
  if (bmi.height == INT32_MIN || bmi.width <= 0) {
    why = "the picture size is invalid";
    return false;
  }
  f.width = bmi.width;
  // A negative height marks top-down rows; only the size is kept, so -576 becomes 576.
  f.height = bmi.height < 0 ? -bmi.height : bmi.height;
  // AvgTimePerFrame sits at the same offset in both header kinds.
  REFERENCE_TIME avg = 0;
  // Copied bytewise, so the block needs no particular alignment.
  std::memcpy(&avg, mt.pbFormat + offsetof(VIDEOINFOHEADER, AvgTimePerFrame), sizeof avg);
  DWORD flags = 0;
  if (IsEqualGUID(mt.formattype, FORMAT_VideoInfo2)) {
    std::memcpy(&flags, mt.pbFormat + offsetof(VIDEOINFOHEADER2, dwInterlaceFlags), sizeof flags);
  }
  // Stays 0 for a VIDEOINFOHEADER, which has no such field.
  f.interlaceFlags = flags;
  try {
    // Called only so that a size it rejects throws here and ends up in why.
    FrameBytes(f);
    f.rate = RateFromAvgTimePerFrame(avg);
  } catch (const MediaError& e) {
    why = e.what();
    return false;
  }
  return true;
}
