/*
 * Encodes the converter's pictures with a libavcodec encoder and muxes them, together with copied
 * or re-encoded side streams, into a std::ostream. Open settles the container, the encoder and the
 * streams and writes the header last, because no stream can be added after it. Each frame then
 * passes through the exporter, the encoder and Mux. Side packets enter through WriteSidePacket,
 * from a caller or from a separate audio file that is read in step with the frames. Their write
 * errors wait in pendingError_ until the next frame or Finish throws them. Finish must come last,
 * to drain the encoders and write the trailer.
 */
#include "tools/zmfrc/media/libav/libav_writer.h"

#include <climits>
#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include "tools/zmfrc/media/libav/audio_transcoder.h"
#include "tools/zmfrc/media/libav/libav_error.h"
#include "tools/zmfrc/media/libav/libav_io.h"

namespace {

// Frees the options however Open is left. The bare pointer is exposed because avcodec_open2
// replaces the dictionary through its address.
struct DictionaryOwner {
  AVDictionary* d = nullptr;
  ~DictionaryOwner() { av_dict_free(&d); }
};

// Reduces the fraction to terms that fit FFmpeg's int fields; one that cannot be reduced exactly
// to that range becomes the nearest that fits.
AVRational ExactRate(const Rate& rate) {
  AVRational r{0, 1};
  av_reduce(&r.num, &r.den, rate.num, rate.den, INT_MAX);
  return r;
}

// Accepts an encoder's own name (libx264) or a codec's name (h264), for which FFmpeg's default
// encoder of that codec is taken. The name of an audio encoder finds nothing.
const AVCodec* FindEncoder(const std::string& name) {
  const AVCodec* encoder = avcodec_find_encoder_by_name(name.c_str());
  if (encoder == nullptr) {
    if (const AVCodecDescriptor* d = avcodec_descriptor_get_by_name(name.c_str()))
      encoder = avcodec_find_encoder(d->id);
  }
  return encoder != nullptr && encoder->type == AVMEDIA_TYPE_VIDEO ? encoder : nullptr;
}

// Sets every option on a fresh context of the encoder (its private options included), so
// that an unknown key or a value it cannot parse is found before anything runs.
void CheckOptions(const AVCodec* encoder, const LibavOutputSettings& s) {
  AVCodecContext* trial = avcodec_alloc_context3(encoder);
  if (trial == nullptr) throw MediaError("out of memory for the encoder");
  std::string problem;
  for (const auto& [key, value] : s.codecOptions) {
    // Searching the children reaches the encoder's private options, which the context's own option
    // table does not list.
    const int r = av_opt_set(trial, key.c_str(), value.c_str(), AV_OPT_SEARCH_CHILDREN);
    if (r == AVERROR_OPTION_NOT_FOUND) {
      problem = "the " + std::string(encoder->name) + " encoder has no option '" + key + "'";
    } else if (r < 0) {
      problem = "--codec-opt " + key + "=" + value + ": " + AvErrorText(r);
    }
    if (!problem.empty()) break;
  }
  // The problem is carried in a string so that the trial context is freed before anything is
  // thrown.
  avcodec_free_context(&trial);
  if (!problem.empty()) throw UnusableError(problem);
}

// False also for an encoder without a format list, so EncoderFormat tests for a missing list
// first.
bool Supports(const AVCodec* encoder, AVPixelFormat f) {
  for (const AVPixelFormat* p = encoder->pix_fmts; p && *p != AV_PIX_FMT_NONE; ++p) {
    if (*p == f) return true;
  }
  return false;
}

// The input's own picture format where the encoder takes it, else the converter's, else the
// one nearest to it that the encoder takes.
AVPixelFormat EncoderFormat(const AVCodec* encoder, AVPixelFormat converter, AVPixelFormat input) {
  if (encoder->pix_fmts == nullptr) return converter;
  if (input != AV_PIX_FMT_NONE && Supports(encoder, input)) return input;
  if (Supports(encoder, converter)) return converter;
  // FFmpeg picks the listed format that loses least from the converter's; the 0 says that there is
  // no alpha worth keeping.
  return avcodec_find_best_pix_fmt_of_list(encoder->pix_fmts, converter, 0, nullptr);
}

}  // namespace

// Touches no file, so it can run before an output exists; Open calls it again for the choice it
// works with. With no codec named, the container's default video codec decides.
LibavOutputChoice ChooseLibavOutput(const std::string& target, const LibavOutputSettings& s) {
  QuietLibav();
  const char* name = s.formatName.empty() ? nullptr : s.formatName.c_str();
  // Standard output has no extension to guess from, so "-" leaves only the format name to go by.
  const AVOutputFormat* muxer =
      av_guess_format(name, target == "-" ? nullptr : target.c_str(), nullptr);
  if (muxer == nullptr) {
    throw UnusableError(name ? "FFmpeg's libraries write no container named '" + s.formatName + "'"
                             : "cannot tell the container from the name; use --output-format");
  }
  const AVCodec* encoder = nullptr;
  if (!s.codec.empty()) {
    encoder = FindEncoder(s.codec);
    if (encoder == nullptr)
      throw UnusableError("FFmpeg's libraries have no video encoder named '" + s.codec + "'");
  } else {
    if (muxer->video_codec == AV_CODEC_ID_NONE) {
      throw UnusableError("the " + std::string(muxer->name) + " container holds no video");
    }
    encoder = avcodec_find_encoder(muxer->video_codec);
    if (encoder == nullptr) {
      throw UnusableError("no encoder for " + std::string(avcodec_get_name(muxer->video_codec)) +
                          ", the video codec of the " + muxer->name + " container; use --codec");
    }
  }
  // Only 0 is a refusal. A negative answer means that the muxer cannot tell, and it is let through
  // for avformat_write_header to decide.
  if (avformat_query_codec(muxer, encoder->id, FF_COMPLIANCE_NORMAL) == 0) {
    throw UnusableError("the " + std::string(muxer->name) + " container does not take " +
                        avcodec_get_name(encoder->id) + " video");
  }
  CheckOptions(encoder, s);
  return {muxer, encoder};
}

// Compares whole muxer names. The mp4 and mov muxers go back to fill in sizes once the media data
// is written, which a pipe does not allow; a name outside the list, such as matroska, gives false.
bool MuxerNeedsSeek(const LibavOutputChoice& choice) {
  const std::string name = choice.muxer->name;
  for (const char* seeking : {"mp4", "mov", "ipod", "3gp", "3g2", "psp", "ismv", "f4v", "mxf"}) {
    if (name == seeking) return true;
  }
  return false;
}

LibavWriter::LibavWriter(std::ostream& out, const std::string& target,
                         const LibavOutputSettings& settings, const VideoFormat& format,
                         const LibavReader* input, const std::string& audioFile)
    : out_(out), format_(format) {
  try {
    Open(target, settings, input, audioFile);
  } catch (...) {
    // The destructor does not run for a constructor that throws, so a half-built writer is taken
    // down here.
    Release();
    throw;
  }
}

LibavWriter::~LibavWriter() { Release(); }

// The transcoders go first, while the muxer whose streams they feed still exists. The I/O context
// is closed by hand because avformat_free_context does not do it; closing flushes into out_, so
// the stream must outlive the writer.
void LibavWriter::Release() {
  side_.clear();
  av_packet_free(&audioPacket_);
  avformat_close_input(&audioFile_);
  av_packet_free(&packet_);
  av_frame_free(&picture_);
  avcodec_free_context(&encoder_);
  if (muxer_ != nullptr) {
    CloseIoContext(muxer_->pb);
    avformat_free_context(muxer_);
    muxer_ = nullptr;
  }
}

void LibavWriter::Open(const std::string& target, const LibavOutputSettings& s,
                       const LibavReader* input, const std::string& audioFile) {
  const LibavOutputChoice choice = ChooseLibavOutput(target, s);
  if (avformat_alloc_output_context2(&muxer_, choice.muxer, nullptr, nullptr) < 0 ||
      muxer_ == nullptr) {
    throw MediaError("out of memory for the muxer");
  }
  const AVCodec* codec = choice.encoder;
  encoder_ = avcodec_alloc_context3(codec);
  picture_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (encoder_ == nullptr || picture_ == nullptr || packet_ == nullptr)
    throw MediaError("out of memory for the encoder");

  const AVRational rate = ExactRate(format_.rate);
  encoder_->width = format_.width;
  encoder_->height = format_.height;
  encoder_->framerate = rate;
  // One tick is one frame, so a picture's pts is simply its frame number.
  encoder_->time_base = av_inv_q(rate);
  encoder_->pix_fmt =
      EncoderFormat(codec, AvPixelFormatOf(format_.pixelFormat),
                    input ? WithoutRangeAlias(input->DecodedFormat()) : AV_PIX_FMT_NONE);
  if (format_.aspectX != 0 && format_.aspectY != 0) {
    av_reduce(&encoder_->sample_aspect_ratio.num, &encoder_->sample_aspect_ratio.den,
              format_.aspectX, format_.aspectY, INT_MAX);
  }
  if (format_.interlaceFlags & interlace::kIsInterlaced) {
    // Anything but bottom first counts as top first, so an interlaced stream ends up with a
    // definite order for both the encoder and the pictures.
    topFieldFirst_ = FieldOrderOf(format_.interlaceFlags, format_.rate) != FieldOrder::kBottomFirst;
    encoder_->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
    encoder_->field_order = topFieldFirst_ ? AV_FIELD_TT : AV_FIELD_BB;
  } else {
    encoder_->field_order = AV_FIELD_PROGRESSIVE;
  }
  if (input != nullptr) {
    KeepColours(*input->Demuxer().streams[input->VideoStream()]->codecpar);
  } else if (!InfoOf(format_.pixelFormat).everBottomUp) {
    // Another reader's YUV (Y4M): its range, and the siting its 8-bit 4:2:0 tag names.
    encoder_->color_range = ColorRangeOf(format_.colourRange);
    const PixelFormatInfo& info = InfoOf(format_.pixelFormat);
    if (info.depth == 8 && info.chromaShiftY == 1) {
      encoder_->chroma_sample_location = ChromaLocationOf(format_.chromaSiting);
    }
  }
  // Containers with this flag keep the codec's headers in the stream description instead of in the
  // packets. The encoder has to know before it is opened.
  if (muxer_->oformat->flags & AVFMT_GLOBALHEADER) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  encoder_->thread_count = 0;  // as many as the machine has, as FFmpeg's command does
  DictionaryOwner options;
  for (const auto& [key, value] : s.codecOptions)
    av_dict_set(&options.d, key.c_str(), value.c_str(), 0);
  int r = avcodec_open2(encoder_, codec, &options.d);
  if (r < 0) {
    // Most encoders of subsampled chroma take only sizes of whole chroma samples.
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(encoder_->pix_fmt);
    const bool oddWidth = d != nullptr && d->log2_chroma_w > 0 && encoder_->width % 2 != 0;
    const bool oddHeight = d != nullptr && d->log2_chroma_h > 0 && encoder_->height % 2 != 0;
    if (oddWidth || oddHeight) {
      throw UnusableError(std::string(codec->name) + " needs an even " +
                          (oddWidth ? "width" : "height") + " for " + d->name + " (not " +
                          std::to_string(encoder_->width) + "x" + std::to_string(encoder_->height) +
                          "): crop or scale first");
    }
    throw UnusableError("the " + std::string(codec->name) +
                        " encoder does not start: " + AvErrorText(r));
  }
  // avcodec_open2 removes the entries it used. The empty key with the ignore-suffix flag matches
  // whatever is left, so an option that had no effect is an error and not silently lost.
  if (const AVDictionaryEntry* unused =
          av_dict_get(options.d, "", nullptr, AV_DICT_IGNORE_SUFFIX)) {
    throw UnusableError("the " + std::string(codec->name) + " encoder has no option '" +
                        unused->key + "'");
  }
  picture_->format = encoder_->pix_fmt;
  picture_->width = encoder_->width;
  picture_->height = encoder_->height;
  if (av_frame_get_buffer(picture_, 0) < 0) throw MediaError("out of memory for a picture");
  exporter_ = std::make_unique<PictureExporter>(format_, encoder_->pix_fmt);

  video_ = avformat_new_stream(muxer_, nullptr);
  // Copied only after the encoder is open, when its extradata and final settings exist.
  if (video_ == nullptr || avcodec_parameters_from_context(video_->codecpar, encoder_) < 0) {
    throw MediaError("out of memory for the video stream");
  }
  // A wish only: avformat_write_header may choose another time base, which is why Encode rescales
  // each packet.
  video_->time_base = encoder_->time_base;
  video_->avg_frame_rate = rate;
  video_->r_frame_rate = rate;
  if (input != nullptr) AddSideStreams(s, input->Demuxer(), input->VideoStream());
  if (!audioFile.empty() && s.audio) OpenAudioFile(s, audioFile);

  // Opened this late so that settings refused above leave nothing written to out_.
  muxer_->pb = OpenWriteContext(out_);
  r = avformat_write_header(muxer_, nullptr);
  if (r < 0)
    throw UnusableError("the " + std::string(muxer_->oformat->name) +
                        " container does not start: " + AvErrorText(r));
}

void LibavWriter::KeepColours(const AVCodecParameters& in) {
  // The pictures keep their primaries, transfer, matrix and range through the converter
  // (libswscale changes neither matrix nor range between YUV layouts, full-range aliases being
  // read as their twins); RGB pictures get the encoder's own.
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(in.format));
  if (d != nullptr && (d->flags & AV_PIX_FMT_FLAG_RGB)) return;
  encoder_->color_primaries = in.color_primaries;
  encoder_->color_trc = in.color_trc;
  encoder_->colorspace = in.color_space;
  encoder_->chroma_sample_location = in.chroma_location;
  encoder_->color_range = in.color_range;
}

// Gives each usable audio or subtitle stream an entry in side_ under its input index, which is how
// WriteSidePacket finds it. Streams the container refuses are re-encoded if audio and left out if
// subtitles, each with a note, so they do not stop the video.
void LibavWriter::AddSideStreams(const LibavOutputSettings& s, const AVFormatContext& demuxer,
                                 int videoIndex) {
  const std::string container = muxer_->oformat->name;
  for (unsigned i = 0; i < demuxer.nb_streams; ++i) {
    const AVStream* in = demuxer.streams[i];
    const AVCodecParameters* par = in->codecpar;
    const bool audio = par->codec_type == AVMEDIA_TYPE_AUDIO;
    if (static_cast<int>(i) == videoIndex || (!audio && par->codec_type != AVMEDIA_TYPE_SUBTITLE))
      continue;
    if (audio && !s.audio) continue;
    const std::string what = SideStreamName(demuxer, static_cast<int>(i));
    // 1: taken; a negative answer means the muxer does not say, and the header tells.
    if (avformat_query_codec(muxer_->oformat, par->codec_id, FF_COMPLIANCE_NORMAL) == 0) {
      if (!audio) {
        notes_.push_back(what + " is left out: the " + container + " container does not take it");
        continue;
      }
      try {
        auto transcoder = std::make_unique<AudioTranscoder>(*in, *muxer_);
        notes_.push_back(what + " is re-encoded to " + transcoder->EncoderName() + ": the " +
                         container + " container does not take it");
        // The -1 stands for no output index: the transcoder added its own stream to the muxer and
        // labels its packets itself.
        side_[static_cast<int>(i)] = SideStream{-1, in->time_base, std::move(transcoder), what};
      } catch (const UnusableError& e) {
        notes_.push_back(what + " is left out: " + e.what());
      }
      continue;
    }
    AVStream* out = avformat_new_stream(muxer_, nullptr);
    if (out == nullptr || avcodec_parameters_copy(out->codecpar, par) < 0)
      throw MediaError("out of memory for a stream");
    // The tag belongs to the input's container and may be invalid in this one; 0 lets the muxer
    // choose its own.
    out->codecpar->codec_tag = 0;
    out->time_base = in->time_base;
    out->disposition = in->disposition;
    av_dict_copy(&out->metadata, in->metadata, 0);
    side_[static_cast<int>(i)] = SideStream{out->index, in->time_base, nullptr, what};
  }
}

void LibavWriter::OpenAudioFile(const LibavOutputSettings& s, const std::string& path) {
  if (avformat_open_input(&audioFile_, path.c_str(), nullptr, nullptr) < 0 ||
      avformat_find_stream_info(audioFile_, nullptr) < 0) {
    // Covers both failures, as the file is still open when only its stream info could not be read.
    // The pointer becomes null, which CopyAudioUpTo takes as no audio file.
    avformat_close_input(&audioFile_);
    notes_.push_back("the audio is left out: FFmpeg's libraries do not read it");
    return;
  }
  audioPacket_ = av_packet_alloc();
  if (audioPacket_ == nullptr) throw MediaError("out of memory for a packet");
  // A file without video gives a negative index here, which equals no stream's.
  AddSideStreams(s, *audioFile_,
                 av_find_best_stream(audioFile_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0));
}

// Writes the audio file's packets that start before units and keeps the first later one in
// audioPacket_ for the next call, so sound and pictures reach the muxer in step. With units at
// 400000 and 1024-sample packets at 48000 Hz, those at 0 and 213333 are written and the one at
// 426667 waits. A packet without a time is written at once.
void LibavWriter::CopyAudioUpTo(int64_t units) {
  while (audioFile_ != nullptr && !audioEnded_) {
    if (!audioHeld_) {
      if (av_read_frame(audioFile_, audioPacket_) < 0) {
        audioEnded_ = true;
        return;
      }
      if (side_.count(audioPacket_->stream_index) == 0) {
        av_packet_unref(audioPacket_);
        continue;
      }
      audioHeld_ = true;
    }
    const int64_t ts = audioPacket_->pts != AV_NOPTS_VALUE ? audioPacket_->pts : audioPacket_->dts;
    const AVRational base = audioFile_->streams[audioPacket_->stream_index]->time_base;
    if (ts != AV_NOPTS_VALUE && av_rescale_q(ts, base, AVRational{1, 10000000}) >= units) return;
    audioHeld_ = false;
    WriteSidePacket(audioPacket_);
  }
}

// A start of -1 means no time is known, and the frame takes the next free slot.
void LibavWriter::WriteFrame(const uint8_t* data, size_t size) { WriteFrameAt(data, size, -1); }

void LibavWriter::WriteFrameAt(const uint8_t* data, size_t size, int64_t start) {
  ThrowPending();
  if (static_cast<int64_t>(size) != FrameBytes(format_)) {
    throw MediaError("a frame of " + std::to_string(size) + " bytes, not " +
                     std::to_string(FrameBytes(format_)));
  }
  const AVRational rate = encoder_->framerate;
  // Rounds to the nearest frame slot. At 25 frames a second a start of 1200000 is slot 3, even if
  // slot 1 was the last one written; the gap stays in the file.
  const int64_t at =
      start < 0 ? nextPts_
                : av_rescale_rnd(start, rate.num, int64_t{rate.den} * 10000000, AV_ROUND_NEAR_INF);
  // Frame times given to the encoder must rise. At 25 frames a second starts of 400000 and 500000
  // both round to slot 1, so the second frame is dropped and counted for warning().
  if (at < nextPts_) {
    ++sharedSlots_;
    return;
  }
  CopyAudioUpTo(av_rescale_q(at, AVRational{rate.den, rate.num}, AVRational{1, 10000000}));
  // Checked again because CopyAudioUpTo stores a failed write instead of throwing it.
  ThrowPending();
  // The encoder may still hold a reference to the last picture's buffer; this swaps in a fresh one
  // before the pixels are overwritten.
  const int r = av_frame_make_writable(picture_);
  if (r < 0) throw MediaError("out of memory for a picture");
  exporter_->Export(data, *picture_);
  picture_->pts = at;
  nextPts_ = at + 1;
  picture_->interlaced_frame = (format_.interlaceFlags & interlace::kIsInterlaced) ? 1 : 0;
  picture_->top_field_first = topFieldFirst_ ? 1 : 0;
  Encode(picture_);
}

// A null picture starts the flush. Encoders delay and reorder, so one picture can yield no packet
// or several, and the loop takes out all that are ready.
void LibavWriter::Encode(const AVFrame* picture) {
  int r = avcodec_send_frame(encoder_, picture);
  if (r < 0 && r != AVERROR_EOF) throw MediaError("the video encoder failed: " + AvErrorText(r));
  for (;;) {
    r = avcodec_receive_packet(encoder_, packet_);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
    if (r < 0) throw MediaError("the video encoder failed: " + AvErrorText(r));
    av_packet_rescale_ts(packet_, encoder_->time_base, video_->time_base);
    packet_->stream_index = video_->index;
    Mux(packet_);
  }
}

// Takes muxLock_, which is not recursive, so no caller may hold it. The packet comes back empty
// and can be reused.
void LibavWriter::Mux(AVPacket* packet) {
  std::lock_guard<std::mutex> lock(muxLock_);
  const int r = av_interleaved_write_frame(muxer_, packet);  // takes the packet's data
  if (r < 0) throw MediaError("cannot be written: " + AvErrorText(r));
}

// Keeps a side stream's times from going backwards. A leap of more than ten seconds either way
// shifts this and all later packets to follow the last one; a smaller step back drops the packet.
// In milliseconds, after a packet at 5000 lasting 20, a raw time of 3600000 gives an offset of
// -3594980 and lands at 5020; a raw 3600020 then becomes 5040. False means the packet was dropped
// and emptied.
bool LibavWriter::SideTimeKept(SideStream& side, AVPacket* packet) {
  constexpr int64_t kMaxSideJump = 10;  // seconds: far beyond any audio packet's length
  // The decoding time comes first because it is the one that runs in packet order; presentation
  // times may be reordered.
  const int64_t raw = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
  if (raw == AV_NOPTS_VALUE) return true;
  const int64_t jump = av_rescale_q(kMaxSideJump, AVRational{1, 1}, side.inputTimeBase);
  int64_t t = raw + side.offset;
  const auto noteBad = [&] {
    // Records the input's own time in seconds, before any offset, and only for the first trouble,
    // so that the place can be found in the source.
    if (side.firstBad < 0) side.firstBad = static_cast<double>(raw) * av_q2d(side.inputTimeBase);
  };
  if (side.lastTime != INT64_MIN && (t > side.lastTime + jump || t < side.lastTime - jump)) {
    const int64_t moved = side.lastTime + side.lastDuration - t;
    side.offset += moved;
    t += moved;
    std::lock_guard<std::mutex> lock(muxLock_);
    ++side.jumps;
    noteBad();
  } else if (side.lastTime != INT64_MIN && t < side.lastTime) {
    // Only a time strictly before the last one is dropped; packets that share a time pass.
    std::lock_guard<std::mutex> lock(muxLock_);
    ++side.dropped;
    noteBad();
    av_packet_unref(packet);
    return false;
  }
  if (side.offset != 0) {
    // Both times move by the same amount, which keeps the distance between decoding and
    // presentation.
    if (packet->pts != AV_NOPTS_VALUE) packet->pts += side.offset;
    if (packet->dts != AV_NOPTS_VALUE) packet->dts += side.offset;
  }
  side.lastTime = t;
  // An unknown duration counts as one tick, so that a packet placed after a jump still moves
  // forward.
  side.lastDuration = packet->duration > 0 ? packet->duration : 1;
  return true;
}

// Takes the packet's data in each case. Packets of streams that were left out have no entry in
// side_ and are emptied.
void LibavWriter::WriteSidePacket(AVPacket* packet) {
  const auto it = side_.find(packet->stream_index);
  if (it == side_.end()) {
    av_packet_unref(packet);
    return;
  }
  if (!SideTimeKept(it->second, packet)) return;
  try {
    if (it->second.transcoder) {
      // The transcoder gets the packet in the input's time base, so only the copying path below
      // rescales.
      it->second.transcoder->Write(packet, [this](AVPacket* p) { Mux(p); });
      return;
    }
    AVStream* out = muxer_->streams[it->second.output];
    av_packet_rescale_ts(packet, it->second.inputTimeBase, out->time_base);
    packet->stream_index = out->index;
    // The byte position referred to the input file; -1 marks it unknown.
    packet->pos = -1;
    Mux(packet);
  } catch (const MediaError& e) {
    std::lock_guard<std::mutex> lock(muxLock_);
    // The caller here may be in the middle of reading input, so the error is kept for
    // ThrowPending. The first one stays, as later ones tend to follow from it.
    if (pendingError_.empty()) pendingError_ = e.what();
  }
}

// The text is not cleared, so after one failed side packet each later frame and Finish fail too.
void LibavWriter::ThrowPending() {
  std::lock_guard<std::mutex> lock(muxLock_);
  if (!pendingError_.empty()) throw MediaError(pendingError_);
}

std::string LibavWriter::warning() const {
  std::string text;
  if (sharedSlots_ > 0) {
    text = std::to_string(sharedSlots_) + " output frame" +
           (sharedSlots_ == 1 ? " was" : "s were") +
           " stamped into a frame time already written and left out";
  }
  // Adds one clause for each stream with trouble, such as "audio stream 1 (aac): 2 packets go back
  // in time and are left out, first at 1.500 s of the input".
  for (const auto& [index, side] : side_) {
    if (side.dropped == 0 && side.jumps == 0) continue;
    char at[32];
    std::snprintf(at, sizeof at, "%.3f s", side.firstBad);
    std::string what;
    if (side.jumps > 0) {
      what = "its time stamps jump " + std::to_string(side.jumps) + " time" +
             (side.jumps == 1 ? "" : "s") + " (the packets after a jump follow on)";
    }
    if (side.dropped > 0) {
      what += (what.empty() ? "" : ", and ") + std::to_string(side.dropped) + " packet" +
              (side.dropped == 1 ? " goes" : "s go") + " back in time and " +
              (side.dropped == 1 ? "is" : "are") + " left out";
    }
    text +=
        (text.empty() ? "" : "; ") + side.name + ": " + what + ", first at " + at + " of the input";
  }
  return text;
}

// Everything that still yields packets comes before the trailer: the rest of the audio file, the
// encoder's delayed pictures, then the transcoders' remaining samples.
void LibavWriter::Finish() {
  ThrowPending();
  // The largest time lets through every packet that is left.
  CopyAudioUpTo(INT64_MAX);
  ThrowPending();
  Encode(nullptr);
  for (auto& [index, side] : side_) {
    if (side.transcoder) side.transcoder->Finish([this](AVPacket* p) { Mux(p); });
  }
  // Taken only now, because the draining above goes through Mux, which locks the same mutex.
  std::lock_guard<std::mutex> lock(muxLock_);
  int r = av_write_trailer(muxer_);
  if (r < 0) throw MediaError("cannot be written: " + AvErrorText(r));
  // Bytes can still sit in FFmpeg's buffer and then in the stream's own. Each is flushed and
  // checked in turn, so that a full disk is reported here and not lost when the file is closed.
  avio_flush(muxer_->pb);
  if (muxer_->pb->error < 0)
    throw MediaError("cannot be written: " + AvErrorText(muxer_->pb->error));
  out_.flush();
  if (!out_) throw MediaError("cannot be written");
}
