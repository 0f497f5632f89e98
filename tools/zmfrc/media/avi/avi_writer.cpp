#include "tools/zmfrc/media/avi/avi_writer.h"

#include <algorithm>

#include "tools/zmfrc/media/avi/avi_layout.h"
#include "tools/zmfrc/media/byte_order.h"
#include "tools/zmfrc/media/media_error.h"
#include "tools/zmfrc/media/stream_write.h"

namespace {

constexpr uint32_t kChunkHeader = 8;

// Frame data starts at file offsets that are multiples of this. The kernel copies a buffer into
// the page cache several times slower when the two lie 8 to 24 bytes apart modulo 64, as
// back-to-back chunks after 8-byte headers would from 64-byte aligned sample buffers.
constexpr uint64_t kDataAlignment = 64;

// The size of the JUNK chunk to put at offset `at` (0: none) so that the data of a chunk
// after it is aligned.
uint32_t PaddingAt(uint64_t at) {
  uint64_t pad = (kDataAlignment - (at + kChunkHeader) % kDataAlignment) % kDataAlignment;
  if (pad != 0 && pad < kChunkHeader) pad += kDataAlignment;  // a JUNK chunk has a header
  return static_cast<uint32_t>(pad);
}

std::vector<uint8_t> Junk(uint32_t bytes) {
  std::vector<uint8_t> b;
  if (bytes == 0) return b;
  AppendLE32(b, avi::kJunk);
  AppendLE32(b, bytes - kChunkHeader);
  b.resize(bytes, 0);
  return b;
}

std::vector<uint8_t> ChunkHeader(uint32_t id, uint32_t size) {
  std::vector<uint8_t> b;
  AppendLE32(b, id);
  AppendLE32(b, size);
  return b;
}

std::vector<uint8_t> ListHeader(uint32_t id, uint32_t size, uint32_t type) {
  std::vector<uint8_t> b = ChunkHeader(id, size);
  AppendLE32(b, type);
  return b;
}

uint32_t Narrow(uint64_t v) {
  if (v > UINT32_MAX) throw MediaError("the AVI part grew beyond 4 GiB");
  return static_cast<uint32_t>(v);
}

}  // namespace

AviWriter::AviWriter(std::ostream& out, const VideoFormat& format, uint32_t riffLimit)
    : out_(out), format_(format) {
  frameBytes_ = static_cast<uint32_t>(FrameBytes(format));
  // Each frame chunk is followed by the JUNK chunk, if any, that aligns the next frame's data.
  frameStride_ = kChunkHeader + frameBytes_ + PaddingAt(frameBytes_);
  const uint64_t smallest = uint64_t{4096} + frameStride_;
  riffLimit_ = std::max<uint64_t>(std::min<uint64_t>(riffLimit, INT32_MAX), smallest);
  WriteHeaders();
  BeginPart();
}

uint64_t AviWriter::Position() {
  const auto pos = out_.tellp();
  if (pos < 0) throw MediaError("the AVI output is not seekable");
  return static_cast<uint64_t>(pos);
}

void AviWriter::Put(const std::vector<uint8_t>& bytes) {
  out_.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  if (!out_) throw MediaError("cannot write the AVI file");
}

void AviWriter::PutAt(uint64_t offset, const std::vector<uint8_t>& bytes) {
  const uint64_t end = Position();
  out_.seekp(static_cast<std::streamoff>(offset));
  Put(bytes);
  out_.seekp(static_cast<std::streamoff>(end));
  if (!out_) throw MediaError("cannot write the AVI file");
}

// The RIFF AVI header lists with placeholders that Finish fills in.
void AviWriter::WriteHeaders() {
  const Rate& r = format_.rate;
  std::vector<uint8_t> avih = ChunkHeader(avi::kAvih, avi::kAvihBytes);
  AppendLE32(avih, Narrow((uint64_t{1'000'000} * r.den + r.num / 2) / r.num));
  AppendLE32(avih, Narrow(std::min<uint64_t>(UINT32_MAX, uint64_t{frameBytes_} * r.num / r.den)));
  AppendLE32(avih, 0);                  // dwPaddingGranularity
  AppendLE32(avih, avi::kAvifHasIndex);  // dwFlags
  AppendLE32(avih, 0);                  // dwTotalFrames (first part), patched
  AppendLE32(avih, 0);                  // dwInitialFrames
  AppendLE32(avih, 1);                  // dwStreams
  AppendLE32(avih, frameBytes_ + kChunkHeader);
  AppendLE32(avih, static_cast<uint32_t>(format_.width));
  AppendLE32(avih, static_cast<uint32_t>(format_.height));
  for (int i = 0; i < 4; ++i) AppendLE32(avih, 0);

  std::vector<uint8_t> strh = ChunkHeader(avi::kStrh, avi::kStrhBytes);
  AppendLE32(strh, avi::kVids);
  AppendLE32(strh, Compression(format_.pixelFormat));  // fccHandler
  AppendLE32(strh, 0);                                  // dwFlags
  AppendLE32(strh, 0);                                  // wPriority, wLanguage
  AppendLE32(strh, 0);                                  // dwInitialFrames
  AppendLE32(strh, static_cast<uint32_t>(r.den));       // dwScale
  AppendLE32(strh, static_cast<uint32_t>(r.num));       // dwRate
  AppendLE32(strh, 0);                                  // dwStart
  AppendLE32(strh, 0);                                  // dwLength, patched
  AppendLE32(strh, frameBytes_ + kChunkHeader);         // dwSuggestedBufferSize
  AppendLE32(strh, UINT32_MAX);                         // dwQuality
  AppendLE32(strh, 0);                                  // dwSampleSize
  AppendLE16(strh, 0);
  AppendLE16(strh, 0);
  AppendLE16(strh, static_cast<uint16_t>(std::min(format_.width, 32767)));
  AppendLE16(strh, static_cast<uint16_t>(std::min(format_.height, 32767)));

  // Positive biHeight: RGB32 lines are stored bottom-up, as the frame buffers hold them.
  std::vector<uint8_t> strf = ChunkHeader(avi::kStrf, avi::kBitmapHeaderBytes);
  AppendLE32(strf, avi::kBitmapHeaderBytes);
  AppendLE32(strf, static_cast<uint32_t>(format_.width));
  AppendLE32(strf, static_cast<uint32_t>(format_.height));
  AppendLE16(strf, 1);
  AppendLE16(strf, BitCount(format_.pixelFormat));
  AppendLE32(strf, Compression(format_.pixelFormat));
  AppendLE32(strf, frameBytes_);
  for (int i = 0; i < 4; ++i) AppendLE32(strf, 0);

  const uint32_t indxBytes = avi::kIndexHeaderBytes + kMaxParts * avi::kSuperEntryBytes;
  std::vector<uint8_t> indx = ChunkHeader(avi::kIndx, indxBytes);
  indx.resize(indx.size() + indxBytes, 0);

  const uint32_t strlBytes = 4 + Narrow(strh.size() + strf.size() + indx.size());
  const uint32_t odmlBytes = 4 + kChunkHeader + avi::kDmlhBytes;
  const uint32_t hdrlBytes = 4 + Narrow(avih.size()) + kChunkHeader + strlBytes +
                             kChunkHeader + odmlBytes;

  Put(ListHeader(avi::kRiff, 0, avi::kAvi));  // size patched by EndPart
  Put(ListHeader(avi::kList, hdrlBytes, avi::kHdrl));
  avihTotalFramesOffset_ = Position() + kChunkHeader + 16;
  Put(avih);
  Put(ListHeader(avi::kList, strlBytes, avi::kStrl));
  strhLengthOffset_ = Position() + kChunkHeader + 32;
  Put(strh);
  Put(strf);
  superIndexOffset_ = Position();
  Put(indx);
  Put(ListHeader(avi::kList, odmlBytes, avi::kOdml));
  dmlhOffset_ = Position();
  std::vector<uint8_t> dmlh = ChunkHeader(avi::kDmlh, avi::kDmlhBytes);
  dmlh.resize(dmlh.size() + avi::kDmlhBytes, 0);
  Put(dmlh);
}

uint32_t AviWriter::DataOffset(const Part& part, uint32_t i) const {
  return Narrow(part.firstData + uint64_t{i} * frameStride_);
}

void AviWriter::BeginPart() {
  Part part;
  if (parts_.empty()) {
    part.riffStart = 0;
  } else {
    if (parts_.size() >= kMaxParts) throw MediaError("the AVI file has too many parts");
    part.riffStart = Position();
    Put(ListHeader(avi::kRiff, 0, avi::kAvix));
  }
  part.moviStart = Position() + kChunkHeader;
  Put(ListHeader(avi::kList, 0, avi::kMovi));
  Put(Junk(PaddingAt(Position())));
  part.firstData = Narrow(Position() + kChunkHeader - part.riffStart);
  parts_.push_back(part);
}

// Writes the part's ix00 (and, for the first part, idx1) and patches its sizes.
void AviWriter::EndPart() {
  Part& part = parts_.back();
  const uint32_t count = part.frames;
  part.indexOffset = Position();
  part.indexBytes = kChunkHeader + avi::kIndexHeaderBytes + count * avi::kStandardEntryBytes;
  std::vector<uint8_t> ix = ChunkHeader(avi::kIx00, part.indexBytes - kChunkHeader);
  AppendLE16(ix, 2);  // wLongsPerEntry
  ix.push_back(0);    // bIndexSubType
  ix.push_back(avi::kIndexOfChunks);
  AppendLE32(ix, count);
  AppendLE32(ix, avi::FrameChunkId(0, 'c'));
  AppendLE64(ix, part.riffStart);  // qwBaseOffset
  AppendLE32(ix, 0);
  // The entries go out a block at a time, so that a long part needs no index in memory.
  constexpr uint32_t kBlock = 512;
  for (uint32_t i = 0; i < count; ++i) {
    AppendLE32(ix, DataOffset(part, i));
    AppendLE32(ix, frameBytes_);  // key frame: bit 31 clear
    if (ix.size() >= kBlock * avi::kStandardEntryBytes) {
      Put(ix);
      ix.clear();
    }
  }
  Put(ix);
  const uint64_t moviEnd = Position();
  PutAt(part.moviStart - kChunkHeader, ChunkHeader(avi::kList, Narrow(moviEnd - part.moviStart)));

  if (parts_.size() == 1) {
    std::vector<uint8_t> idx1 = ChunkHeader(avi::kIdx1, count * avi::kIdx1EntryBytes);
    for (uint32_t i = 0; i < count; ++i) {
      AppendLE32(idx1, avi::FrameChunkId(0, 'c'));
      AppendLE32(idx1, avi::kAviifKeyframe);
      AppendLE32(idx1, Narrow(DataOffset(part, i) - kChunkHeader - part.moviStart));  // from "movi"
      AppendLE32(idx1, frameBytes_);
      if (idx1.size() >= kBlock * avi::kIdx1EntryBytes) {
        Put(idx1);
        idx1.clear();
      }
    }
    Put(idx1);
  }
  const uint64_t riffEnd = Position();
  PutAt(part.riffStart + 4, [&] {
    std::vector<uint8_t> b;
    AppendLE32(b, Narrow(riffEnd - part.riffStart - kChunkHeader));
    return b;
  }());
}

void AviWriter::WriteFrame(const uint8_t* data, size_t size) {
  if (finished_) throw MediaError("frame written after the AVI file was finished");
  if (size != frameBytes_) throw MediaError("a frame has the wrong size for the AVI file");
  Part* part = &parts_.back();
  // Room for this frame and the part's indexes, including the legacy one of the first part.
  const uint64_t entries = uint64_t{part->frames} + 1;
  const uint64_t indexes = kChunkHeader + avi::kIndexHeaderBytes +
                           entries * (avi::kStandardEntryBytes + avi::kIdx1EntryBytes) +
                           kChunkHeader;
  if (part->frames != 0 && Position() + frameStride_ + indexes - part->riffStart > riffLimit_) {
    EndPart();
    BeginPart();
    part = &parts_.back();
  }
  Put(ChunkHeader(avi::FrameChunkId(0, 'c'), frameBytes_));
  ++part->frames;
  WriteInPieces(out_, data, size);
  Put(Junk(frameStride_ - kChunkHeader - frameBytes_));
  if (!out_) throw MediaError("cannot write the AVI file");
  ++totalFrames_;
}

void AviWriter::Finish() {
  if (finished_) return;
  EndPart();
  finished_ = true;
  const uint32_t total = Narrow(totalFrames_);

  // avih counts the frames of the first part; strh and dmlh those of the whole file.
  std::vector<uint8_t> first;
  AppendLE32(first, parts_.front().frames);
  PutAt(avihTotalFramesOffset_, first);
  std::vector<uint8_t> length;
  AppendLE32(length, total);
  PutAt(strhLengthOffset_, length);
  PutAt(dmlhOffset_ + kChunkHeader, length);

  std::vector<uint8_t> indx;
  AppendLE16(indx, 4);  // wLongsPerEntry
  indx.push_back(0);    // bIndexSubType
  indx.push_back(avi::kIndexOfIndexes);
  AppendLE32(indx, Narrow(parts_.size()));
  AppendLE32(indx, avi::FrameChunkId(0, 'c'));
  for (int i = 0; i < 3; ++i) AppendLE32(indx, 0);
  for (const Part& p : parts_) {
    AppendLE64(indx, p.indexOffset);
    AppendLE32(indx, p.indexBytes);
    AppendLE32(indx, p.frames);
  }
  PutAt(superIndexOffset_ + kChunkHeader, indx);
  out_.flush();
  if (!out_) throw MediaError("cannot write the AVI file");
}
