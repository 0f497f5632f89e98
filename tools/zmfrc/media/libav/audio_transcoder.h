// Audio re-encoded for a container that does not take the input's codec: the input stream's
// packets decoded, resampled to what the container's default audio encoder takes, and encoded
// into a stream of the muxer, its times kept.
#pragma once

#include <cstdint>
#include <functional>

extern "C" {
#include <libavutil/rational.h>
}

struct AVAudioFifo;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;

class AudioTranscoder {
 public:
  // Adds the output stream to muxer (before its header is written). Throws UnusableError when
  // the container has no audio encoder or the input's audio cannot be decoded.
  AudioTranscoder(const AVStream& input, AVFormatContext& muxer);
  ~AudioTranscoder();
  AudioTranscoder(const AudioTranscoder&) = delete;
  AudioTranscoder& operator=(const AudioTranscoder&) = delete;

  using Mux = std::function<void(AVPacket*)>;  // takes an encoded packet of the output stream

  // packet is the input stream's, in its time base; its data is taken.
  void Write(AVPacket* packet, const Mux& mux);
  // Drains the decoder, the resampler and the encoder.
  void Finish(const Mux& mux);

  // The encoder's name, for the note that says the audio was re-encoded.
  const char* EncoderName() const;

 private:
  void Release();
  void Convert(const AVFrame* decoded, const Mux& mux);  // nullptr: the resampler's rest
  void EncodeFull(bool all, const Mux& mux);             // the queued samples, a frame at a time
  void Encode(const AVFrame* frame, const Mux& mux);

  AVRational inputTimeBase_;
  AVCodecContext* decoder_ = nullptr;
  AVCodecContext* encoder_ = nullptr;
  SwrContext* resampler_ = nullptr;
  AVAudioFifo* queue_ = nullptr;
  AVFrame* decoded_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVStream* output_ = nullptr;
  bool started_ = false;    // the first decoded samples gave the start
  int64_t nextSample_ = 0;  // the next encoded frame's start, in samples
};
