/*
 * Finds the frames of an AVI's first video stream and hands them out one at a time. The
 * constructor does all the parsing: it walks the RIFF parts, takes picture format and stream
 * numbers from the header list, notes the movi ranges, and then fills runs_ from the best index
 * the file offers. That order matters, because an index entry can be checked only once the frame
 * size and chunk ids are known. Reading then moves the cursor run_, inRun_ and next_ through
 * runs_, forward only, rebuilding each file offset from its run. Damage in the headers throws,
 * while a file that ends early keeps the frames found so far.
 */
#include "tools/zmfrc/media/avi/avi_reader.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "tools/zmfrc/media/avi/avi_layout.h"
#include "tools/zmfrc/media/byte_order.h"
#include "tools/zmfrc/media/media_error.h"
#include "tools/zmfrc/media/row_order.h"

namespace {

// Four bytes of id and four of size; the size field counts the data alone, without these eight
// bytes.
constexpr uint32_t kChunkHeader = 8;

// Takes the low byte first, since ReadLE32 puts the first character in the file there. Bytes
// outside printable ASCII become '?', so a damaged id cannot garble an error message.
std::string FourCCText(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>(v >> (8 * i));
    s += (c >= 32 && c < 127) ? c : '?';
  }
  return s;
}

// The index may list more frames than this; the limit stops an absurd count from running long.
constexpr uint64_t kMaxFrames = 1u << 26;

// Index entries are read this many at a time.
constexpr uint64_t kIndexBlock = 512;

}  // namespace

AviReader::AviReader(std::istream& in) : in_(in) {
  in_.seekg(0, std::ios::end);
  const auto end = in_.tellg();
  if (end < 0) throw MediaError("the AVI input is not seekable");
  // Every later bounds check is made against this length, so it has to be set before the first
  // ReadAt.
  fileSize_ = static_cast<uint64_t>(end);

  uint8_t riff[12];
  if (!ReadAt(0, riff, sizeof riff) || ReadLE32(riff) != avi::kRiff ||
      ReadLE32(riff + 8) != avi::kAvi) {
    throw MediaError("not an AVI file (no RIFF AVI header)");
  }
  bool haveHeader = false;
  uint64_t firstMovi = 0;
  Chunk idx1;
  bool haveIdx1 = false;
  // Walk the RIFF parts: RIFF AVI first, then any RIFF AVIX; a part cut short ends the walk.
  uint64_t partStart = 0;
  while (partStart + 12 <= fileSize_) {
    uint8_t head[12];
    if (!ReadAt(partStart, head, sizeof head) || ReadLE32(head) != avi::kRiff) break;
    const uint32_t type = ReadLE32(head + 8);
    if (type != (partStart == 0 ? avi::kAvi : avi::kAvix)) break;
    // The size field starts counting after the first 8 bytes, hence the added header. Clamping to
    // the file length lets a part that was cut short still give up the chunks it has.
    const uint64_t partEnd =
        std::min<uint64_t>(partStart + kChunkHeader + ReadLE32(head + 4), fileSize_);
    uint64_t pos = partStart + 12;
    while (pos + kChunkHeader <= partEnd) {
      const Chunk c = ChunkAt(pos, fileSize_, "RIFF part");
      // Chunks start at even offsets: 5 bytes of data are followed by one pad byte that the size
      // does not count, so the next chunk lies 6 bytes on. The sum is 64-bit and cannot wrap on a
      // 32-bit size.
      const uint64_t next = c.data + c.size + (c.size & 1);
      if (c.id == avi::kList && c.size >= 4) {
        uint8_t listType[4];
        if (!ReadAt(c.data, listType, 4)) break;
        const uint32_t lt = ReadLE32(listType);
        const uint64_t listEnd = std::min<uint64_t>(c.data + c.size, fileSize_);
        if (lt == avi::kHdrl && partStart == 0) {
          // A movi list may be cut short and still be useful, but a header list may not.
          if (c.data + c.size > fileSize_) throw MediaError("the AVI header is truncated");
          ParseHeaderList(c.data + 4, listEnd);
          haveHeader = true;
        } else if (lt == avi::kMovi) {
          if (!haveHeader) throw MediaError("the AVI movi list comes before the header");
          // Skips the four-byte list type, so the stored range begins at the first chunk header.
          // The index fallbacks rely on begin and end being pushed as a pair.
          moviLists_.push_back(c.data + 4);
          moviLists_.push_back(listEnd);
          // This is the position of the "movi" type itself, 4 bytes before the first chunk,
          // because idx1 offsets are counted from there.
          if (partStart == 0) firstMovi = c.data;
        }
      } else if (c.id == avi::kIdx1 && partStart == 0) {
        idx1 = c;
        // An idx1 that runs past the end of the file is ignored, and the movi lists are scanned
        // instead.
        haveIdx1 = c.data + c.size <= fileSize_;
      }
      pos = next;
    }
    if (partStart == 0 && !haveHeader) throw MediaError("the AVI file has no header list");
    partStart = partEnd + (partEnd & 1);
    if (partEnd == fileSize_) break;
  }
  if (videoStream_ < 0) throw MediaError("the AVI file has no video stream");
  if (moviLists_.empty()) throw MediaError("the AVI file has no movi list");

  // The choice waits until the walk is over, since the super index may fall back on movi lists of
  // later parts.
  if (!superIndex_.empty()) {
    IndexFromSuperIndex();
  } else if (haveIdx1) {
    IndexFromIdx1(idx1, firstMovi);
  } else {
    IndexFromMoviLists(0);
  }
  if (!audio_.empty()) IndexAudio();
  // frames_ also counts entries without data, so repeated frames do not trigger the warning. With
  // 100 announced and 90 indexed it is set, and the 90 remain readable.
  if (declaredFrames_ >= 0 && static_cast<uint64_t>(declaredFrames_) > frames_) {
    warning_ = "the stream ends after " + std::to_string(frames_) + " of the " +
               std::to_string(declaredFrames_) + " frames its header announces";
  }
}

// Returns false, without throwing, when the range is not wholly inside the file. Testing size
// against fileSize_ - offset, after offset itself is known to fit, avoids a sum that could wrap.
bool AviReader::ReadAt(uint64_t offset, uint8_t* out, uint64_t size) {
  if (offset > fileSize_ || size > fileSize_ - offset) return false;
  // A short read leaves the stream's fail bit set, and seekg would then do nothing.
  in_.clear();
  in_.seekg(static_cast<std::streamoff>(offset));
  in_.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(size));
  return static_cast<uint64_t>(in_.gcount()) == size;
}

// Checks that the 8-byte header lies before end, but not that the data does; callers compare data
// + size with their own limit.
AviReader::Chunk AviReader::ChunkAt(uint64_t offset, uint64_t end, const char* where) {
  uint8_t h[kChunkHeader];
  if (offset + kChunkHeader > end || !ReadAt(offset, h, kChunkHeader)) {
    throw MediaError(std::string("the AVI ") + where + " is truncated");
  }
  return Chunk{ReadLE32(h), ReadLE32(h + 4), offset + kChunkHeader};
}

std::vector<uint8_t> AviReader::ReadChunkData(const Chunk& chunk, const char* what) {
  std::vector<uint8_t> data;
  // Tested before the resize, so a false size of nearly 4 GiB is refused without allocating it.
  if (chunk.data + chunk.size > fileSize_) {
    throw MediaError(std::string("the AVI ") + what + " is truncated");
  }
  data.resize(chunk.size);
  if (!ReadAt(chunk.data, data.data(), chunk.size)) {
    throw MediaError(std::string("cannot read the AVI ") + what);
  }
  return data;
}

void AviReader::ParseHeaderList(uint64_t begin, uint64_t end) {
  int stream = 0;
  for (uint64_t pos = begin; pos + kChunkHeader <= end;) {
    const Chunk c = ChunkAt(pos, end, "header list");
    if (c.data + c.size > end) throw MediaError("the AVI header list is corrupt");
    if (c.id == avi::kAvih) {
      const std::vector<uint8_t> avih = ReadChunkData(c, "main header");
      if (avih.size() < avi::kAvihBytes) throw MediaError("the AVI main header is too short");
      // This count covers the first RIFF part alone, so it is just a starting value:
      // ParseStreamList raises it to the stream's length if that is larger, and a dmlh chunk
      // replaces it.
      if (declaredFrames_ < 0) declaredFrames_ = ReadLE32(avih.data() + 16);
    } else if (c.id == avi::kList && c.size >= 4) {
      uint8_t t[4];
      if (!ReadAt(c.data, t, 4)) throw MediaError("the AVI header list is truncated");
      if (ReadLE32(t) == avi::kStrl) {
        // Every strl list takes a number, whatever its type, because the digits in the movi chunk
        // ids count all streams.
        ParseStreamList(c.data + 4, c.data + c.size, stream++);
      } else if (ReadLE32(t) == avi::kOdml) {
        for (uint64_t p = c.data + 4; p + kChunkHeader <= c.data + c.size;) {
          const Chunk d = ChunkAt(p, c.data + c.size, "OpenDML header");
          if (d.id == avi::kDmlh && d.size >= 4) {
            const std::vector<uint8_t> dmlh = ReadChunkData(d, "OpenDML header");
            declaredFrames_ = ReadLE32(dmlh.data());
          }
          p = d.data + d.size + (d.size & 1);
        }
      }
    }
    pos = c.data + c.size + (c.size & 1);
  }
}

namespace {

// "audio stream 1 (pcm)": the stream's kind, number and, for audio, its format tag.
std::string SideStreamName(int stream, uint32_t type, const std::vector<uint8_t>& strf) {
  const std::string number = " stream " + std::to_string(stream);
  // Reached for video streams after the first, which are named but not read.
  if (type == avi::kVids) return "video" + number;
  if (type == FourCC('t', 'x', 't', 's')) return "text" + number;
  if (type != FourCC('a', 'u', 'd', 's')) return "'" + FourCCText(type) + "'" + number;
  if (strf.size() < 2) return "audio" + number;
  const uint16_t tag = ReadLE16(strf.data());  // WAVEFORMATEX wFormatTag
  switch (tag) {
    case 0x0001:
      return "audio" + number + " (pcm)";
    case 0x0003:
      return "audio" + number + " (pcm float)";
    case 0x0055:
      return "audio" + number + " (mp3)";
    default:
      break;
  }
  // A 16-bit tag prints as exactly four digits, so 0x0050 gives "0050" and five bytes are used
  // with the terminator.
  char hex[8];
  std::snprintf(hex, sizeof hex, "%04X", tag);
  return "audio" + number + " (format 0x" + hex + ")";
}

}  // namespace

// Gathers the chunks first and interprets them afterwards, so strh, strf and indx may come in any
// order; if one occurs twice, the later one counts.
void AviReader::ParseStreamList(uint64_t begin, uint64_t end, int stream) {
  std::vector<uint8_t> strh;
  std::vector<uint8_t> strf;
  std::vector<uint8_t> indx;
  for (uint64_t pos = begin; pos + kChunkHeader <= end;) {
    const Chunk c = ChunkAt(pos, end, "stream header");
    if (c.data + c.size > end) throw MediaError("the AVI stream header list is corrupt");
    if (c.id == avi::kStrh) strh = ReadChunkData(c, "stream header");
    if (c.id == avi::kStrf) strf = ReadChunkData(c, "stream format");
    if (c.id == avi::kIndx) indx = ReadChunkData(c, "super index");
    pos = c.data + c.size + (c.size & 1);
  }
  if (strh.size() < avi::kStrhMinBytes) throw MediaError("the AVI stream header is truncated");
  if (ReadLE32(strh.data()) != avi::kVids || videoStream_ >= 0) {
    sideStreams_.push_back(SideStreamName(stream, ReadLE32(strh.data()), strf));
    // Chunk ids have room for two digits, so data of a stream above 99 could not be recognised.
    // audioStreams_ and audio_ grow together and share their index; IndexAudio fills the empty
    // chunk list later.
    if (ReadLE32(strh.data()) == avi::kAuds && stream <= 99) {
      audioStreams_.push_back(stream);
      audio_.push_back(AviAudioTrack{strh, strf, {}});
    }
    return;
  }
  if (stream > 99) return;
  videoStream_ = stream;
  // Both endings are accepted for frames: stream 3 matches "03dc" and "03db".
  frameId_ = avi::FrameChunkId(stream, 'c');
  frameIdAlt_ = avi::FrameChunkId(stream, 'b');
  const uint32_t scale = ReadLE32(strh.data() + 20);
  const uint32_t rate = ReadLE32(strh.data() + 24);
  if (scale == 0 || rate == 0) {
    throw MediaError("the AVI stream rate " + std::to_string(rate) + "/" + std::to_string(scale) +
                     " is not a positive number");
  }
  // The rate is a fraction, so 30000 over a scale of 1001 is about 29.97 frames per second.
  format_.rate = MakeRate(rate, scale);
  const uint32_t length = ReadLE32(strh.data() + 32);
  declaredFrames_ = std::max<int64_t>(declaredFrames_, length);
  ParseBitmapHeader(strf);
  // Kept as raw bytes for now: parsing it needs the complete list of movi ranges.
  superIndex_ = std::move(indx);
}

void AviReader::ParseBitmapHeader(const std::vector<uint8_t>& strf) {
  if (strf.size() < avi::kBitmapHeaderBytes) throw MediaError("the AVI video format is truncated");
  const int32_t width = static_cast<int32_t>(ReadLE32(strf.data() + 4));
  const int32_t height = static_cast<int32_t>(ReadLE32(strf.data() + 8));
  const uint16_t bits = ReadLE16(strf.data() + 14);
  const uint32_t compression = ReadLE32(strf.data() + 16);
  // RGB by its bit count (BI_RGB), the others by their fourcc (IYUV is I420's other name).
  const PixelFormatInfo* known = nullptr;
  for (const PixelFormatInfo& info : kPixelFormatTable) {
    const bool rgb = compression == 0 && info.compression == 0 && info.bitCount == bits;
    // Without the test for a nonzero compression, a plain RGB file would match the first table row
    // whose compression is 0, whatever its bit count.
    const bool fourcc =
        compression != 0 && (info.compression == compression || info.otherFourcc == compression);
    if (rgb || fourcc) {
      known = &info;
      break;
    }
  }
  if (known == nullptr && compression == 0) {
    throw MediaError("unsupported pixel format: " + std::to_string(bits) + "-bit RGB (" +
                     PixelFormatNames() + " are supported)");
  }
  if (known == nullptr) {
    throw MediaError("unsupported pixel format: fourcc '" + FourCCText(compression) + "' (" +
                     PixelFormatNames() + " are supported)");
  }
  format_.pixelFormat = known->format;
  // The smallest 32-bit value has no positive counterpart, so negating it below would overflow.
  if (height == INT32_MIN) throw MediaError("the AVI frame height is invalid");
  // A negative height marks top-down lines, but this matters just for formats that can be stored
  // bottom-up. For the others the sign is dropped and no rows are flipped.
  topDown_ = height < 0 && known->everBottomUp;
  format_.width = width;
  format_.height = height < 0 ? -height : height;
  frameBytes_ = static_cast<uint32_t>(FrameBytes(format_));
  // No layout of an odd-sized YUV frame in an AVI is agreed on (see AviWriter).
  RequireWholeChroma(format_.pixelFormat, format_.width, format_.height);
  // Frames are read whole into buffers of this size, so a picture no part of the file can hold
  // is refused before anything of that size is allocated (index entries without data would
  // otherwise let it through).
  if (frameBytes_ > fileSize_) {
    throw MediaError("the AVI header's " + std::to_string(format_.width) + "x" +
                     std::to_string(format_.height) + " " + PixelFormatName(format_.pixelFormat) +
                     " picture needs " + std::to_string(frameBytes_) + " bytes, more than the " +
                     std::to_string(fileSize_) + "-byte file holds");
  }
}

// Appends one frame to the index, in playing order. A size of 0 stands for a repeat of the frame
// before; any other size must equal the picture's, which is what lets ReadFrameInto read straight
// into a buffer of one frame.
void AviReader::AddEntry(uint64_t offset, uint32_t size) {
  if (frames_ >= kMaxFrames) throw MediaError("the AVI index lists too many frames");
  if (size != 0 && size != frameBytes_) {
    throw MediaError("frame " + std::to_string(frames_) + " has " + std::to_string(size) +
                     " bytes; the header's " + std::to_string(format_.width) + "x" +
                     std::to_string(format_.height) + " " + PixelFormatName(format_.pixelFormat) +
                     " needs " + std::to_string(frameBytes_));
  }
  if (size == 0) repeats_ = true;
  ++frames_;
  if (!runs_.empty() && runs_.back().size == size) {
    Run& r = runs_.back();
    // The second entry of a run sets its stride, so it always joins. Offsets 1000, 1500 and 2000
    // become one run with stride 500 and count 3; a following 2600 misses the expected 2500 and
    // opens a new run.
    if (r.count == 1) r.stride = offset - r.offset;  // modulo 2^64, as the offsets are rebuilt
    if (offset == r.offset + r.stride * r.count) {
      ++r.count;
      return;
    }
  }
  runs_.push_back(Run{offset, 0, size, 1});
}

bool AviReader::ReadEntries(uint64_t at, uint64_t first, uint64_t count, uint32_t entryBytes,
                            std::vector<uint8_t>& block) {
  // Entries inside a block are already loaded, so callers must go through them in order from 0 and
  // pick theirs with the index modulo kIndexBlock. For 1000 entries, the calls for 0 and 512 read
  // 512 and 488 of them.
  if (first % kIndexBlock != 0) return true;
  block.resize(std::min(kIndexBlock, count - first) * entryBytes);
  return ReadAt(at + first * entryBytes, block.data(), block.size());
}

void AviReader::IndexFromSuperIndex() {
  const std::vector<uint8_t>& s = superIndex_;
  // The first field is the entry length in 32-bit words: 4 here for 16-byte entries, 2 in the
  // standard indexes for 8-byte ones.
  if (s.size() < avi::kIndexHeaderBytes || ReadLE16(s.data()) != 4 ||
      s[3] != avi::kIndexOfIndexes) {
    throw MediaError("the AVI super index is corrupt");
  }
  const uint32_t parts = ReadLE32(s.data() + 4);
  // Dividing the space that is there, instead of multiplying the count, keeps a huge count from
  // overflowing the check.
  if (parts > (s.size() - avi::kIndexHeaderBytes) / avi::kSuperEntryBytes) {
    throw MediaError("the AVI super index lists more parts than it holds");
  }
  for (uint32_t i = 0; i < parts; ++i) {
    const uint8_t* e = s.data() + avi::kIndexHeaderBytes + i * avi::kSuperEntryBytes;
    const uint64_t offset = ReadLE64(e);
    if (offset >= fileSize_ || fileSize_ - offset < kChunkHeader + avi::kIndexHeaderBytes) {
      // The file ends before this part's index: take the frames its movi lists still hold.
      IndexFromMoviLists(i);
      return;
    }
    const Chunk c = ChunkAt(offset, fileSize_, "standard index");
    // Compares the two low bytes, the letters "ix", and accepts any stream digits after them.
    if ((c.id & 0xFFFF) != (avi::kIx00 & 0xFFFF) || c.size < avi::kIndexHeaderBytes) {
      throw MediaError("the AVI super index entry " + std::to_string(i) +
                       " does not point at a standard index");
    }
    // The index's header is in the file but its entries are not all there, so this part and the
    // later ones are scanned too. Parts before it keep the entries already added.
    if (c.data + c.size > fileSize_) {
      IndexFromMoviLists(i);
      return;
    }
    uint8_t ix[avi::kIndexHeaderBytes];
    if (!ReadAt(c.data, ix, sizeof ix)) throw MediaError("cannot read the AVI standard index");
    const uint32_t count = ReadLE32(ix + 4);
    if (ReadLE16(ix) != 2 || ix[3] != avi::kIndexOfChunks ||
        count > (c.size - avi::kIndexHeaderBytes) / avi::kStandardEntryBytes) {
      throw MediaError("the AVI standard index " + std::to_string(i) + " is corrupt");
    }
    const uint64_t base = ReadLE64(ix + 12);
    std::vector<uint8_t> block;
    for (uint32_t k = 0; k < count; ++k) {
      if (!ReadEntries(c.data + avi::kIndexHeaderBytes, k, count, avi::kStandardEntryBytes,
                       block)) {
        throw MediaError("cannot read the AVI standard index");
      }
      const uint8_t* f = block.data() + (k % kIndexBlock) * avi::kStandardEntryBytes;
      // Entries hold 32-bit offsets from a 64-bit base, which lets them reach data far into a
      // large file. They point at the frame data, past its chunk header.
      const uint64_t data = base + ReadLE32(f);
      const uint32_t size = ReadLE32(f + 4) & ~avi::kStandardDeltaFrame;
      // The first frame not wholly inside the file ends the index, later parts included; the
      // frames before it stay.
      if (data < kChunkHeader || data > fileSize_ || size > fileSize_ - data) return;
      AddEntry(data, size);
    }
  }
}

void AviReader::IndexFromIdx1(const Chunk& idx1, uint64_t moviType) {
  const uint64_t count = idx1.size / avi::kIdx1EntryBytes;
  // Offsets count from the "movi" type of the list, or, in some writers, from the file start.
  bool absolute = false;
  bool decided = false;
  std::vector<uint8_t> block;
  for (uint64_t k = 0; k < count; ++k) {
    if (!ReadEntries(idx1.data, k, count, avi::kIdx1EntryBytes, block)) {
      throw MediaError("cannot read the AVI index");
    }
    const uint8_t* e = block.data() + (k % kIndexBlock) * avi::kIdx1EntryBytes;
    const uint32_t id = ReadLE32(e);
    // idx1 lists the chunks of all streams together.
    if (id != frameId_ && id != frameIdAlt_) continue;
    const uint32_t offset = ReadLE32(e + 8);
    const uint32_t size = ReadLE32(e + 12);
    if (!decided) {
      uint8_t h[kChunkHeader];
      // The first video entry settles the question for the whole index: the right base is the one
      // where a chunk header with the same id is found. With the type at 2048, a first chunk has
      // offset 4 and its header is at 2052. Counting from "movi" is tried first and wins if both
      // fit.
      const bool relativeOk = ReadAt(moviType + offset, h, kChunkHeader) && ReadLE32(h) == id;
      absolute = !relativeOk && ReadAt(offset, h, kChunkHeader) && ReadLE32(h) == id;
      if (!relativeOk && !absolute) throw MediaError("the AVI index does not point at frames");
      decided = true;
    }
    const uint64_t header = (absolute ? 0 : moviType) + uint64_t{offset};
    // Unlike the standard index, idx1 points at the chunk header, so its 8 bytes are added before
    // the entry is stored.
    const uint64_t data = header + kChunkHeader;
    if (data > fileSize_ || size > fileSize_ - data) return;
    AddEntry(data, size);
  }
}

void AviReader::IndexFromMoviLists(size_t firstPart) {
  // Ranges are stored in pairs, so list 3 has its begin at element 6 and its end at 7.
  for (size_t m = 2 * firstPart; m + 1 < moviLists_.size(); m += 2) {
    IndexFromMovi(moviLists_[m], moviLists_[m + 1]);
  }
}

void AviReader::IndexFromMovi(uint64_t begin, uint64_t end) {
  for (uint64_t pos = begin; pos + kChunkHeader <= end;) {
    // Holds a chunk header and, for a list, the four-byte type behind it.
    uint8_t h[12];
    if (!ReadAt(pos, h, kChunkHeader)) return;
    const uint32_t id = ReadLE32(h);
    const uint32_t size = ReadLE32(h + 4);
    if (id == avi::kList) {
      // A "rec " list groups chunks: walk into it.
      if (size >= 4 && ReadAt(pos + kChunkHeader, h + 8, 4) && ReadLE32(h + 8) == avi::kRec) {
        // Steps over the list's 12-byte header alone. Its chunks are then met like any others, and
        // the walk runs on past the list's end without keeping track of nesting.
        pos += 12;
        continue;
      }
    } else if (id == frameId_ || id == frameIdAlt_) {
      // A frame that was cut short is left out, so a recording that broke off ends at its last
      // whole frame.
      if (pos + kChunkHeader + size > end) return;  // cut short
      AddEntry(pos + kChunkHeader, size);
    }
    pos += kChunkHeader + uint64_t{size} + (size & 1);
  }
}

// The audio chunks of every movi list, in file order (a "rec " list walked into).
void AviReader::IndexAudio() {
  // Walks the movi lists even when the video came from an index, as the indexes are read for video
  // entries alone.
  for (size_t m = 0; m + 1 < moviLists_.size(); m += 2) {
    const uint64_t end = moviLists_[m + 1];
    for (uint64_t pos = moviLists_[m]; pos + kChunkHeader <= end;) {
      uint8_t h[12];
      if (!ReadAt(pos, h, kChunkHeader)) return;
      const uint32_t id = ReadLE32(h);
      const uint32_t size = ReadLE32(h + 4);
      if (id == avi::kList && size >= 4 && ReadAt(pos + kChunkHeader, h + 8, 4) &&
          ReadLE32(h + 8) == avi::kRec) {
        pos += 12;
        continue;
      }
      if (pos + kChunkHeader + size > end) break;  // cut short
      // Stores where the data lies, not the data; chunks of streams that are not in audioStreams_
      // match nothing and are passed over.
      for (size_t t = 0; t < audioStreams_.size(); ++t) {
        if (id == avi::AudioChunkId(audioStreams_[t]))
          audio_[t].chunks.emplace_back(pos + kChunkHeader, size);
      }
      pos += kChunkHeader + uint64_t{size} + (size & 1);
    }
  }
}

bool AviReader::ReadFrame(std::vector<uint8_t>& frame) {
  frame.resize(frameBytes_);
  if (ReadFrameInto(frame.data(), frame.size())) return true;
  // At the end the buffer is emptied, so a stale or half-read picture is not left in it.
  frame.clear();
  return false;
}

bool AviReader::ReadFrameInto(uint8_t* data, size_t capacity) {
  CheckFits(capacity);
  while (run_ < runs_.size()) {
    const Run& r = runs_[run_];
    // Undoes the packing of AddEntry: with offset 1000 and stride 500, the third frame of the run
    // is at 2000.
    const uint64_t offset = r.offset + r.stride * inRun_;
    const uint32_t size = r.size;
    // The cursor moves on before the read, so offset and size are taken from the run first.
    if (++inRun_ == r.count) {
      ++run_;
      inRun_ = 0;
    }
    // Counts index entries, including the empty ones skipped below, so the number in the warning
    // is the position in the index.
    const uint64_t n = next_++;
    if (size == 0) {
      // Empty entries ahead of the first real frame yield no picture, and the loop goes on to the
      // next entry.
      if (previous_.empty()) continue;  // nothing to repeat yet
      std::copy(previous_.begin(), previous_.end(), data);
      return true;
    }
    if (!ReadAt(offset, data, size)) {
      warning_ = "the stream ends at frame " + std::to_string(n);
      // Puts the cursor at the end, so later calls return false too instead of trying the frames
      // behind the gap.
      run_ = runs_.size();
      return false;
    }
    if (topDown_) {
      // The picture is turned over in place, line by line, so callers get bottom-up rows whichever
      // way the file stores them.
      const auto line = static_cast<size_t>(LineBytes(format_.pixelFormat, format_.width));
      FlipRows(data, size / line, line);
    }
    // Copied after the flip, so a repeat needs no second one. Files without empty entries are
    // spared the cost of this copy.
    if (repeats_) previous_.assign(data, data + size);
    return true;
  }
  return false;
}
