/*
 * Decodes one input audio stream and re-encodes it with the muxer's default audio codec, handing
 * finished packets to a callback. Decoded frames pass through the resampler into a sample queue,
 * because decoder and encoder frames seldom hold the same number of samples, and the queue is cut
 * into encoder-sized frames. The constructor opens the codecs and adds the output stream to the
 * muxer; Write then takes packets in order, and Finish drains what each stage still holds. Output
 * timestamps count samples from the first decoded frame's time.
 */
#include "tools/zmfrc/media/libav/audio_transcoder.h"

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

#include "tools/zmfrc/media/libav/libav_error.h"

namespace {

// The input's rate where the encoder takes it, else the nearest one it takes.
int SampleRateFor(const AVCodec* encoder, int rate) {
  // A null list means the encoder states no restriction; otherwise the list ends with 0. For 22050
  // against 48000, 24000, 16000 the distances are 25950, 1950 and 6050, so 24000 is chosen. On a
  // tie the earlier entry stays.
  if (encoder->supported_samplerates == nullptr) return rate;
  int best = encoder->supported_samplerates[0];
  for (const int* r = encoder->supported_samplerates; *r != 0; ++r) {
    if (*r == rate) return rate;
    if (std::abs(*r - rate) < std::abs(best - rate)) best = *r;
  }
  return best;
}

}  // namespace

AudioTranscoder::AudioTranscoder(const AVStream& input, AVFormatContext& muxer)
    : inputTimeBase_(input.time_base) {
  // A constructor that throws never gets its destructor run, so the catch block frees whatever was
  // already allocated.
  try {
    const AVCodecParameters* par = input.codecpar;
    const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
    const AVCodec* encoder = avcodec_find_encoder(muxer.oformat->audio_codec);
    const std::string container = muxer.oformat->name;
    if (encoder == nullptr)
      throw UnusableError("the " + container + " container has no audio encoder to re-encode to");
    if (decoder == nullptr) {
      throw UnusableError("no decoder for the input's " +
                          std::string(avcodec_get_name(par->codec_id)) + " audio");
    }
    decoder_ = avcodec_alloc_context3(decoder);
    encoder_ = avcodec_alloc_context3(encoder);
    decoded_ = av_frame_alloc();
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!decoder_ || !encoder_ || !decoded_ || !frame_ || !packet_)
      throw MediaError("out of memory for the audio");
    int r = avcodec_parameters_to_context(decoder_, par);
    decoder_->pkt_timebase = input.time_base;
    if (r >= 0) r = avcodec_open2(decoder_, decoder, nullptr);
    if (r < 0)
      throw UnusableError("its " + std::string(decoder->name) +
                          " audio cannot be decoded: " + AvErrorText(r));

    encoder_->sample_rate = SampleRateFor(encoder, decoder_->sample_rate);
    encoder_->sample_fmt = encoder->sample_fmts ? encoder->sample_fmts[0] : decoder_->sample_fmt;
    // Some inputs give only a channel count; the default layout for that count is used then, such
    // as stereo for 2.
    if (decoder_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
      av_channel_layout_default(&encoder_->ch_layout, decoder_->ch_layout.nb_channels);
    } else {
      av_channel_layout_copy(&encoder_->ch_layout, &decoder_->ch_layout);
    }
    encoder_->time_base = AVRational{1, encoder_->sample_rate};
    // Must be set before the encoder is opened, since that is when it decides whether its headers
    // go into extradata or into the packets.
    if (muxer.oformat->flags & AVFMT_GLOBALHEADER) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    r = avcodec_open2(encoder_, encoder, nullptr);
    if (r < 0)
      throw UnusableError("the " + std::string(encoder->name) +
                          " audio encoder does not start: " + AvErrorText(r));

    r = swr_alloc_set_opts2(&resampler_, &encoder_->ch_layout, encoder_->sample_fmt,
                            encoder_->sample_rate, &decoder_->ch_layout, decoder_->sample_fmt,
                            decoder_->sample_rate, 0, nullptr);
    if (r >= 0) r = swr_init(resampler_);
    if (r < 0)
      throw UnusableError("the audio cannot be resampled for " + std::string(encoder->name) + ": " +
                          AvErrorText(r));
    // The queue starts with room for one sample and grows as it is written.
    queue_ = av_audio_fifo_alloc(encoder_->sample_fmt, encoder_->ch_layout.nb_channels, 1);
    output_ = avformat_new_stream(&muxer, nullptr);
    // The parameters are copied only after the encoder is open, when its extradata and frame size
    // are known. The new stream belongs to the muxer, so Release leaves it alone.
    if (!queue_ || !output_ || avcodec_parameters_from_context(output_->codecpar, encoder_) < 0) {
      throw MediaError("out of memory for the audio");
    }
    output_->time_base = encoder_->time_base;
    output_->disposition = input.disposition;
    av_dict_copy(&output_->metadata, input.metadata, 0);
  } catch (...) {
    Release();
    throw;
  }
}

AudioTranscoder::~AudioTranscoder() { Release(); }

void AudioTranscoder::Release() {
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  av_frame_free(&decoded_);
  if (queue_) av_audio_fifo_free(queue_);
  // Unlike the other free calls, av_audio_fifo_free takes the pointer by value and cannot clear
  // it.
  queue_ = nullptr;
  swr_free(&resampler_);
  avcodec_free_context(&encoder_);
  avcodec_free_context(&decoder_);
}

const char* AudioTranscoder::EncoderName() const { return encoder_->codec->name; }

// Empties the caller's packet even when decoding fails. Receiving until the decoder has no more
// frames leaves it ready for the next packet.
void AudioTranscoder::Write(AVPacket* packet, const Mux& mux) {
  const int r = avcodec_send_packet(decoder_, packet);
  av_packet_unref(packet);
  if (r < 0) return;  // a damaged audio packet is left out, as a player would
  while (avcodec_receive_frame(decoder_, decoded_) == 0) {
    Convert(decoded_, mux);
    av_frame_unref(decoded_);
  }
}

// Call once, after the last Write. The order follows the data: decoder, resampler, queue, encoder;
// flushing a later stage first would lose samples still held by an earlier one.
void AudioTranscoder::Finish(const Mux& mux) {
  avcodec_send_packet(decoder_, nullptr);
  while (avcodec_receive_frame(decoder_, decoded_) == 0) {
    Convert(decoded_, mux);
    av_frame_unref(decoded_);
  }
  Convert(nullptr, mux);
  EncodeFull(true, mux);
  Encode(nullptr, mux);
}

void AudioTranscoder::Convert(const AVFrame* decoded, const Mux& mux) {
  if (decoded != nullptr && !started_) {
    started_ = true;
    const int64_t ts =
        decoded->best_effort_timestamp != AV_NOPTS_VALUE ? decoded->best_effort_timestamp : 0;
    // Only the first frame's timestamp is used: 500 in a 1/1000 time base becomes 24000 at 48000
    // Hz.
    nextSample_ = av_rescale_q(ts, inputTimeBase_, encoder_->time_base);
  }
  // An upper bound that includes samples the resampler holds back; a null frame asks for just
  // those.
  const int room = swr_get_out_samples(resampler_, decoded ? decoded->nb_samples : 0);
  if (room <= 0) return;
  uint8_t** planes = nullptr;
  if (av_samples_alloc_array_and_samples(&planes, nullptr, encoder_->ch_layout.nb_channels, room,
                                         encoder_->sample_fmt, 0) < 0) {
    throw MediaError("out of memory for the audio");
  }
  const int made =
      swr_convert(resampler_, planes, room,
                  decoded ? const_cast<const uint8_t**>(decoded->extended_data) : nullptr,
                  decoded ? decoded->nb_samples : 0);
  if (made > 0) av_audio_fifo_write(queue_, reinterpret_cast<void**>(planes), made);
  // The first plane pointer owns the sample block for all planes, so it goes before the pointer
  // array, and both go before the throw below.
  av_freep(&planes[0]);
  av_freep(&planes);
  if (made < 0) throw MediaError("the audio cannot be resampled: " + AvErrorText(made));
  EncodeFull(false, mux);
}

void AudioTranscoder::EncodeFull(bool all, const Mux& mux) {
  // A frame size of 0 means the encoder takes any length, so 1024 is used. With 2500 samples
  // queued, two frames of 1024 go out and 452 wait, unless all is set, which sends them as a short
  // last frame.
  const int size = encoder_->frame_size > 0 ? encoder_->frame_size : 1024;
  while (av_audio_fifo_size(queue_) >= size || (all && av_audio_fifo_size(queue_) > 0)) {
    const int n = std::min(size, av_audio_fifo_size(queue_));
    av_frame_unref(frame_);
    frame_->nb_samples = n;
    frame_->format = encoder_->sample_fmt;
    frame_->sample_rate = encoder_->sample_rate;
    av_channel_layout_copy(&frame_->ch_layout, &encoder_->ch_layout);
    // Each frame gets a new buffer because the encoder may still hold a reference to the previous
    // one.
    if (av_frame_get_buffer(frame_, 0) < 0) throw MediaError("out of memory for the audio");
    av_audio_fifo_read(queue_, reinterpret_cast<void**>(frame_->data), n);
    frame_->pts = nextSample_;
    nextSample_ = frame_->pts + n;
    Encode(frame_, mux);
  }
}

// A null frame starts the encoder's flush. One frame may yield no packet or several, so packets
// are taken until it asks for more input (EAGAIN) or is drained (EOF).
void AudioTranscoder::Encode(const AVFrame* frame, const Mux& mux) {
  int r = avcodec_send_frame(encoder_, frame);
  if (r < 0 && r != AVERROR_EOF) throw MediaError("the audio encoder failed: " + AvErrorText(r));
  while ((r = avcodec_receive_packet(encoder_, packet_)) == 0) {
    // The muxer may replace the stream's time base when it writes its header, so the two can
    // differ here.
    av_packet_rescale_ts(packet_, encoder_->time_base, output_->time_base);
    packet_->stream_index = output_->index;
    // The same packet is reused for the next receive, so its contents last only until then unless
    // the callback takes them over.
    mux(packet_);
  }
  if (r != AVERROR(EAGAIN) && r != AVERROR_EOF)
    throw MediaError("the audio encoder failed: " + AvErrorText(r));
}
