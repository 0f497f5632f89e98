/* A C client of the public header: the identifiers, the lpVtbl form and its slot order, and one
 * definition of each identifier across two translation units (c_client_unit.c). Exits 0 when all
 * hold, else the number of the first check that failed. */
#include "ZMFramerateConverter.h"

#include <stddef.h>

const GUID* OtherUnitFilterIid(void);
const GUID* OtherUnitFillIid(void);

/* Slot n of a table of pointers: its offset in a Vtbl struct. */
#define ZM_SLOT(n) ((n) * sizeof(void*))

static const GUID kConverter5 = {
    0x46f32b74, 0x105a, 0x4152, {0x8d, 0x73, 0x51, 0xe8, 0x7a, 0x45, 0xe8, 0x68}};
static const GUID kConverter7 = {
    0x924143ca, 0xf0ab, 0x42e4, {0x96, 0x77, 0xd8, 0xe7, 0x06, 0x41, 0xe6, 0xd7}};

/* Not called: the calls compile only if the lpVtbl form has these methods and arguments. */
HRESULT SetThroughTheTable(IZMFramerateConverter5* p, IZMFillFrame* fill) {
  BOOL bAccept = FALSE;
  HRESULT hr = p->lpVtbl->SetOutputFramerate(p, 25.0f);
  if (SUCCEEDED(hr)) hr = p->lpVtbl->SetCombineMode(p, ZMCOMBINE_Field, 0);
  if (SUCCEEDED(hr)) hr = p->lpVtbl->GetAcceptY210(p, &bAccept);
  if (SUCCEEDED(hr)) hr = fill->lpVtbl->SetFillFrame(fill, ZMFILL_Gaps | ZMFILL_EndOfStream, -1);
  p->lpVtbl->Release(p);
  return hr;
}

/* Not called: the methods after the five versions, through the newest table. */
HRESULT SetTheNewestSettings(IZMFramerateConverter7* p) {
  BOOL bAccept = FALSE;
  int nInterpolation = ZMINTERPOLATE_None;
  HRESULT hr = p->lpVtbl->SetAcceptDecoderFormats(p, TRUE);
  if (SUCCEEDED(hr)) hr = p->lpVtbl->GetAcceptDecoderFormats(p, &bAccept);
  if (SUCCEEDED(hr)) hr = p->lpVtbl->SetFrameInterpolation(p, ZMINTERPOLATE_Blend);
  if (SUCCEEDED(hr)) hr = p->lpVtbl->GetFrameInterpolation(p, &nInterpolation);
  return hr;
}

/* Not called: the statistics in C. */
LONGLONG FramesOut(IZMFramerateStatistics* p) {
  ZMFrameCounts counts;
  ZMFrameSource source;
  if (FAILED(p->lpVtbl->GetFrameCounts(p, &counts))) return -1;
  if (p->lpVtbl->GetFrameSource(p, counts.llFramesOut - 1, &source) != S_OK) return -1;
  return source.nOpeningField == ZM_SOURCE_WHOLE_FRAME ? counts.llFramesOut : -1;
}

int main(void) {
  if (!IsEqualGUID(&IID_IZMFramerateConverter5, &kConverter5)) return 1;
  if (OtherUnitFilterIid() != &IID_IZMFramerateConverter) return 2;
  if (OtherUnitFillIid() != &IID_IZMFillFrame) return 3;
  if (offsetof(IZMFramerateConverter5Vtbl, QueryInterface) != ZM_SLOT(0)) return 4;
  if (offsetof(IZMFramerateConverter5Vtbl, SetOutputFramerate) != ZM_SLOT(3)) return 5;
  if (offsetof(IZMFramerateConverter5Vtbl, GetCombineMode) != ZM_SLOT(6)) return 6;
  if (offsetof(IZMFramerateConverter5Vtbl, SetInputFramerate) != ZM_SLOT(7)) return 7;
  if (offsetof(IZMFramerateConverter5Vtbl, SetClientValue) != ZM_SLOT(9)) return 8;
  if (offsetof(IZMFramerateConverter5Vtbl, SetAcceptP010) != ZM_SLOT(11)) return 9;
  if (offsetof(IZMFramerateConverter5Vtbl, GetAcceptY210) != ZM_SLOT(14)) return 10;
  if (sizeof(IZMFramerateConverter5Vtbl) != ZM_SLOT(15)) return 11;
  if (offsetof(IZMFramerateConverterVtbl, GetCombineMode) != ZM_SLOT(6)) return 12;
  if (offsetof(IZMFillFrameVtbl, SetFillFrame) != ZM_SLOT(3)) return 13;
  if (sizeof(IZMFillFrameVtbl) != ZM_SLOT(4)) return 14;
  if (offsetof(IZMFramerateStatisticsVtbl, GetFrameSource) != ZM_SLOT(4)) return 15;
  /* The versions after the five: slots 15 to 18. */
  if (!IsEqualGUID(&IID_IZMFramerateConverter7, &kConverter7)) return 16;
  if (offsetof(IZMFramerateConverter6Vtbl, SetAcceptDecoderFormats) != ZM_SLOT(15)) return 17;
  if (offsetof(IZMFramerateConverter6Vtbl, GetAcceptDecoderFormats) != ZM_SLOT(16)) return 18;
  if (sizeof(IZMFramerateConverter6Vtbl) != ZM_SLOT(17)) return 19;
  if (offsetof(IZMFramerateConverter7Vtbl, GetAcceptY210) != ZM_SLOT(14)) return 20;
  if (offsetof(IZMFramerateConverter7Vtbl, SetFrameInterpolation) != ZM_SLOT(17)) return 21;
  if (offsetof(IZMFramerateConverter7Vtbl, GetFrameInterpolation) != ZM_SLOT(18)) return 22;
  if (sizeof(IZMFramerateConverter7Vtbl) != ZM_SLOT(19)) return 23;
  if (sizeof(IZMFramerateStatisticsVtbl) != ZM_SLOT(5)) return 24;
  return 0;
}
