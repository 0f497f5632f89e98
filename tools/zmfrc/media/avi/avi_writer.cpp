#include "tools/zmfrc/media/avi/avi_writer.h"

#include <algorithm>
#include <cmath>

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

// A chunk holding data, with the pad byte of an odd size.
std::vector<uint8_t> DataChunk(uint32_t id, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> b = ChunkHeader(id, static_cast<uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() & 1) b.push_back(0);
  return b;
}

uint32_t Narrow(uint64_t v) {
  if (v > UINT32_MAX) throw MediaError("the AVI part grew beyond 4 GiB");
  return static_cast<uint32_t>(v);
}

}  // namespace

AviWriter::AviWriter(std::ostream& out, const VideoFormat& format, uint32_t riffLimit,
                     std::unique_ptr<AviAudioCopy> audio)
    : out_(out), format_(format), audio_(std::move(audio)) {
  frameBytes_ = static_cast<uint32_t>(FrameBytes(format));
  // Players disagree on how an odd-sized YUV frame is laid out in an AVI, so none is written.
  RequireWholeChroma(format.pixelFormat, format.width, format.height);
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
  // dwMicroSecPerFrame is informative (dwRate/dwScale carry the rate): held at its largest
  // value for rates slower than one frame in about 71 minutes.
  AppendLE32(avih, static_cast<uint32_t>(std::min<uint64_t>(
                       UINT32_MAX, (uint64_t{1'000'000} * r.den + r.num / 2) / r.num)));
  AppendLE32(avih, Narrow(std::min<uint64_t>(UINT32_MAX, uint64_t{frameBytes_} * r.num / r.den)));
  AppendLE32(avih, 0);                   // dwPaddingGranularity
  AppendLE32(avih, avi::kAvifHasIndex);  // dwFlags
  AppendLE32(avih, 0);                   // dwTotalFrames (first part), patched
  AppendLE32(avih, 0);                   // dwInitialFrames
  AppendLE32(avih, 1 + static_cast<uint32_t>(audio_ ? audio_->tracks().size() : 0));  // dwStreams
  AppendLE32(avih, frameBytes_ + kChunkHeader);
  AppendLE32(avih, static_cast<uint32_t>(format_.width));
  AppendLE32(avih, static_cast<uint32_t>(format_.height));
  for (int i = 0; i < 4; ++i) AppendLE32(avih, 0);

  std::vector<uint8_t> strh = ChunkHeader(avi::kStrh, avi::kStrhBytes);
  AppendLE32(strh, avi::kVids);
  AppendLE32(strh, Compression(format_.pixelFormat));  // fccHandler
  AppendLE32(strh, 0);                                 // dwFlags
  AppendLE32(strh, 0);                                 // wPriority, wLanguage
  AppendLE32(strh, 0);                                 // dwInitialFrames
  AppendLE32(strh, static_cast<uint32_t>(r.den));      // dwScale
  AppendLE32(strh, static_cast<uint32_t>(r.num));      // dwRate
  AppendLE32(strh, 0);                                 // dwStart
  AppendLE32(strh, 0);                                 // dwLength, patched
  AppendLE32(strh, frameBytes_ + kChunkHeader);        // dwSuggestedBufferSize
  AppendLE32(strh, UINT32_MAX);                        // dwQuality
  AppendLE32(strh, 0);                                 // dwSampleSize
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
  // Each audio stream: its header and format as the input has them, and a super index.
  std::vector<std::vector<uint8_t>> audioStrl;
  for (const AviAudioTrack& t : audio_ ? audio_->tracks() : std::vector<AviAudioTrack>()) {
    std::vector<uint8_t> list = DataChunk(avi::kStrh, t.header);
    const std::vector<uint8_t> f = DataChunk(avi::kStrf, t.format);
    list.insert(list.end(), f.begin(), f.end());
    audioStrl.push_back(std::move(list));
  }
  const uint32_t odmlBytes = 4 + kChunkHeader + avi::kDmlhBytes;
  uint32_t hdrlBytes =
      4 + Narrow(avih.size()) + kChunkHeader + strlBytes + kChunkHeader + odmlBytes;
  for (const auto& list : audioStrl)
    hdrlBytes += Narrow(kChunkHeader + 4 + list.size() + indx.size());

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
  for (const auto& list : audioStrl) {
    Put(ListHeader(avi::kList, Narrow(4 + list.size() + indx.size()), avi::kStrl));
    Put(list);
    audioSuperIndexOffsets_.push_back(Position());
    Put(indx);
  }
  Put(ListHeader(avi::kList, odmlBytes, avi::kOdml));
  dmlhOffset_ = Position();
  std::vector<uint8_t> dmlh = ChunkHeader(avi::kDmlh, avi::kDmlhBytes);
  dmlh.resize(dmlh.size() + avi::kDmlhBytes, 0);
  Put(dmlh);
}

uint32_t AviWriter::DataOffset(const Part& part, uint32_t i) const {
  if (audio_) return part.frameOffsets[i];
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
  part.audio.resize(audio_ ? audio_->tracks().size() : 0);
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

  for (size_t t = 0; t < part.audio.size(); ++t) {
    Part::AudioIndex& a = part.audio[t];
    a.indexOffset = Position();
    a.indexBytes =
        Narrow(kChunkHeader + avi::kIndexHeaderBytes + a.chunks.size() * avi::kStandardEntryBytes);
    std::vector<uint8_t> ax =
        ChunkHeader(avi::StandardIndexId(1 + static_cast<int>(t)), a.indexBytes - kChunkHeader);
    AppendLE16(ax, 2);
    ax.push_back(0);
    ax.push_back(avi::kIndexOfChunks);
    AppendLE32(ax, Narrow(a.chunks.size()));
    AppendLE32(ax, avi::AudioChunkId(1 + static_cast<int>(t)));
    AppendLE64(ax, part.riffStart);
    AppendLE32(ax, 0);
    const std::vector<uint8_t>& header = audio_->tracks()[t].header;
    const uint32_t sampleSize = header.size() >= 48 ? ReadLE32(header.data() + 44) : 0;
    for (const auto& [offset, size] : a.chunks) {
      AppendLE32(ax, offset);
      AppendLE32(ax, size);
      a.duration += sampleSize != 0 ? size / sampleSize : 1;
    }
    Put(ax);
  }
  const uint64_t moviEnd = Position();
  PutAt(part.moviStart - kChunkHeader, ChunkHeader(avi::kList, Narrow(moviEnd - part.moviStart)));
  if (parts_.size() == 1) WriteIdx1(part);
  const uint64_t riffEnd = Position();
  PutAt(part.riffStart + 4, [&] {
    std::vector<uint8_t> b;
    AppendLE32(b, Narrow(riffEnd - part.riffStart - kChunkHeader));
    return b;
  }());
}

// The legacy index of the first part: every chunk in file order, offsets from "movi".
void AviWriter::WriteIdx1(const Part& part) {
  struct Entry {
    uint32_t offset, id, flags, size;
  };
  std::vector<uint8_t> idx1;
  constexpr size_t kBlock = 512;
  const auto put = [&](const Entry& e) {
    AppendLE32(idx1, e.id);
    AppendLE32(idx1, e.flags);
    AppendLE32(idx1, Narrow(e.offset - kChunkHeader - part.moviStart));  // from "movi"
    AppendLE32(idx1, e.size);
    if (idx1.size() >= kBlock * avi::kIdx1EntryBytes) {
      Put(idx1);
      idx1.clear();
    }
  };
  const auto frame = [&](uint32_t i) {
    return Entry{DataOffset(part, i), avi::FrameChunkId(0, 'c'), avi::kAviifKeyframe, frameBytes_};
  };
  uint64_t count = part.frames;
  for (const Part::AudioIndex& a : part.audio) count += a.chunks.size();
  Put(ChunkHeader(avi::kIdx1, Narrow(count * avi::kIdx1EntryBytes)));
  if (part.audio.empty()) {
    // Video alone: the entries go out a block at a time, with no index in memory.
    for (uint32_t i = 0; i < part.frames; ++i) put(frame(i));
  } else {
    std::vector<Entry> entries;
    for (uint32_t i = 0; i < part.frames; ++i) entries.push_back(frame(i));
    for (size_t t = 0; t < part.audio.size(); ++t) {
      for (const auto& [offset, size] : part.audio[t].chunks) {
        entries.push_back(
            {offset, avi::AudioChunkId(1 + static_cast<int>(t)), avi::kAviifKeyframe, size});
      }
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.offset < b.offset; });
    for (const Entry& e : entries) put(e);
  }
  Put(idx1);
}

// Ends the part and begins the next when `bytes` more would take it past the limit.
void AviWriter::MakeRoom(uint64_t bytes) {
  const Part& part = parts_.back();
  uint64_t entries = uint64_t{part.frames} + 1;
  for (const Part::AudioIndex& a : part.audio) entries += a.chunks.size() + 1;
  const uint64_t indexes = (1 + part.audio.size()) * (kChunkHeader + avi::kIndexHeaderBytes) +
                           entries * (avi::kStandardEntryBytes + avi::kIdx1EntryBytes) +
                           kChunkHeader;
  bool empty = part.frames == 0;
  for (const Part::AudioIndex& a : part.audio) empty = empty && a.chunks.empty();
  if (!empty && Position() + bytes + indexes - part.riffStart > riffLimit_) {
    EndPart();
    BeginPart();
  }
}

void AviWriter::WriteAudioChunk(size_t track, const std::vector<uint8_t>& data) {
  MakeRoom(kChunkHeader + data.size() + 1 + 2 * kDataAlignment);
  Part& part = parts_.back();
  part.audio[track].chunks.emplace_back(Narrow(Position() + kChunkHeader - part.riffStart),
                                        Narrow(data.size()));
  Put(DataChunk(avi::AudioChunkId(1 + static_cast<int>(track)), data));
  Put(Junk(PaddingAt(Position())));  // the next frame's data stays aligned
}

void AviWriter::WriteFrame(const uint8_t* data, size_t size) {
  if (finished_) throw MediaError("frame written after the AVI file was finished");
  if (size != frameBytes_) throw MediaError("a frame has the wrong size for the AVI file");
  MakeRoom(frameStride_);
  Part* part = &parts_.back();
  if (audio_) part->frameOffsets.push_back(Narrow(Position() + kChunkHeader - part->riffStart));
  Put(ChunkHeader(avi::FrameChunkId(0, 'c'), frameBytes_));
  ++part->frames;
  WriteInPieces(out_, data, size);
  Put(Junk(frameStride_ - kChunkHeader - frameBytes_));
  if (!out_) throw MediaError("cannot write the AVI file");
  ++totalFrames_;
  if (audio_) {
    const Rate& r = format_.rate;
    const double nextFrame =
        static_cast<double>(totalFrames_) * static_cast<double>(r.den) / static_cast<double>(r.num);
    audio_->CopyUpTo(nextFrame, [&](size_t track, const std::vector<uint8_t>& chunk) {
      WriteAudioChunk(track, chunk);
    });
  }
}

void AviWriter::Finish() {
  if (finished_) return;
  if (audio_) {
    audio_->CopyUpTo(HUGE_VAL, [&](size_t track, const std::vector<uint8_t>& chunk) {
      WriteAudioChunk(track, chunk);
    });
  }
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
  for (size_t t = 0; t < audioSuperIndexOffsets_.size(); ++t) {
    std::vector<uint8_t> ai;
    AppendLE16(ai, 4);
    ai.push_back(0);
    ai.push_back(avi::kIndexOfIndexes);
    AppendLE32(ai, Narrow(parts_.size()));
    AppendLE32(ai, avi::AudioChunkId(1 + static_cast<int>(t)));
    for (int i = 0; i < 3; ++i) AppendLE32(ai, 0);
    for (const Part& p : parts_) {
      AppendLE64(ai, p.audio[t].indexOffset);
      AppendLE32(ai, p.audio[t].indexBytes);
      AppendLE32(ai, p.audio[t].duration);
    }
    PutAt(audioSuperIndexOffsets_[t] + kChunkHeader, ai);
  }
  out_.flush();
  if (!out_) throw MediaError("cannot write the AVI file");
}
