// A writer of any container libavformat writes: the converter's frames encoded by libavcodec
// at the exact output rate, and the input's audio and subtitle packets copied beside them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tools/zmfrc/media/frame_writer.h"
#include "tools/zmfrc/media/libav_output_settings.h"
#include "tools/zmfrc/media/libav/libav_reader.h"
#include "tools/zmfrc/media/libav/picture_layouts.h"

class AudioTranscoder;
struct AVCodec;
struct AVCodecParameters;
struct AVOutputFormat;

// The muxer and video encoder the settings choose for target ("-": the name is no help).
// Throws UnusableError when the container cannot be told or is unknown, holds no video or
// not the chosen codec's, or the encoder is unknown or refuses an option (unknown key or a
// value it cannot parse); checked before anything is written.
struct LibavOutputChoice {
  const AVOutputFormat* muxer;
  const AVCodec* encoder;
};
LibavOutputChoice ChooseLibavOutput(const std::string& target, const LibavOutputSettings& settings);

// True for the muxers that go back to write what only the end tells (MP4, MOV, MXF):
// they need a file, not a pipe.
bool MuxerNeedsSeek(const LibavOutputChoice& choice);

class LibavWriter : public FrameWriter, public PacketSink {
 public:
  // Writes the header onto out. input, when not null, gives the streams to copy and the
  // picture format its decoder gave (the encoder keeps it where it takes it); the reader must
  // then hand its side packets here (AttachPacketSink). audioFile, when not empty (an
  // uncompressed AVI read by another reader), is opened here for its audio streams, which are
  // written beside the video up to each frame's time. Throws UnusableError when the encoder or
  // the muxer does not start.
  LibavWriter(std::ostream& out, const std::string& target, const LibavOutputSettings& settings,
              const VideoFormat& format, const LibavReader* input,
              const std::string& audioFile = std::string());
  ~LibavWriter() override;
  LibavWriter(const LibavWriter&) = delete;
  LibavWriter& operator=(const LibavWriter&) = delete;

  // Without a time, a frame follows the one before by one frame of the rate.
  void WriteFrame(const uint8_t* data, size_t size) override;
  // The time in frames of the exact rate, rounded. A frame whose slot is written already (two
  // frames at one time, as a variable-rate input passed through at its average rate may give)
  // is left out and counted, so that the pictures after it keep their times.
  void WriteFrameAt(const uint8_t* data, size_t size, int64_t start) override;
  std::string warning() const override;
  // Drains the encoder and writes the trailer; throws MediaError when the file cannot be written.
  void Finish() override;
  void WriteSidePacket(AVPacket* packet) override;

  // One line each for what is not written as it came: streams re-encoded or left out.
  const std::vector<std::string>& notes() const { return notes_; }

 private:
  void Open(const std::string& target, const LibavOutputSettings& settings,
            const LibavReader* input, const std::string& audioFile);
  void OpenAudioFile(const LibavOutputSettings& settings, const std::string& path);
  // The audio file's packets that start before `units` (100 ns), in the file's order.
  void CopyAudioUpTo(int64_t units);
  void KeepColours(const AVCodecParameters& input);  // the input video's colour description
  void AddSideStreams(const LibavOutputSettings& settings, const AVFormatContext& demuxer,
                      int videoIndex);
  void Release();
  void Encode(const AVFrame* picture);
  void Mux(AVPacket* packet);  // takes the packet's data; throws on a write error
  void ThrowPending();

  struct SideStream {
    int output;  // the copy's stream; -1 when re-encoded
    AVRational inputTimeBase;
    std::unique_ptr<AudioTranscoder> transcoder;  // audio the container does not take as it is
    std::string name;                             // "audio stream 1 (mp2)", for the warning
    int64_t lastTime = INT64_MIN;  // the last packet written, in the input's time base
    int64_t lastDuration = 0;
    int64_t offset = 0;    // added to the input's times since a jump
    int64_t jumps = 0;     // times the input's stamps jumped, and the packets left out
    int64_t dropped = 0;   // for going back a little
    double firstBad = -1;  // the input's time of the first of either, in seconds
  };
  // A packet's times as they go on: one whose time jumps more than kMaxSideJump seconds
  // either way from the stream's packet before it (a damaged stamp, a wrap) is moved, with
  // the packets after it, to follow that packet; one that goes back a little is let go
  // (false). Either is counted for the warning: the muxer would refuse the stream from there.
  bool SideTimeKept(SideStream& side, AVPacket* packet);

  std::ostream& out_;
  const VideoFormat format_;
  AVFormatContext* muxer_ = nullptr;
  AVCodecContext* encoder_ = nullptr;
  AVFrame* picture_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVStream* video_ = nullptr;
  std::unique_ptr<PictureExporter> exporter_;
  int64_t nextPts_ = 0;      // in frames of the rate: the first slot not written yet
  int64_t sharedSlots_ = 0;  // frames left out: their slot was written already
  bool topFieldFirst_ = false;
  std::map<int, SideStream> side_;  // input stream → output stream
  std::mutex muxLock_;              // the muxer, written from the source's and the sink's threads
  std::string pendingError_;        // a side packet's write error, thrown by the next call
  std::vector<std::string> notes_;
  AVFormatContext* audioFile_ = nullptr;  // the file audio is read from, apart from the video
  AVPacket* audioPacket_ = nullptr;       // its next packet, read but not yet written
  bool audioHeld_ = false;
  bool audioEnded_ = false;
};
