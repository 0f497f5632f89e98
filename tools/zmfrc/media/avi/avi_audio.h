// The audio streams of an AVI file, copied as they are into another AVI file beside the video.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct AviAudioTrack {
  std::vector<uint8_t> header;                        // the strh chunk's data, as the input has it
  std::vector<uint8_t> format;                        // the strf chunk's data (a WAVEFORMATEX)
  std::vector<std::pair<uint64_t, uint32_t>> chunks;  // data offset in the input and size, in order
};

// Seconds from the stream's start to where a chunk starts, with `bytesBefore` bytes in the
// track's chunks before it and `index` chunks before it: by bytes for a stream of fixed-size
// samples (dwSampleSize, PCM), by chunks otherwise (one block of dwScale / dwRate seconds each).
double AudioChunkStart(const AviAudioTrack& track, uint64_t index, uint64_t bytesBefore);

// Reads the tracks' chunks from the input file through a stream of its own (the video is read
// on another thread) and hands them out in time order.
class AviAudioCopy {
 public:
  // Throws MediaError when path cannot be opened.
  AviAudioCopy(std::vector<AviAudioTrack> tracks, const std::string& path);

  const std::vector<AviAudioTrack>& tracks() const { return tracks_; }

  // Calls write(track, data) for every chunk not yet written that starts before `seconds`,
  // earliest first. Throws MediaError when a chunk cannot be read.
  void CopyUpTo(double seconds,
                const std::function<void(size_t, const std::vector<uint8_t>&)>& write);

 private:
  std::vector<AviAudioTrack> tracks_;
  std::ifstream file_;
  std::vector<size_t> next_;     // per track: the next chunk
  std::vector<uint64_t> bytes_;  // per track: bytes of the chunks before it
  std::vector<uint8_t> buffer_;
};
