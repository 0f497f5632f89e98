/*
 * Works out when each audio chunk of an AVI begins and copies the chunks from the input in time
 * order. CopyUpTo keeps a cursor per track, a chunk number and the bytes before it, from which
 * AudioChunkStart gets the next chunk's start. The cursors outlive the call, so the next one goes
 * on where this one stopped.
 */
#include "tools/zmfrc/media/avi/avi_audio.h"

#include "tools/zmfrc/media/byte_order.h"
#include "tools/zmfrc/media/media_error.h"

double AudioChunkStart(const AviAudioTrack& track, uint64_t index, uint64_t bytesBefore) {
  const std::vector<uint8_t>& h = track.header;
  const uint32_t scale = h.size() >= 28 ? ReadLE32(h.data() + 20) : 0;
  const uint32_t rate = h.size() >= 28 ? ReadLE32(h.data() + 24) : 0;
  const uint32_t sampleSize = h.size() >= 48 ? ReadLE32(h.data() + 44) : 0;
  if (scale != 0 && rate != 0) {
    const double tick = static_cast<double>(scale) / rate;
    // The integer division counts whole samples: 4410 bytes of 4-byte samples are 1102 samples,
    // about 0.025 s at scale 1 and rate 44100.
    return sampleSize != 0 ? static_cast<double>(bytesBefore / sampleSize) * tick
                           : static_cast<double>(index) * tick;
  }
  // No usable rate in the header: the format's bytes per second.
  const uint32_t bytesPerSecond = track.format.size() >= 12 ? ReadLE32(track.format.data() + 8) : 0;
  return bytesPerSecond != 0 ? static_cast<double>(bytesBefore) / bytesPerSecond : 0.0;
}

AviAudioCopy::AviAudioCopy(std::vector<AviAudioTrack> tracks, const std::string& path)
    : tracks_(std::move(tracks)),
      file_(path, std::ios::binary),
      next_(tracks_.size(), 0),
      bytes_(tracks_.size(), 0) {
  if (!file_) throw MediaError("cannot open the input again to copy its audio");
}

void AviAudioCopy::CopyUpTo(double seconds,
                            const std::function<void(size_t, const std::vector<uint8_t>&)>& write) {
  for (;;) {
    size_t earliest = tracks_.size();
    double earliestStart = seconds;
    for (size_t t = 0; t < tracks_.size(); ++t) {
      if (next_[t] >= tracks_[t].chunks.size()) continue;
      const double start = AudioChunkStart(tracks_[t], next_[t], bytes_[t]);
      // Strictly less: a chunk starting exactly at the limit waits for a later call, and of two
      // tracks with equal starts the lower-numbered one goes first.
      if (start < earliestStart) {
        earliest = t;
        earliestStart = start;
      }
    }
    if (earliest == tracks_.size()) return;
    const auto [offset, size] = tracks_[earliest].chunks[next_[earliest]];
    buffer_.resize(size);
    file_.seekg(static_cast<std::streamoff>(offset));
    file_.read(reinterpret_cast<char*>(buffer_.data()), static_cast<std::streamsize>(size));
    if (!file_ || static_cast<size_t>(file_.gcount()) != size)
      throw MediaError("cannot read the input's audio");
    write(earliest, buffer_);
    ++next_[earliest];
    bytes_[earliest] += size;
  }
}
