#include "filter/conversion_interpolation.h"

#include "formats/video_subtypes.h"

namespace {

// The planes of a picture of `input` geometry: packed formats one plane of stride-byte lines,
// P010 its luma plane then its chroma plane at the luma pitch. False when the geometry does
// not describe a picture of that format.
bool LayoutOf(int format, const FrameGeometry& input, PictureLayout* pLayout, int64_t offsets[kMaxPlanes]) {
  if (!DescribesPicture(input)) return false;
  PictureLayout layout;
  layout.format = static_cast<PictureFormat>(format);
  layout.width = input.width;
  layout.height = input.height;
  const bool p010 = layout.format == PictureFormat::kP010;
  if (p010 != (input.layout == PixelLayout::kP010)) return false;
  if (p010) {
    const int64_t pitch = P010LumaPitch(input);
    layout.pitch[0] = layout.pitch[1] = pitch;
    offsets[0] = 0;
    offsets[1] = pitch * input.height;
  } else {
    layout.pitch[0] = input.stride;
    offsets[0] = 0;
  }
  if (!IsInterpolable(layout)) return false;
  *pLayout = layout;
  return true;
}

// The bytes a picture of the layout reaches from its start.
int64_t PictureBytes(const PictureLayout& layout, const int64_t offsets[kMaxPlanes]) {
  int64_t end = 0;
  for (int p = 0; p < PlaneCount(layout.format); ++p) end = std::max(end, offsets[p] + PlaneBytes(layout, p));
  return end;
}

bool SameGeometry(const FrameGeometry& a, const FrameGeometry& b) {
  return a.width == b.width && a.height == b.height && a.stride == b.stride &&
         a.bottomUp == b.bottomUp && a.layout == b.layout;
}

}  // namespace

int InterpolationFormatOf(const GUID& subtype) {
  if (subtype == MEDIASUBTYPE_RGB32) return static_cast<int>(PictureFormat::kRgb32);
  if (subtype == MEDIASUBTYPE_YUY2) return static_cast<int>(PictureFormat::kYuy2);
  if (subtype == MEDIASUBTYPE_P010) return static_cast<int>(PictureFormat::kP010);
  if (subtype == MEDIASUBTYPE_Y210) return static_cast<int>(PictureFormat::kY210);
  return -1;
}

ConversionInterpolation::ConversionInterpolation() = default;
ConversionInterpolation::~ConversionInterpolation() = default;

bool ConversionInterpolation::Make(int mode, int phase, int format, const FrameGeometry& input,
                                   IMediaSample* pPrev, IMediaSample* pNext, const TargetPicture& dst,
                                   const FrameGeometry& output) {
  if (format < 0 || pPrev == nullptr || pNext == nullptr || dst.data == nullptr) return false;
  PictureLayout layout;
  int64_t offsets[kMaxPlanes] = {};
  if (!LayoutOf(format, input, &layout, offsets)) return false;
  const int64_t bytes = PictureBytes(layout, offsets);
  BYTE* pPrevData = nullptr;
  BYTE* pNextData = nullptr;
  if (FAILED(pPrev->GetPointer(&pPrevData)) || FAILED(pNext->GetPointer(&pNextData)) ||
      pPrevData == nullptr || pNextData == nullptr || pPrev->GetSize() < bytes || pNext->GetSize() < bytes) {
    return false;
  }
  const InterpolationMode interpolation = static_cast<InterpolationMode>(mode);
  if (m_pInterpolator == nullptr) m_pInterpolator = std::make_unique<FrameInterpolator>();
  if (!m_bPairReady || m_pPrev != pPrev || m_pNext != pNext || m_nMode != mode) {
    PictureView earlier;
    PictureView later;
    for (int p = 0; p < PlaneCount(layout.format); ++p) {
      earlier.plane[p] = pPrevData + offsets[p];
      later.plane[p] = pNextData + offsets[p];
    }
    if (!m_pInterpolator->SetPair(layout, earlier, later, interpolation)) return false;
    m_bPairReady = true;
    m_pPrev = pPrev;
    m_pNext = pNext;
    m_nMode = mode;
  }
  // Straight into the output buffer when it has the input's geometry, else through a copy.
  const bool direct = SameGeometry(input, output) && dst.size >= bytes;
  uint8_t* base = dst.data;
  if (!direct) {
    m_Scratch.resize(static_cast<size_t>(bytes));
    base = m_Scratch.data();
  }
  PictureTarget target;
  for (int p = 0; p < PlaneCount(layout.format); ++p) target.plane[p] = base + offsets[p];
  m_pInterpolator->Render(phase, target);
  if (!direct) CopyProgressivePicture(dst, output, SourcePicture{m_Scratch.data(), bytes}, input);
  return true;
}
