// Media-type acceptance, geometry and the picture copies over arbitrary format blocks.
// Input: one byte choosing the major type, subtype, format type and switches, then the
// format block itself (cbFormat = its exact length, so any over-read is caught). An odd block
// length picks the decoder formats (NV12, YV12, I420, UYVY) instead of the first four subtypes,
// switched on with P010.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/picture_copy.h"
#include "formats/bitmap_header.h"
#include "formats/frame_time_rule.h"
#include "formats/geometry_rule.h"
#include "formats/video_subtypes.h"
#include "formats/video_type_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t choice = data[0];
  const GUID subtypes[] = {MEDIASUBTYPE_RGB32, MEDIASUBTYPE_YUY2, MEDIASUBTYPE_P010,
                           MEDIASUBTYPE_Y210,  MEDIASUBTYPE_NV12, MEDIASUBTYPE_YV12,
                           MEDIASUBTYPE_I420,  MEDIASUBTYPE_UYVY};
  const GUID formats[] = {FORMAT_VideoInfo, FORMAT_VideoInfo2, FORMAT_VideoInfo2, GUID_NULL};

  std::vector<uint8_t> block(data + 1, data + size);
  AM_MEDIA_TYPE mt = {};
  mt.majortype = (choice & 0x80) ? MEDIATYPE_Audio : MEDIATYPE_Video;
  mt.subtype = subtypes[(choice & 3) | ((block.size() & 1) << 2)];
  mt.formattype = formats[(choice >> 2) & 3];
  mt.cbFormat = static_cast<ULONG>(block.size());
  mt.pbFormat = block.empty() ? nullptr : block.data();
  const bool p010 = choice & 0x10;
  const bool y210 = choice & 0x20;

  IsAcceptedVideoType(mt, p010, y210, p010);
  PictureBufferBytes(&mt, static_cast<uint32_t>(block.size()));
  if (const BITMAPINFOHEADER* h = GetBitmapHeader(&mt)) ReadBitmapFields(h);
  ApplyFrameTimeRule(&mt, InputFrameTiming{});
  FrameGeometry in = ApplyGeometryRule(&mt, FrameGeometry{});
  HoldsInputPictures(mt, mt);
  FrameGeometry out = in;
  if (choice & 0x40) out.bottomUp = !out.bottomUp;

  // Whatever the geometry claims, copies between small buffers stay inside them.
  std::vector<uint8_t> src(block.size() % 4096);
  std::vector<uint8_t> dst((block.size() * 7) % 4096);
  SourcePicture s = {src.empty() ? nullptr : src.data(), static_cast<int64_t>(src.size())};
  TargetPicture d = {dst.empty() ? nullptr : dst.data(), static_cast<int64_t>(dst.size())};
  CopyProgressivePicture(d, out, s, in);
  WeaveFieldPicture(d, out, s, s, in, choice & 3, (choice >> 2) & 3, choice & 1);
  CopyDeliverPicture(d, out, s, in);
  return 0;
}
