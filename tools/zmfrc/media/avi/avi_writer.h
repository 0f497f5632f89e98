// Writes uncompressed RIFF AVI with an OpenDML index, splitting into AVIX parts as it grows,
// with the audio of an AVI input copied beside the video, interleaved by time.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "tools/zmfrc/media/avi/avi_audio.h"
#include "tools/zmfrc/media/frame_writer.h"

class AviWriter : public FrameWriter {
 public:
  // The size at which a RIFF part is closed and the next AVIX part begun.
  static constexpr uint32_t kDefaultRiffLimit = 1u << 30;
  // Parts the reserved super index can list (at the default limit, 256 GiB of video).
  static constexpr uint32_t kMaxParts = 256;

  // out must be seekable (a file); it is written from its current position 0. riffLimit is
  // clamped to at least one frame per part. audio, when given, is copied as streams 1, 2, ...:
  // after each frame the chunks that start before the next frame, the rest at Finish. Throws
  // MediaError for an unusable format.
  AviWriter(std::ostream& out, const VideoFormat& format, uint32_t riffLimit = kDefaultRiffLimit,
            std::unique_ptr<AviAudioCopy> audio = nullptr);

  using FrameWriter::WriteFrame;
  void WriteFrame(const uint8_t* data, size_t size) override;
  void Finish() override;

 private:
  struct Part {
    uint64_t riffStart = 0;  // offset of "RIFF"
    uint64_t moviStart = 0;  // offset of the "movi" list type
    // The frame chunks (each with its padding) lie back to back in "movi", so their offsets
    // need no list: frame i's data is at firstData + i * frameStride_, relative to riffStart.
    uint32_t frames = 0;
    uint32_t firstData = 0;
    uint64_t indexOffset = 0;  // offset of this part's ix00 chunk
    uint32_t indexBytes = 0;   // its size with its header
    // With audio the chunks do not follow at one stride: each frame's data offset, and each
    // audio track's chunks (data offset, size), relative to riffStart.
    std::vector<uint32_t> frameOffsets;
    struct AudioIndex {
      std::vector<std::pair<uint32_t, uint32_t>> chunks;
      uint64_t indexOffset = 0;
      uint32_t indexBytes = 0;
      uint32_t duration = 0;  // in the stream's ticks
    };
    std::vector<AudioIndex> audio;
  };

  uint32_t DataOffset(const Part& part, uint32_t i) const;
  void MakeRoom(uint64_t bytes);
  void WriteAudioChunk(size_t track, const std::vector<uint8_t>& data);
  void WriteIdx1(const Part& part);
  void BeginPart();
  void EndPart();
  void WriteHeaders();
  uint64_t Position();
  void Put(const std::vector<uint8_t>& bytes);
  void PutAt(uint64_t offset, const std::vector<uint8_t>& bytes);

  std::ostream& out_;
  VideoFormat format_;
  uint32_t frameBytes_ = 0;
  uint32_t frameStride_ = 0;  // a frame chunk and its padding
  uint64_t riffLimit_ = 0;
  std::vector<Part> parts_;
  uint64_t totalFrames_ = 0;
  uint64_t avihTotalFramesOffset_ = 0;  // of avih dwTotalFrames
  uint64_t strhLengthOffset_ = 0;       // of strh dwLength
  uint64_t superIndexOffset_ = 0;       // offset of the "indx" chunk
  uint64_t dmlhOffset_ = 0;             // offset of the "dmlh" chunk
  std::unique_ptr<AviAudioCopy> audio_;
  std::vector<uint64_t> audioSuperIndexOffsets_;
  bool finished_ = false;
};
