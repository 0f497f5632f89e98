/*
 * Translates between field order and dwInterlaceFlags, whose bits speak of field 1 rather than of
 * top or bottom. Both directions ask FieldOneIsBottom, so flags can be read only with the rate
 * they were set for.
 */
#include "tools/zmfrc/media/video_format.h"

#include "formats/frame_time_rule.h"

bool FieldOneIsBottom(const Rate& rate) { return IsFieldOneBottomFrameTime(AvgTimePerFrame(rate)); }

uint32_t InterlaceFlagsFor(FieldOrder order, const Rate& rate) {
  using namespace interlace;
  constexpr uint32_t kInterlacedFields =
      kIsInterlaced | kFieldPatBothRegular | kDisplayModeBobOrWeave;
  switch (order) {
    case FieldOrder::kProgressive:
      return 0;
    case FieldOrder::kMixed:
      return kIsInterlaced | kFieldPatBothIrregular | kDisplayModeBobOrWeave;
    case FieldOrder::kTopFirst:
      return kInterlacedFields | (FieldOneIsBottom(rate) ? 0 : kField1First);
    case FieldOrder::kBottomFirst:
      return kInterlacedFields | (FieldOneIsBottom(rate) ? kField1First : 0);
  }
  return 0;
}

FieldOrder FieldOrderOf(uint32_t flags, const Rate& rate) {
  using namespace interlace;
  if ((flags & kIsInterlaced) == 0) return FieldOrder::kProgressive;
  if ((flags & kFieldPatternMask) == kFieldPatBothIrregular) return FieldOrder::kMixed;
  const bool fieldOneFirst = (flags & kField1First) != 0;
  // The top field leads when exactly one of the two is true. With the bit set, 25 fps gives
  // kTopFirst and 30000/1001 gives kBottomFirst.
  return fieldOneFirst != FieldOneIsBottom(rate) ? FieldOrder::kTopFirst : FieldOrder::kBottomFirst;
}

uint32_t InterlaceFlagsAtRate(uint32_t flags, const Rate& from, const Rate& to) {
  return InterlaceFlagsAtFrameTime(flags, AvgTimePerFrame(from), AvgTimePerFrame(to));
}
