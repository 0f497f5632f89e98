// Picture copies between plain buffers described by the two pins' geometry.
//
// Every routine clamps to both buffers: nothing is read outside [src, src + srcSize) or written
// outside [dst, dst + dstSize), whatever the geometries say (negative sizes count as 0). Lines
// are numbered in memory order, line n starting n × stride bytes into its buffer. The line rule:
// a destination line's room is its stride, cut to what the buffer holds; a source line lies
// wholly inside its buffer or is missing; a source stride <= 0 copies nothing; otherwise the
// source stride's bytes are copied when the room holds them (the rest of a wider line is left as
// it was), and the room is zero-filled when it is smaller or the source line is missing. A
// destination stride <= 0 gets no line written. Heights are not compared: the line counts are
// the ones each routine names, and the buffers bound them. Planar frames (P010, NV12, YV12,
// I420) are copied plane by plane, each plane at its own pitch on each side (PlanesOf: the
// line rule applies per plane, a plane's room being its destination pitch), only when both
// geometries are pictures (DescribesPicture) of the same layout; otherwise a frame is height
// lines of stride bytes, whatever its layout. "Lines" below count luma lines: a 4:2:0 chroma
// plane has half as many.
#pragma once

#include <cstdint>

#include "formats/frame_geometry.h"

struct SourcePicture {
  const uint8_t* data = nullptr;  // null: missing
  int64_t size = 0;               // bytes readable at data
};

struct TargetPicture {
  uint8_t* data = nullptr;
  int64_t size = 0;  // bytes writable at data
};

// True when dst and src arrange a frame's bytes alike, so that the copies move the picture
// in one block: equal strides and row orders and, for two planar geometries of one layout,
// equal plane pitches and heights (the chroma planes start after height luma lines: a taller
// surface puts them further on).
bool SameArrangement(const FrameGeometry& dst, const FrameGeometry& src);

// Bytes of a fill frame's block copy and the data length it sets: stride × height in wrapping
// signed 32-bit arithmetic, raised to FrameBytes for a planar picture whose planes need more
// (a picture header whose bit count understates the planes).
int32_t DeliverBlockBytes(const FrameGeometry& g);

// The progressive picture of the conversion path. SameArrangement: one block copy
// of dst.size bytes, of which the bytes beyond src.size (all of them for a missing source) are
// zero-filled. Otherwise a line copy of src.height lines, the row order flipped when the two
// differ; two planar geometries of one layout are copied plane by plane at their pitches.
void CopyProgressivePicture(const TargetPicture& dst, const FrameGeometry& dstGeometry,
                            const SourcePicture& src, const FrameGeometry& srcGeometry);

// The field weave of fields `opening` and `closing` (0, 1 from prev, 2, 3 from cur) over
// srcGeometry.height lines. defaultFieldOrder 1: first fields are the even lines; 0: the odd
// lines. Step k of the weave writes destination line k (or height - 1 - k when row orders
// differ) from the line of its field in the pair of lines of k. A source line past the last line
// of the frame (odd heights) is replaced by the field's last line of that parity above it. Two
// planar geometries of one layout are woven plane by plane, luma over height lines and each chroma
// plane over height / 2 lines by the same rule: chroma line k goes with field k mod 2, as
// interlaced 4:2:0 keeps each field's chroma on alternate chroma lines.
// Missing dst, prev or cur: nothing is written.
// Precondition: opening and closing are 0..3.
void WeaveFieldPicture(const TargetPicture& dst, const FrameGeometry& dstGeometry,
                       const SourcePicture& prev, const SourcePicture& cur,
                       const FrameGeometry& srcGeometry, int opening, int closing,
                       int defaultFieldOrder);

// A fill frame's copy. SameArrangement: block copy of DeliverBlockBytes(dstGeometry) bytes
// into dst, whose size is the room (the new
// sample's actual data length, cut to its buffer size); room smaller or source missing: the room
// is zero-filled; a source shorter than the block: the rest of the block is zero-filled; a
// block <= 0 copies nothing. Returns true for this block path (the caller then sets the data
// length to the block's bytes). Otherwise a line copy of dstGeometry.height lines, both sides from
// the picture's top line down, and false.
bool CopyDeliverPicture(const TargetPicture& dst, const FrameGeometry& dstGeometry,
                        const SourcePicture& src, const FrameGeometry& srcGeometry);
