// Reads the first video stream of an uncompressed RIFF AVI, OpenDML parts included.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "tools/zmfrc/media/avi/avi_audio.h"
#include "tools/zmfrc/media/frame_reader.h"

class AviReader : public FrameReader {
 public:
  // in must be seekable. Parses the headers and the index (the OpenDML super index, else
  // idx1, else the movi lists in order); throws MediaError for a truncated or corrupt header
  // or index, an unsupported picture format, a picture larger than the whole file, or an index
  // entry whose size disagrees with the picture's.
  explicit AviReader(std::istream& in);

  bool ReadFrame(std::vector<uint8_t>& frame) override;
  // Reads the frame's chunk straight into data.
  bool ReadFrameInto(uint8_t* data, size_t capacity) override;
  std::vector<std::string> SideStreamNames() const override { return sideStreams_; }
  // The audio streams, with where their chunks lie, for copying into another AVI file.
  const std::vector<AviAudioTrack>& AudioTracks() const { return audio_; }

 private:
  // Frames whose data lies at offset + k * stride for k < count, all of one size: the index of
  // a file whose chunks follow at regular steps takes a few runs, not an entry per frame.
  struct Run {
    uint64_t offset = 0;
    uint64_t stride = 0;
    uint32_t size = 0;
    uint64_t count = 0;
  };
  struct Chunk {
    uint32_t id = 0;
    uint32_t size = 0;
    uint64_t data = 0;  // offset of the chunk's data
  };

  bool ReadAt(uint64_t offset, uint8_t* out, uint64_t size);
  Chunk ChunkAt(uint64_t offset, uint64_t end, const char* where);
  void ParseHeaderList(uint64_t begin, uint64_t end);
  void ParseStreamList(uint64_t begin, uint64_t end, int stream);
  void ParseBitmapHeader(const std::vector<uint8_t>& strf);
  std::vector<uint8_t> ReadChunkData(const Chunk& chunk, const char* what);
  void IndexFromSuperIndex();
  void IndexFromIdx1(const Chunk& idx1, uint64_t moviType);
  void IndexFromMoviLists(size_t firstPart);  // the movi lists of this part and later ones
  void IndexFromMovi(uint64_t begin, uint64_t end);
  void AddEntry(uint64_t offset, uint32_t size);
  void IndexAudio();
  // Reads the block of index entries that entry `first` of `count` begins, when it begins one,
  // from an index whose entries start at `at`; false when they cannot be read.
  bool ReadEntries(uint64_t at, uint64_t first, uint64_t count, uint32_t entryBytes,
                   std::vector<uint8_t>& block);

  std::istream& in_;
  std::vector<std::string> sideStreams_;
  std::vector<AviAudioTrack> audio_;
  std::vector<int> audioStreams_;  // the stream number of each of audio_
  uint64_t fileSize_ = 0;
  int videoStream_ = -1;
  uint32_t frameId_ = 0;     // "NNdc"
  uint32_t frameIdAlt_ = 0;  // "NNdb"
  bool topDown_ = false;     // RGB lines stored top-down (negative biHeight)
  uint32_t frameBytes_ = 0;
  std::vector<uint8_t> superIndex_;  // indx data of the video stream, if any
  std::vector<uint64_t> moviLists_;  // data ranges of every movi list: begin, end pairs
  std::vector<Run> runs_;
  uint64_t frames_ = 0;  // in all runs
  size_t run_ = 0;       // the next frame to read: inRun_ of run_, frame number next_
  uint64_t inRun_ = 0;
  uint64_t next_ = 0;
  bool repeats_ = false;           // some entries have no data: they repeat the last frame
  std::vector<uint8_t> previous_;  // the last frame, kept only when repeats_
};
