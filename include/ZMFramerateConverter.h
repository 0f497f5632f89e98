// Public interfaces of the Zelmar Frame Rate Converter: the settings interfaces
// IZMFramerateConverter to IZMFramerateConverter5 (one chain, each version adds its
// methods at the end of the table), the fill-frame interface, their IIDs and the
// class identifiers of the filter and of its property page, and the statistics interface.
//
// Include after <windows.h> and <strmif.h> (our own code: after platform/win32.h).
// The identifiers are C++17 inline variables: no INITGUID, no library to link.
#pragma once

#include "ZMFramerateConverterModes.h"

// {ACDD91B1-B9B0-494A-A6EF-1A6EDC4E1585}
inline constexpr GUID IID_IZMFramerateConverter = {
    0xacdd91b1, 0xb9b0, 0x494a, {0xa6, 0xef, 0x1a, 0x6e, 0xdc, 0x4e, 0x15, 0x85}};
// {A002B52E-3A64-46D9-ADA4-D147D7A36A48}
inline constexpr GUID IID_IZMFramerateConverter2 = {
    0xa002b52e, 0x3a64, 0x46d9, {0xad, 0xa4, 0xd1, 0x47, 0xd7, 0xa3, 0x6a, 0x48}};
// {9388CBF9-33E6-4D3A-B5EA-75923B12E997}
inline constexpr GUID IID_IZMFramerateConverter3 = {
    0x9388cbf9, 0x33e6, 0x4d3a, {0xb5, 0xea, 0x75, 0x92, 0x3b, 0x12, 0xe9, 0x97}};
// {AF80580C-0329-4FE7-AF8E-059F431A9265}
inline constexpr GUID IID_IZMFramerateConverter4 = {
    0xaf80580c, 0x0329, 0x4fe7, {0xaf, 0x8e, 0x05, 0x9f, 0x43, 0x1a, 0x92, 0x65}};
// {46F32B74-105A-4152-8D73-51E87A45E868}
inline constexpr GUID IID_IZMFramerateConverter5 = {
    0x46f32b74, 0x105a, 0x4152, {0x8d, 0x73, 0x51, 0xe8, 0x7a, 0x45, 0xe8, 0x68}};
// {941E252A-7638-4010-A28F-73279C511E47}
inline constexpr GUID IID_IZMFillFrame = {
    0x941e252a, 0x7638, 0x4010, {0xa2, 0x8f, 0x73, 0x27, 0x9c, 0x51, 0x1e, 0x47}};

// {EC826CE6-7BDD-448A-B0EA-E61542BF7722}: the filter.
inline constexpr GUID CLSID_ZMFramerateConverter = {
    0xec826ce6, 0x7bdd, 0x448a, {0xb0, 0xea, 0xe6, 0x15, 0x42, 0xbf, 0x77, 0x22}};
// {D895212D-FBA9-4B8E-9DAD-9F887279B403}: the filter's property page.
inline constexpr GUID CLSID_ZMConverterProp = {
    0xd895212d, 0xfba9, 0x4b8e, {0x9d, 0xad, 0x9f, 0x88, 0x72, 0x79, 0xb4, 0x03}};

// Output frame rate and interlace combination mode (a ZMCombineMode value).
// The second int of SetCombineMode/GetCombineMode is part of the signature and unused.
struct IZMFramerateConverter : public IUnknown {
  STDMETHOD(SetOutputFramerate)(float fRate) PURE;
  STDMETHOD(GetOutputFramerate)(float* pfRate) PURE;
  STDMETHOD(SetCombineMode)(int nMode, int nUnused) PURE;
  STDMETHOD(GetCombineMode)(int* pnMode, int nUnused) PURE;
};

// Forced input frame rate; GetInputFramerate answers the forced rate, else the input format's.
struct IZMFramerateConverter2 : public IZMFramerateConverter {
  STDMETHOD(SetInputFramerate)(float fRate) PURE;
  STDMETHOD(GetInputFramerate)(float* pfRate) PURE;
};

// A value kept for the caller; it has no effect on processing.
struct IZMFramerateConverter3 : public IZMFramerateConverter2 {
  STDMETHOD(SetClientValue)(int nValue) PURE;
  STDMETHOD(GetClientValue)(int* pnValue) PURE;
};

// Acceptance of P010 input (non-zero = on).
struct IZMFramerateConverter4 : public IZMFramerateConverter3 {
  STDMETHOD(SetAcceptP010)(BOOL bAccept) PURE;
  STDMETHOD(GetAcceptP010)(BOOL* pbAccept) PURE;
};

// Acceptance of Y210 input (non-zero = on).
struct IZMFramerateConverter5 : public IZMFramerateConverter4 {
  STDMETHOD(SetAcceptY210)(BOOL bAccept) PURE;
  STDMETHOD(GetAcceptY210)(BOOL* pbAccept) PURE;
};

// Fill frames while passing through: nFlags is a combination of ZMFillFlags; ZMFILL_EndOfStream
// extends the stream at its end up to rtFillTime (-1: the segment's stop time).
struct IZMFillFrame : public IUnknown {
  STDMETHOD(SetFillFrame)(int nFlags, REFERENCE_TIME rtFillTime) PURE;
};

// {0DBD1637-5C9B-49B3-837A-DB6DDE091C07}
inline constexpr GUID IID_IZMFramerateStatistics = {
    0x0dbd1637, 0x5c9b, 0x49b3, {0x83, 0x7a, 0xdb, 0x6d, 0xde, 0x09, 0x1c, 0x07}};

// What the filter has done since the graph last left the stopped state.
struct ZMFrameCounts {
  LONGLONG llFramesIn;        // input samples taken by Receive
  LONGLONG llFramesOut;       // output frames handed to the downstream pin
  LONGLONG llFramesRepeated;  // output frames showing the same source as the frame before
  LONGLONG llFramesDropped;   // input frames let go without any output frame showing them
};

// Field numbers of ZMFrameSource: none (a whole frame), then the first and second field of
// the input frame and of the input frame after it.
enum ZMSourceField {
  ZM_SOURCE_WHOLE_FRAME = -1,
  ZM_SOURCE_FIRST_FIELD = 0,
  ZM_SOURCE_SECOND_FIELD = 1,
  ZM_SOURCE_NEXT_FIRST_FIELD = 2,
  ZM_SOURCE_NEXT_SECOND_FIELD = 3
};

// What one delivered frame was made from. Input and output frames are numbered from 0 in
// arrival and delivery order since the graph last left the stopped state.
struct ZMFrameSource {
  LONGLONG llOutputFrame;
  REFERENCE_TIME rtStart;  // the output frame's times
  REFERENCE_TIME rtStop;
  LONGLONG llInputFrame;   // the input frame shown (a weave: the first frame of the pair)
  int nOpeningField;       // ZMSourceField: the field of the even output lines of a weave
  int nClosingField;       // ZMSourceField: the field of the odd output lines of a weave
};

// The filter's counts and the sources of its recent output frames; reached by QueryInterface
// on the filter, apart from the settings interfaces. The last ZM_FRAME_SOURCE_HISTORY
// sources are kept. Both methods answer at once, also while a Receive waits downstream.
inline constexpr LONG ZM_FRAME_SOURCE_HISTORY = 4096;
struct IZMFramerateStatistics : public IUnknown {
  STDMETHOD(GetFrameCounts)(ZMFrameCounts* pCounts) PURE;
  // S_OK with the source of output frame llOutputFrame; S_FALSE (and *pSource untouched)
  // when that frame has not been delivered or is no longer kept.
  STDMETHOD(GetFrameSource)(LONGLONG llOutputFrame, ZMFrameSource* pSource) PURE;
};
