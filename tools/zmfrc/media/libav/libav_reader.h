// A reader of any file libavformat opens: the best video stream, decoded by libavcodec into the
// nearest of the converter's picture layouts and stamped from the container's presentation
// times; the packets of the other streams are handed on untouched to a PacketSink.
#pragma once

#include <cstdint>
#include <deque>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "tools/zmfrc/media/frame_reader.h"
#include "tools/zmfrc/media/libav/picture_layouts.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVIOContext;
struct AVPacket;
struct AVStream;

// Takes the packets of the streams other than the video, their times moved so that the first
// video frame is at 0 (the converter's first frame starts there too).
class PacketSink {
 public:
  virtual ~PacketSink() = default;
  // packet->stream_index is the input's stream; the sink takes the packet's data (unref).
  virtual void WriteSidePacket(AVPacket* packet) = 0;
};

// "audio stream 1 (aac)": how notes name a stream of the demuxer.
std::string SideStreamName(const AVFormatContext& demuxer, int index);

class LibavReader : public FrameReader {
 public:
  // Reads in from its current position; formatName is a libavformat demuxer name, or empty to
  // tell the container from the data. Reads up to the first decoded video frame. Throws
  // UnusableError with FFmpeg's text when the container cannot be read, has no video
  // stream, or its video cannot be decoded.
  LibavReader(std::istream& in, const std::string& formatName);
  ~LibavReader() override;
  LibavReader(const LibavReader&) = delete;
  LibavReader& operator=(const LibavReader&) = delete;

  bool ReadFrame(std::vector<uint8_t>& frame) override;
  // Converts the decoded picture straight into data.
  bool ReadFrameInto(uint8_t* data, size_t capacity) override;
  bool FrameTimes(int64_t& start, int64_t& stop) const override;

  // The demuxer (its streams describe what a PacketSink is given) and the video stream's index.
  const AVFormatContext& Demuxer() const { return *demuxer_; }
  int VideoStream() const { return videoIndex_; }
  // The decoder's picture format of the first frame.
  AVPixelFormat DecodedFormat() const { return decoded_; }
  // "audio stream 1 (aac)", one for each stream a PacketSink may be given.
  std::vector<std::string> SideStreamNames() const override;

  // Gives the other streams' packets read so far, and all later ones, to sink (which outlives
  // the reading). Without a sink they are dropped once the frames are read.
  void AttachPacketSink(PacketSink* sink);

 private:
  void Open(const std::string& formatName);
  void Release();
  bool DecodeNext(AVFrame* into);  // the next decoded picture into `into`; false at the end
  // The next picture in picture_, its times taken (its stop no earlier than the start of the
  // picture after it, decoded into ahead_); false at the end.
  bool NextPicture();
  void SetWarning();               // at the end: frames lost, reading stopped, the stream cut short
  void HandOn(AVPacket* packet);   // to the sink, or held until there is one
  void Deliver(AVPacket* packet);  // to the sink, its times moved to the first frame's
  int64_t Units(int64_t ts) const;       // video time base → 100 ns
  int64_t OnFrameGrid(int64_t t) const;  // a time rounded by the time base, back on the frame grid

  std::istream& in_;
  AVIOContext* io_ = nullptr;
  AVFormatContext* demuxer_ = nullptr;
  AVCodecContext* decoder_ = nullptr;
  AVFrame* picture_ = nullptr;
  AVFrame* ahead_ = nullptr;  // the picture after picture_, decoded for its start time
  bool haveAhead_ = false;
  AVPacket* packet_ = nullptr;
  int videoIndex_ = -1;
  AVPixelFormat decoded_ = AV_PIX_FMT_NONE;
  std::unique_ptr<PictureImporter> importer_;
  bool pending_ = false;    // picture_ holds a decoded frame not yet given out
  bool draining_ = false;   // the demuxer ended: the decoder is flushed
  bool streaming_ = false;  // ReadFrame was called
  int64_t originTs_ = 0;    // the first frame's presentation time, in the video's time base
  int64_t lastStart_ = -1;  // the times of the frame last given out
  int64_t lastStop_ = 0;
  int64_t given_ = 0;             // frames given out
  bool declaredExactly_ = false;  // declaredFrames_ is the container's count, not a duration's
  int64_t lost_ = 0;              // packets or pictures the decoder rejected
  std::string readError_;         // why the demuxer stopped before the end
  PacketSink* sink_ = nullptr;
  std::deque<AVPacket*> held_;  // side packets read before a sink was attached
};
