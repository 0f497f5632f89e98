#include "filter/conversion_interpolation.h"

#include <algorithm>
#include <chrono>

#include "formats/video_subtypes.h"
#include "include/ZMFramerateConverterModes.h"

namespace {

// The interpolator's layout of a picture of `input` geometry and packed format `format`, with
// each plane's offset in the frame: the planes of the connection's layout (PlanesOf). False
// when the geometry does not describe a picture, or a 4:2:0 picture has an odd height (its
// chroma planes hold height / 2 lines, one fewer than the chroma of its last line needs).
bool LayoutOf(std::optional<PixelFormat> format, const FrameGeometry& input, PictureLayout* pLayout,
              int64_t offsets[kMaxPlanes]) {
  if (!DescribesPicture(input)) return false;
  PictureLayout layout;
  if (const PixelFormatInfo* pPlanar = PlanarInfoOf(input.layout)) {
    layout.format = pPlanar->format;
  } else {
    if (!format.has_value()) return false;
    layout.format = *format;
  }
  if (IsPlanar(input.layout) && input.height % 2 != 0) return false;
  layout.width = input.width;
  layout.height = input.height;
  const FramePlanes planes = PlanesOf(input, input.height);
  if (planes.count != PlaneCount(layout.format)) return false;
  for (int p = 0; p < planes.count; ++p) {
    layout.pitch[p] = planes.planes[p].pitch;
    offsets[p] = planes.planes[p].offset;
  }
  if (!IsInterpolable(layout)) return false;
  *pLayout = layout;
  return true;
}

// The bytes a picture of the layout reaches from its start.
int64_t PictureBytes(const PictureLayout& layout, const int64_t offsets[kMaxPlanes]) {
  int64_t end = 0;
  for (int p = 0; p < PlaneCount(layout.format); ++p)
    end = std::max(end, offsets[p] + PlaneBytes(layout, p));
  return end;
}

}  // namespace

std::optional<PixelFormat> InterpolationFormatOf(const GUID& subtype) {
  const PixelFormatInfo* pInfo = FindPixelFormat(subtype);
  // The planar subtypes go by their geometry's layout.
  if (pInfo == nullptr || IsPlanar(pInfo->layout)) return std::nullopt;
  return pInfo->format;
}

// The engine's modes are the setting's values.
static_assert(static_cast<int>(InterpolationMode::kNone) == ZMINTERPOLATE_None);
static_assert(static_cast<int>(InterpolationMode::kBlend) == ZMINTERPOLATE_Blend);
static_assert(static_cast<int>(InterpolationMode::kMotion) == ZMINTERPOLATE_Motion);

ConversionInterpolation::ConversionInterpolation() = default;
ConversionInterpolation::~ConversionInterpolation() = default;

ZMInterpolation ConversionInterpolation::Make(ZMInterpolation mode, int phase,
                                              std::optional<PixelFormat> format,
                                              const FrameGeometry& input, IMediaSample* pPrev,
                                              IMediaSample* pNext, const TargetPicture& dst,
                                              const FrameGeometry& output, REFERENCE_TIME rtLeft) {
  if (pPrev == nullptr || pNext == nullptr || dst.data == nullptr) return ZMINTERPOLATE_None;
  PictureLayout layout;
  int64_t offsets[kMaxPlanes] = {};
  if (!LayoutOf(format, input, &layout, offsets)) return ZMINTERPOLATE_None;
  const int64_t bytes = PictureBytes(layout, offsets);
  BYTE* pPrevData = nullptr;
  BYTE* pNextData = nullptr;
  if (FAILED(pPrev->GetPointer(&pPrevData)) || FAILED(pNext->GetPointer(&pNextData)) ||
      pPrevData == nullptr || pNextData == nullptr || pPrev->GetSize() < bytes ||
      pNext->GetSize() < bytes) {
    return ZMINTERPOLATE_None;
  }
  if (mode == ZMINTERPOLATE_Motion && rtLeft != kNoDeadline && m_MotionPace.TooSlowFor(rtLeft)) {
    mode = ZMINTERPOLATE_Blend;
  }
  const auto started = std::chrono::steady_clock::now();
  const InterpolationMode interpolation = static_cast<InterpolationMode>(mode);
  if (m_pInterpolator == nullptr) m_pInterpolator = std::make_unique<FrameInterpolator>();
  if (!m_bPairReady || m_pPrev != pPrev || m_pNext != pNext || m_nMode != mode) {
    PictureView earlier;
    PictureView later;
    for (int p = 0; p < PlaneCount(layout.format); ++p) {
      earlier.plane[p] = pPrevData + offsets[p];
      later.plane[p] = pNextData + offsets[p];
    }
    if (!m_pInterpolator->SetPair(layout, earlier, later, interpolation)) {
      return ZMINTERPOLATE_None;
    }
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
  REFERENCE_TIME rtCost = 0;
  if (mode == ZMINTERPOLATE_Motion) {
    const auto elapsed = std::chrono::steady_clock::now() - started;
    rtCost = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() * 10;
  }
  m_MotionPace.Made(rtCost);
  return mode;
}
