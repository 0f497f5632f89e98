// Chunk identifiers, header sizes and flags of RIFF AVI and its OpenDML extension.
#pragma once

#include <cstdint>

#include "tools/zmfrc/media/pixel_format.h"

namespace avi {

inline constexpr uint32_t kRiff = FourCC('R', 'I', 'F', 'F');
inline constexpr uint32_t kList = FourCC('L', 'I', 'S', 'T');
inline constexpr uint32_t kAvi = FourCC('A', 'V', 'I', ' ');
inline constexpr uint32_t kAvix = FourCC('A', 'V', 'I', 'X');
inline constexpr uint32_t kHdrl = FourCC('h', 'd', 'r', 'l');
inline constexpr uint32_t kAvih = FourCC('a', 'v', 'i', 'h');
inline constexpr uint32_t kStrl = FourCC('s', 't', 'r', 'l');
inline constexpr uint32_t kStrh = FourCC('s', 't', 'r', 'h');
inline constexpr uint32_t kStrf = FourCC('s', 't', 'r', 'f');
inline constexpr uint32_t kIndx = FourCC('i', 'n', 'd', 'x');
inline constexpr uint32_t kOdml = FourCC('o', 'd', 'm', 'l');
inline constexpr uint32_t kDmlh = FourCC('d', 'm', 'l', 'h');
inline constexpr uint32_t kMovi = FourCC('m', 'o', 'v', 'i');
inline constexpr uint32_t kRec = FourCC('r', 'e', 'c', ' ');
inline constexpr uint32_t kIdx1 = FourCC('i', 'd', 'x', '1');
inline constexpr uint32_t kJunk = FourCC('J', 'U', 'N', 'K');
inline constexpr uint32_t kVids = FourCC('v', 'i', 'd', 's');
inline constexpr uint32_t kIx00 = FourCC('i', 'x', '0', '0');

inline constexpr uint32_t kAvihBytes = 56;
inline constexpr uint32_t kStrhMinBytes = 48;  // through dwSampleSize; rcFrame may be missing
inline constexpr uint32_t kStrhBytes = 56;
inline constexpr uint32_t kBitmapHeaderBytes = 40;
inline constexpr uint32_t kDmlhBytes = 248;
inline constexpr uint32_t kIndexHeaderBytes = 24;  // of both indx and ix00
inline constexpr uint32_t kSuperEntryBytes = 16;
inline constexpr uint32_t kStandardEntryBytes = 8;
inline constexpr uint32_t kIdx1EntryBytes = 16;

inline constexpr uint8_t kIndexOfIndexes = 0x00;
inline constexpr uint8_t kIndexOfChunks = 0x01;

inline constexpr uint32_t kAvifHasIndex = 0x10;
inline constexpr uint32_t kAviifKeyframe = 0x10;
inline constexpr uint32_t kStandardDeltaFrame = 0x80000000u;  // ix00 size bit: not a key frame

// Chunk id of a video stream's frames: "NNdc" (uncompressed also "NNdb").
constexpr uint32_t FrameChunkId(int stream, char kind) {
  return FourCC(static_cast<char>('0' + stream / 10), static_cast<char>('0' + stream % 10), 'd',
                kind);
}

// Chunk id of an audio stream's data: "NNwb".
constexpr uint32_t AudioChunkId(int stream) {
  return FourCC(static_cast<char>('0' + stream / 10), static_cast<char>('0' + stream % 10), 'w',
                'b');
}

// Chunk id of a stream's standard index: "ixNN".
constexpr uint32_t StandardIndexId(int stream) {
  return FourCC('i', 'x', static_cast<char>('0' + stream / 10),
                static_cast<char>('0' + stream % 10));
}

inline constexpr uint32_t kAuds = FourCC('a', 'u', 'd', 's');

}  // namespace avi
