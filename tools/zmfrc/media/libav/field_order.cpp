/*
 * Translates between a top-field-first flag and DirectShow's field 1 flag, both ways through the
 * same NTSC test, so flags must be read back with the rate they were made for.
 */
#include "tools/zmfrc/media/libav/field_order.h"

#include "tools/zmfrc/media/video_format.h"

bool IsNtscRate(const Rate& rate) {
  if (rate.den == 1001) return true;
  const int64_t frameTime = AvgTimePerFrame(rate);
  return frameTime == 166833 || frameTime == 333667 || frameTime == 417083 || frameTime == 417188;
}

uint32_t InterlaceFlagsFor(bool interlaced, bool topFieldFirst, const Rate& rate) {
  using namespace interlace;
  if (!interlaced) return 0;
  // At 25 frames/s top first sets kField1First; at 30000/1001 it leaves it out.
  const bool field1First = topFieldFirst != IsNtscRate(rate);
  return kIsInterlaced | kFieldPatBothRegular | kDisplayModeBobOrWeave | (field1First ? kField1First : 0);
}

bool TopFieldFirst(uint32_t flags, const Rate& rate) {
  if ((flags & interlace::kIsInterlaced) == 0) return false;
  return ((flags & interlace::kField1First) != 0) != IsNtscRate(rate);
}
