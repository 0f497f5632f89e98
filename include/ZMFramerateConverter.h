/* Public interfaces of the Zelmar Frame Rate Converter: the settings interfaces
 * IZMFramerateConverter to IZMFramerateConverter7 (one chain, each version adds its methods at the
 * end of the table), the fill-frame interface, their IIDs and the class identifiers of the filter
 * and of its property page.
 *
 * For C and for C++98 to C++20, as a MIDL-made header is: it includes the SDK headers it needs
 * (<windows.h>, <strmif.h>); C++ sees each interface as a struct derived from the one before, with
 * its UUID attached for __uuidof and IID_PPV_ARGS; C (or C++ with CINTERFACE) sees a struct
 * holding lpVtbl, a table of every method from QueryInterface on, each taking the object first:
 * p->lpVtbl->SetOutputFramerate(p, 25.0f).
 *
 * The identifiers are selectany constants: include this header in any number of translation
 * units, with no INITGUID and no library to link.
 *
 * Our own code includes it after platform/win32.h, which supplies the same names (on other hosts
 * from our own platform layer). */
#ifndef ZM_FRAMERATE_CONVERTER_H
#define ZM_FRAMERATE_CONVERTER_H

#ifndef ZM_HOST_PLATFORM
#include <windows.h>
#include <strmif.h>
#endif

#include "ZMFramerateConverterModes.h"

/* ZM_DEFINE_GUID_(name, l, w1, w2, b1, ..., b8), or ZM_DEFINE_GUID(name, values) with the
 * eleven values in one macro: one constant for the whole program. */
#if defined(ZM_HOST_PLATFORM) && ZM_HOST_PLATFORM
#define ZM_DEFINE_GUID_(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
  DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)
#elif defined(__cplusplus)
#define ZM_DEFINE_GUID_(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
  extern "C" const GUID DECLSPEC_SELECTANY name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}
#else
#define ZM_DEFINE_GUID_(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
  const GUID DECLSPEC_SELECTANY name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}
#endif
#define ZM_DEFINE_GUID(name, values) ZM_DEFINE_GUID_(name, values)

/* ZM_INTERFACE(name, base, uuid) { ZM_INHERITED(base's methods) own methods };
 * ZM_UUID_DECL(name, values) after it attaches the UUID where the compiler emulates __uuidof
 * (mingw-w64); MIDL_INTERFACE attaches it where the compiler has it (MSVC). */
#if defined(__cplusplus) && !defined(CINTERFACE)
#define ZM_INTERFACE(iface, base, uuid) MIDL_INTERFACE(uuid) iface : public base
#define ZM_INHERITED(methods)
#ifdef __CRT_UUID_DECL
#define ZM_UUID_DECL_(iface, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
  __CRT_UUID_DECL(iface, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)
#else
#define ZM_UUID_DECL_(iface, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)
#endif
#else
#define ZM_INTERFACE(iface, base, uuid) DECLARE_INTERFACE(iface)
#define ZM_INHERITED(methods) BEGIN_INTERFACE methods
#define ZM_UUID_DECL_(iface, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)
#endif
#define ZM_UUID_DECL(iface, values) ZM_UUID_DECL_(iface, values)

#define ZM_IID_IZMFramerateConverter \
  0xacdd91b1, 0xb9b0, 0x494a, 0xa6, 0xef, 0x1a, 0x6e, 0xdc, 0x4e, 0x15, 0x85
#define ZM_IID_IZMFramerateConverter2 \
  0xa002b52e, 0x3a64, 0x46d9, 0xad, 0xa4, 0xd1, 0x47, 0xd7, 0xa3, 0x6a, 0x48
#define ZM_IID_IZMFramerateConverter3 \
  0x9388cbf9, 0x33e6, 0x4d3a, 0xb5, 0xea, 0x75, 0x92, 0x3b, 0x12, 0xe9, 0x97
#define ZM_IID_IZMFramerateConverter4 \
  0xaf80580c, 0x0329, 0x4fe7, 0xaf, 0x8e, 0x05, 0x9f, 0x43, 0x1a, 0x92, 0x65
#define ZM_IID_IZMFramerateConverter5 \
  0x46f32b74, 0x105a, 0x4152, 0x8d, 0x73, 0x51, 0xe8, 0x7a, 0x45, 0xe8, 0x68
#define ZM_IID_IZMFramerateConverter6 \
  0xf40d9c47, 0x1155, 0x457b, 0xa0, 0x72, 0xed, 0xc9, 0xac, 0xd0, 0x54, 0x23
#define ZM_IID_IZMFramerateConverter7 \
  0x924143ca, 0xf0ab, 0x42e4, 0x96, 0x77, 0xd8, 0xe7, 0x06, 0x41, 0xe6, 0xd7
#define ZM_IID_IZMFillFrame \
  0x941e252a, 0x7638, 0x4010, 0xa2, 0x8f, 0x73, 0x27, 0x9c, 0x51, 0x1e, 0x47
#define ZM_IID_IZMFramerateStatistics \
  0x0dbd1637, 0x5c9b, 0x49b3, 0x83, 0x7a, 0xdb, 0x6d, 0xde, 0x09, 0x1c, 0x07

/* {ACDD91B1-B9B0-494A-A6EF-1A6EDC4E1585} */
ZM_DEFINE_GUID(IID_IZMFramerateConverter, ZM_IID_IZMFramerateConverter);
/* {A002B52E-3A64-46D9-ADA4-D147D7A36A48} */
ZM_DEFINE_GUID(IID_IZMFramerateConverter2, ZM_IID_IZMFramerateConverter2);
/* {9388CBF9-33E6-4D3A-B5EA-75923B12E997} */
ZM_DEFINE_GUID(IID_IZMFramerateConverter3, ZM_IID_IZMFramerateConverter3);
/* {AF80580C-0329-4FE7-AF8E-059F431A9265} */
ZM_DEFINE_GUID(IID_IZMFramerateConverter4, ZM_IID_IZMFramerateConverter4);
/* {46F32B74-105A-4152-8D73-51E87A45E868} */
ZM_DEFINE_GUID(IID_IZMFramerateConverter5, ZM_IID_IZMFramerateConverter5);
/* {F40D9C47-1155-457B-A072-EDC9ACD05423} */
ZM_DEFINE_GUID(IID_IZMFramerateConverter6, ZM_IID_IZMFramerateConverter6);
/* {924143CA-F0AB-42E4-9677-D8E70641E6D7} */
ZM_DEFINE_GUID(IID_IZMFramerateConverter7, ZM_IID_IZMFramerateConverter7);
/* {941E252A-7638-4010-A28F-73279C511E47} */
ZM_DEFINE_GUID(IID_IZMFillFrame, ZM_IID_IZMFillFrame);
/* {0DBD1637-5C9B-49B3-837A-DB6DDE091C07} */
ZM_DEFINE_GUID(IID_IZMFramerateStatistics, ZM_IID_IZMFramerateStatistics);

/* {EC826CE6-7BDD-448A-B0EA-E61542BF7722}: the filter. */
ZM_DEFINE_GUID_(CLSID_ZMFramerateConverter, 0xec826ce6, 0x7bdd, 0x448a, 0xb0, 0xea, 0xe6, 0x15,
                0x42, 0xbf, 0x77, 0x22);
/* {D895212D-FBA9-4B8E-9DAD-9F887279B403}: the filter's property page. */
ZM_DEFINE_GUID_(CLSID_ZMConverterProp, 0xd895212d, 0xfba9, 0x4b8e, 0x9d, 0xad, 0x9f, 0x88, 0x72,
                0x79, 0xb4, 0x03);

/* The methods of each interface in table order, declared with the platform's interface
 * macros (THIS_ names the object for C). */
#define ZM_IUNKNOWN_METHODS                                            \
  STDMETHOD(QueryInterface)(THIS_ REFIID riid, void** ppvObject) PURE; \
  STDMETHOD_(ULONG, AddRef)(THIS) PURE;                                \
  STDMETHOD_(ULONG, Release)(THIS) PURE;

/* Output frame rate and interlace combination mode (a ZMCombineMode value). The second int of
 * SetCombineMode/GetCombineMode is part of the signature and unused. */
#define ZM_IZMFRAMERATECONVERTER_METHODS                        \
  STDMETHOD(SetOutputFramerate)(THIS_ float fRate) PURE;        \
  STDMETHOD(GetOutputFramerate)(THIS_ float* pfRate) PURE;      \
  STDMETHOD(SetCombineMode)(THIS_ int nMode, int nUnused) PURE; \
  STDMETHOD(GetCombineMode)(THIS_ int* pnMode, int nUnused) PURE;

/* A setting read back with the getter of the same name: Set<name>(type value) and
 * Get<name>(type* pvalue). */
#define ZM_SETTING_METHODS(name, type, value)  \
  STDMETHOD(Set##name)(THIS_ type value) PURE; \
  STDMETHOD(Get##name)(THIS_ type * p##value) PURE;

/* SetInputFramerate, GetInputFramerate: a forced input frame rate; GetInputFramerate answers the
 * forced rate, else the input format's. */
#define ZM_IZMFRAMERATECONVERTER2_METHODS ZM_SETTING_METHODS(InputFramerate, float, fRate)

/* SetClientValue, GetClientValue: a value kept for the caller; no effect on processing. */
#define ZM_IZMFRAMERATECONVERTER3_METHODS ZM_SETTING_METHODS(ClientValue, int, nValue)

/* SetAcceptP010, GetAcceptP010: acceptance of P010 input (non-zero = on). */
#define ZM_IZMFRAMERATECONVERTER4_METHODS ZM_SETTING_METHODS(AcceptP010, BOOL, bAccept)

/* SetAcceptY210, GetAcceptY210: acceptance of Y210 input (non-zero = on). */
#define ZM_IZMFRAMERATECONVERTER5_METHODS ZM_SETTING_METHODS(AcceptY210, BOOL, bAccept)

/* SetAcceptDecoderFormats, GetAcceptDecoderFormats: acceptance of the 8-bit subtypes that
 * decoders and capture devices deliver, NV12, YV12, IYUV (and I420) and UYVY (non-zero = on;
 * off on a new filter; not saved with the settings). */
#define ZM_IZMFRAMERATECONVERTER6_METHODS ZM_SETTING_METHODS(AcceptDecoderFormats, BOOL, bAccept)

/* SetFrameInterpolation, GetFrameInterpolation: how the conversion road makes a frame between
 * two input frames in ZMCOMBINE_Progressive, a ZMInterpolation value (others: E_INVALIDARG).
 * The field mode and the pass-through road are not affected. In a graph running on a clock, a
 * motion frame that would not be ready in good time before its start is blended instead (see
 * ZM_SOURCE_BLENDED_IN_TIME). */
#define ZM_IZMFRAMERATECONVERTER7_METHODS \
  ZM_SETTING_METHODS(FrameInterpolation, int, nInterpolation)

/* Fill frames while passing through: nFlags is a combination of ZMFillFlags; ZMFILL_EndOfStream
 * extends the stream at its end up to rtFillTime (-1: the segment's stop time). */
#define ZM_IZMFILLFRAME_METHODS \
  STDMETHOD(SetFillFrame)(THIS_ int nFlags, REFERENCE_TIME rtFillTime) PURE;

/* What the filter has done since the graph last left the stopped state (a frame kept over a
 * stop counts as the new run's first input). Once a stream has ended, on the pass-through road
 * and on the conversion road with whole frames (progressive, no frame interpolation):
 *   llFramesIn = llFramesOut - llFramesRepeated + llFramesDropped.
 * A weave shows two frames in one output frame and a made frame is a new picture, so with
 * fields or interpolation llFramesOut - llFramesRepeated exceeds the frames shown. */
typedef struct ZMFrameCounts {
  LONGLONG llFramesIn;       /* input samples taken by Receive */
  LONGLONG llFramesOut;      /* output frames the downstream pin took (S_OK) */
  LONGLONG llFramesRepeated; /* output frames showing the same source as the frame before */
  LONGLONG llFramesDropped;  /* input frames let go without any output frame showing them */
} ZMFrameCounts;

/* Field numbers of ZMFrameSource: none (a whole frame), then the first and second field of
 * the input frame and of the input frame after it. */
typedef enum ZMSourceField {
  ZM_SOURCE_WHOLE_FRAME = -1,
  ZM_SOURCE_FIRST_FIELD = 0,
  ZM_SOURCE_SECOND_FIELD = 1,
  ZM_SOURCE_NEXT_FIRST_FIELD = 2,
  ZM_SOURCE_NEXT_SECOND_FIELD = 3,
  /* both fields of a frame made between the input frame and the one after it (the frame
   * interpolation): a new picture, never a repeat */
  ZM_SOURCE_MADE = -2,
  /* both fields of a frame the motion interpolation had no time for in a graph running on a
   * clock (it would have been late), made by the blend of the pair instead */
  ZM_SOURCE_BLENDED_IN_TIME = -3
} ZMSourceField;

/* What one delivered frame was made from. Input and output frames are numbered from 0 in
 * arrival and delivery order since the graph last left the stopped state. */
typedef struct ZMFrameSource {
  LONGLONG llOutputFrame;
  REFERENCE_TIME rtStart; /* the output frame's times */
  REFERENCE_TIME rtStop;
  LONGLONG llInputFrame; /* the input frame shown (a weave: the first frame of the pair) */
  int nOpeningField;     /* ZMSourceField: the field of the even output lines of a weave */
  int nClosingField;     /* ZMSourceField: the field of the odd output lines of a weave */
} ZMFrameSource;

/* The filter's counts and the sources of its recent output frames; reached by QueryInterface
 * on the filter, apart from the settings interfaces. The last ZM_FRAME_SOURCE_HISTORY
 * sources are kept. Both methods answer at once, also while a Receive waits downstream.
 * GetFrameSource: S_OK with the source of output frame llOutputFrame; S_FALSE (and *pSource
 * untouched) when that frame has not been delivered or is no longer kept. */
#define ZM_FRAME_SOURCE_HISTORY 4096
#define ZM_IZMFRAMERATESTATISTICS_METHODS                        \
  STDMETHOD(GetFrameCounts)(THIS_ ZMFrameCounts * pCounts) PURE; \
  STDMETHOD(GetFrameSource)(THIS_ LONGLONG llOutputFrame, ZMFrameSource * pSource) PURE;

#undef INTERFACE
#define INTERFACE IZMFramerateConverter
ZM_INTERFACE(IZMFramerateConverter, IUnknown, "ACDD91B1-B9B0-494A-A6EF-1A6EDC4E1585"){
    ZM_INHERITED(ZM_IUNKNOWN_METHODS) ZM_IZMFRAMERATECONVERTER_METHODS};
ZM_UUID_DECL(IZMFramerateConverter, ZM_IID_IZMFramerateConverter)

#undef INTERFACE
#define INTERFACE IZMFramerateConverter2
ZM_INTERFACE(IZMFramerateConverter2, IZMFramerateConverter, "A002B52E-3A64-46D9-ADA4-D147D7A36A48"){
    ZM_INHERITED(ZM_IUNKNOWN_METHODS ZM_IZMFRAMERATECONVERTER_METHODS)
        ZM_IZMFRAMERATECONVERTER2_METHODS};
ZM_UUID_DECL(IZMFramerateConverter2, ZM_IID_IZMFramerateConverter2)

#undef INTERFACE
#define INTERFACE IZMFramerateConverter3
ZM_INTERFACE(IZMFramerateConverter3, IZMFramerateConverter2,
             "9388CBF9-33E6-4D3A-B5EA-75923B12E997"){ZM_INHERITED(
    ZM_IUNKNOWN_METHODS ZM_IZMFRAMERATECONVERTER_METHODS ZM_IZMFRAMERATECONVERTER2_METHODS)
                                                         ZM_IZMFRAMERATECONVERTER3_METHODS};
ZM_UUID_DECL(IZMFramerateConverter3, ZM_IID_IZMFramerateConverter3)

#undef INTERFACE
#define INTERFACE IZMFramerateConverter4
ZM_INTERFACE(IZMFramerateConverter4, IZMFramerateConverter3,
             "AF80580C-0329-4FE7-AF8E-059F431A9265"){
    ZM_INHERITED(ZM_IUNKNOWN_METHODS ZM_IZMFRAMERATECONVERTER_METHODS
                     ZM_IZMFRAMERATECONVERTER2_METHODS ZM_IZMFRAMERATECONVERTER3_METHODS)
        ZM_IZMFRAMERATECONVERTER4_METHODS};
ZM_UUID_DECL(IZMFramerateConverter4, ZM_IID_IZMFramerateConverter4)

#undef INTERFACE
#define INTERFACE IZMFramerateConverter5
ZM_INTERFACE(IZMFramerateConverter5, IZMFramerateConverter4,
             "46F32B74-105A-4152-8D73-51E87A45E868"){ZM_INHERITED(
    ZM_IUNKNOWN_METHODS ZM_IZMFRAMERATECONVERTER_METHODS ZM_IZMFRAMERATECONVERTER2_METHODS
        ZM_IZMFRAMERATECONVERTER3_METHODS ZM_IZMFRAMERATECONVERTER4_METHODS)
                                                         ZM_IZMFRAMERATECONVERTER5_METHODS};
ZM_UUID_DECL(IZMFramerateConverter5, ZM_IID_IZMFramerateConverter5)

#undef INTERFACE
#define INTERFACE IZMFramerateConverter6
ZM_INTERFACE(IZMFramerateConverter6, IZMFramerateConverter5,
             "F40D9C47-1155-457B-A072-EDC9ACD05423"){
    ZM_INHERITED(ZM_IUNKNOWN_METHODS ZM_IZMFRAMERATECONVERTER_METHODS
                     ZM_IZMFRAMERATECONVERTER2_METHODS ZM_IZMFRAMERATECONVERTER3_METHODS
                         ZM_IZMFRAMERATECONVERTER4_METHODS ZM_IZMFRAMERATECONVERTER5_METHODS)
        ZM_IZMFRAMERATECONVERTER6_METHODS};
ZM_UUID_DECL(IZMFramerateConverter6, ZM_IID_IZMFramerateConverter6)

#undef INTERFACE
#define INTERFACE IZMFramerateConverter7
ZM_INTERFACE(IZMFramerateConverter7, IZMFramerateConverter6,
             "924143CA-F0AB-42E4-9677-D8E70641E6D7"){ZM_INHERITED(
    ZM_IUNKNOWN_METHODS ZM_IZMFRAMERATECONVERTER_METHODS ZM_IZMFRAMERATECONVERTER2_METHODS
        ZM_IZMFRAMERATECONVERTER3_METHODS ZM_IZMFRAMERATECONVERTER4_METHODS
            ZM_IZMFRAMERATECONVERTER5_METHODS ZM_IZMFRAMERATECONVERTER6_METHODS)
                                                         ZM_IZMFRAMERATECONVERTER7_METHODS};
ZM_UUID_DECL(IZMFramerateConverter7, ZM_IID_IZMFramerateConverter7)

#undef INTERFACE
#define INTERFACE IZMFillFrame
ZM_INTERFACE(IZMFillFrame, IUnknown, "941E252A-7638-4010-A28F-73279C511E47"){
    ZM_INHERITED(ZM_IUNKNOWN_METHODS) ZM_IZMFILLFRAME_METHODS};
ZM_UUID_DECL(IZMFillFrame, ZM_IID_IZMFillFrame)

#undef INTERFACE
#define INTERFACE IZMFramerateStatistics
ZM_INTERFACE(IZMFramerateStatistics, IUnknown, "0DBD1637-5C9B-49B3-837A-DB6DDE091C07"){
    ZM_INHERITED(ZM_IUNKNOWN_METHODS) ZM_IZMFRAMERATESTATISTICS_METHODS};
ZM_UUID_DECL(IZMFramerateStatistics, ZM_IID_IZMFramerateStatistics)

#undef INTERFACE

#endif
